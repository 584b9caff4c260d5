/*
 * Carries out the handle's calls by looking its id up in the world each time, so a destroyed
 * object is noticed at the next call. When the lookup finds nothing, reads return neutral defaults
 * such as an empty name or an identity rotation. Placement setters write local values on the node,
 * converting world values through the parent first, and then report to the world. Renaming,
 * activation and reparenting are passed on to the world.
 */
#include "platform/scene/object.h"

#include "platform/math/rotation.h"
#include "platform/scene/world.h"

namespace vd {
namespace {
// name() returns a reference, so a dead handle needs a string that outlives the call.
const std::string kNoName;
}

bool Object::alive() const { return world().node(id_) != nullptr; }

const std::string& Object::name() const {
    const auto* n = world().node(id_);
    return n ? n->name : kNoName;
}

void Object::set_name(std::string name) const { world().rename(id_, std::move(name)); }

bool Object::active_self() const {
    const auto* n = world().node(id_);
    return n && n->active_self;
}

bool Object::active_in_scene() const {
    const auto* n = world().node(id_);
    return n && n->active_in_scene;
}

void Object::set_active(bool active) const { world().set_active(id_, active); }

void Object::keep_across_loads() const {
    auto* n = world().node(id_);
    if (!n) return;
    // Only a root can outlive its scene; a child goes with its parent.
    if (n->parent.generation != 0) set_parent({}, true);
    // Looked up again, not reused from above, because set_parent changes the tree in between.
    n = world().node(id_);
    n->persistent = true;
}

Object Object::parent() const {
    const auto* n = world().node(id_);
    return n ? Object(n->parent) : Object();
}

void Object::set_parent(Object parent, bool keep_world) const { world().set_parent(id_, parent.id(), keep_world); }

std::size_t Object::child_count() const {
    const auto* n = world().node(id_);
    return n ? n->children.size() : 0;
}

// An index past the end gives a null handle, as a dead object does.
Object Object::child(std::size_t index) const {
    const auto* n = world().node(id_);
    return n && index < n->children.size() ? Object(n->children[index]) : Object();
}

Object Object::child(std::string_view name) const {
    const auto* n = world().node(id_);
    if (!n) return {};
    for (ObjectId c : n->children) {
        const auto* cn = world().node(c);
        if (cn && cn->name == name) return Object(c);
    }
    return {};
}

Vec3 Object::position() const {
    const auto* n = world().node(id_);
    return n ? world().world_position(*n) : Vec3(0);
}

Quat Object::rotation() const {
    const auto* n = world().node(id_);
    return n ? world().world_rotation(*n) : Quat(1, 0, 0, 0);
}

Vec3 Object::euler_angles() const { return to_euler(rotation()); }
Vec3 Object::forward() const { return rotation() * kForward; }

Vec3 Object::local_position() const {
    const auto* n = world().node(id_);
    return n ? n->local_position : Vec3(0);
}

Quat Object::local_rotation() const {
    const auto* n = world().node(id_);
    return n ? n->local_rotation : Quat(1, 0, 0, 0);
}

Vec3 Object::local_euler_angles() const { return to_euler(local_rotation()); }

Vec3 Object::local_scale() const {
    const auto* n = world().node(id_);
    return n ? n->local_scale : Vec3(1);
}

void Object::set_position(Vec3 position) const {
    auto* n = world().node(id_);
    if (!n) return;
    if (const auto* p = world().node(n->parent)) {
        // Takes off the parent's position, then its rotation, then its scale; the order matters.
        // With an unrotated parent at x = 10 and scale 2, a world x of 16 becomes (16 - 10) / 2 =
        // 3.
        const Quat inv = glm::inverse(world().world_rotation(*p));
        n->local_position = (inv * (position - world().world_position(*p))) / world().world_scale(*p);
    } else {
        n->local_position = position;
    }
    // Comes after the write, so that whoever is notified reads the new placement.
    world().transform_set(id_);
}

// World rotation is the parent's times the local one, so the parent's inverse goes on the left.
// With the parent turned 30 degrees about y, a target of 90 leaves 60 local. Normalising keeps the
// stored quaternion a pure rotation despite rounding.
void Object::set_rotation(Quat rotation) const {
    auto* n = world().node(id_);
    if (!n) return;
    rotation = glm::normalize(rotation);
    if (const auto* p = world().node(n->parent))
        n->local_rotation = glm::normalize(glm::inverse(world().world_rotation(*p)) * rotation);
    else
        n->local_rotation = rotation;
    world().transform_set(id_);
}

void Object::set_euler_angles(Vec3 degrees) const { set_rotation(from_euler(degrees)); }

void Object::set_local_position(Vec3 position) const {
    auto* n = world().node(id_);
    if (!n) return;
    n->local_position = position;
    world().transform_set(id_);
}

void Object::set_local_rotation(Quat rotation) const {
    auto* n = world().node(id_);
    if (!n) return;
    n->local_rotation = glm::normalize(rotation);
    world().transform_set(id_);
}

void Object::set_local_euler_angles(Vec3 degrees) const { set_local_rotation(from_euler(degrees)); }

void Object::set_local_scale(Vec3 scale) const {
    auto* n = world().node(id_);
    if (!n) return;
    n->local_scale = scale;
    world().transform_set(id_);
}

std::size_t Object::component_count() const {
    const auto* n = world().node(id_);
    return n ? n->components.size() : 0;
}

// The node keeps ownership; the pointer is only borrowed, and is null for an index past the end.
Component* Object::component(std::size_t index) const {
    const auto* n = world().node(id_);
    return n && index < n->components.size() ? n->components[index].get() : nullptr;
}

}  // namespace vd
