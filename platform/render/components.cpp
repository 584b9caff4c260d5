#include "platform/render/components.h"

#include "platform/scene/registry.h"

namespace vd::render {

void register_components() {
    register_component<Camera>();
    register_component<Light>();
    register_component<TorchLight>();
    register_component<Mesh>();
}

}  // namespace vd::render
