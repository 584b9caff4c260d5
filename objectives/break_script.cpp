#include "objectives/break_script.h"

#include "platform/physics/components.h"
#include "platform/scene/resources.h"
#include "platform/scene/world.h"

namespace game {

bool BreakScript::breakbox() {
    // Two presses can land in one frame (a key and a click, two fingers), and the box and this
    // component go only at the frame's end: it breaks once, and a second item never appears.
    if (broken_) return false;
    const vd::Object box = object();
    auto item = vd::resources().template_(go);
    // Without the item's template (reported by the loader) breaking would lose the item: the
    // box stays whole, and its caller finds no item by the name.
    if (!item) return false;
    const vd::Object clone = vd::world().instantiate(*item, box.position(), vd::Quat(1, 0, 0, 0));
    clone.set_name(go);
    if (auto* body = box.get<vd::physics::RigidBody>()) body->set_gravity(false);
    box.set_position({0, -10, 0});
    broken_ = true;
    vd::world().destroy(this);
    return true;
}

}  // namespace game
