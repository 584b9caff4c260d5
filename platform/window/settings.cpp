/*
 * Writes the player's field of view and look inversion into each live camera and the controller
 * above it; with neither set it returns without touching the scene.
 */
#include "platform/window/settings.h"

#include <algorithm>

#include "platform/input/input.h"
#include "platform/render/components.h"
#include "platform/scene/world.h"

namespace vd::window {

void apply(const ViewSettings& settings) {
    if (settings.fov <= 0 && !settings.invert_look) return;
    for (render::Camera* camera : render::live_cameras()) {
        // A fov of 10 is drawn as 30, one of 200 as 120.
        if (settings.fov > 0) camera->fov = std::clamp(settings.fov, kMinFov, kMaxFov);
        if (!settings.invert_look) continue;
        if (auto* controller = camera->object().get_in_parents<input::FirstPersonController>())
            controller->invert_y = true;
    }
}

}  // namespace vd::window
