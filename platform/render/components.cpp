/*
 * Keeps lists of the enabled cameras, lights, torches and meshes, which the components join and
 * leave through their enable and disable hooks. A shared epoch number rises when the static mesh
 * batches no longer match the scene. The lists do not own what they point to.
 */
#include "platform/render/components.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstring>

#include "platform/scene/registry.h"
#include "platform/scene/world.h"

namespace vd::render {
namespace {

struct Lists {
    std::vector<Camera*> cameras;
    std::vector<Light*> lights;
    std::vector<TorchLight*> torches;
    std::vector<Mesh*> meshes;
    std::uint64_t epoch = 0;
};

Lists& lists() {
    static Lists l;
    return l;
}

}  // namespace

void register_components() {
    register_component<Camera>();
    register_component<Light>();
    register_component<TorchLight>();
    register_component<Mesh>();
    // The old world's components are gone without a hook (see World::~World).
    const std::uint64_t epoch = lists().epoch + 1;
    // The epoch carries on instead of restarting: after 7 comes 8, so a reader that remembers 7
    // sees the change.
    lists() = Lists{};
    lists().epoch = epoch;
}

const std::vector<Camera*>& live_cameras() { return lists().cameras; }
const std::vector<Light*>& live_lights() { return lists().lights; }
const std::vector<TorchLight*>& live_torches() { return lists().torches; }
const std::vector<Mesh*>& live_meshes() { return lists().meshes; }
std::uint64_t static_epoch() { return lists().epoch; }

// An empty string means no conflict. Equal planes are refused too.
std::string Camera::fields_conflict() const {
    if (near_clip < far_clip) return {};
    return fmt::format("near_clip {} must be less than far_clip {}", near_clip, far_clip);
}

void Camera::on_enable() { lists().cameras.push_back(this); }
void Camera::on_disable() { std::erase(lists().cameras, this); }
void Light::on_enable() { lists().lights.push_back(this); }
void Light::on_disable() { std::erase(lists().lights, this); }
void TorchLight::on_enable() { lists().torches.push_back(this); }
void TorchLight::on_disable() { std::erase(lists().torches, this); }

bool fixed_in_place(Object object) {
    // By type name, so that the renderer needs neither physics nor navigation.
    for (Object o = object; o; o = o.parent()) {
        for (std::size_t i = 0; i < o.component_count(); ++i) {
            const char* type = o.component(i)->type();
            if (std::strcmp(type, "RigidBody") == 0 || std::strcmp(type, "NavAgent") == 0) return false;
        }
    }
    return true;
}

void Mesh::on_enable() {
    auto& meshes = lists().meshes;
    batching.slot = meshes.size();
    meshes.push_back(this);
    // A mesh already marked as moving is never batched, so its return leaves the batches valid.
    if (!batching.moves && fixed_in_place(object())) ++lists().epoch;
}

void Mesh::on_disable() {
    // Swap with the last: a scene of 10,000 walls goes in linear time.
    auto& meshes = lists().meshes;
    // The slot may be stale or SIZE_MAX, so it is checked before use. Removing slot 1 of five
    // moves the mesh in slot 4 into slot 1 and updates its index.
    if (batching.slot < meshes.size() && meshes[batching.slot] == this) {
        meshes[batching.slot] = meshes.back();
        meshes[batching.slot]->batching.slot = batching.slot;
        meshes.pop_back();
    }
    batching.slot = SIZE_MAX;
    if (batching.batched) {
        batching.batched = false;
        batching.moves = true;  // one that comes and goes would rebuild the batches each time
        ++lists().epoch;
    }
}

void Mesh::on_transform_set() {
    // Only the first move after batching raises the epoch; later ones stop here.
    if (!batching.batched) return;
    batching.batched = false;
    batching.moves = true;
    ++lists().epoch;
}

}  // namespace vd::render
