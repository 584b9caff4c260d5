/*
 * Carries out the reward panel's accept button. start() looks up the widgets, the player and the
 * items; Accept() turns the dropdown's index into a teleport or into a row of an item table, whose
 * member pointers let one path serve all six items. A refusal writes its reason into the panel and
 * leaves it open, while a grant ends in close().
 */
#include "screens/get_reward.h"

#include "objectives/break_script.h"
#include "platform/core/log.h"
#include "platform/physics/components.h"
#include "platform/scene/world.h"
#include "platform/ui/controls.h"
#include "platform/ui/graphics.h"
#include "player/new_behaviour_script.h"

namespace game {
namespace {

using vd::Object;

Object find(std::string_view path) { return vd::world().find(path); }

}  // namespace

void GetReward::start() {
    if (auto* button = object().get<vd::ui::Button>())
        button->add_click([self = vd::Ref<GetReward>(this)] {
            if (auto* s = self.get()) s->Accept();
        });
    dropdown = find("Canvas/RewardPanel/Dropdown");
    player = find("RigidBodyFPSController");
    message = find("Canvas/RewardPanel/Message");
    container = find("Container");
    axe = find("Axe");
    battery = find("Battery");
    satkey = find("Sat key");
    weapon = find("Weapon");
    compass = find("Compass");
    camera_ir = find("Camera");
}

// Ends a successful grant: the text goes through the player's Message(), not the panel's own line,
// because the panel is hidden here. HideAndShowMenu() is called only while pmenu is set, so a menu
// that is already closed is left alone.
void GetReward::close(const char* success) {
    NewBehaviourScript* p = player.get<NewBehaviourScript>();
    if (!p) return;
    p->Message(success);
    if (p->pmenu) p->HideAndShowMenu();
    p->rewardpanel.set_active(false);
}

void GetReward::Accept() {
    NewBehaviourScript* p = player.get<NewBehaviourScript>();
    auto* choice = dropdown.get<vd::ui::Dropdown>();
    if (!p || !choice) return;
    const int index = choice->value();
    if (index == 0) {
        // Only x and z come from the container; the player keeps his own height. A container at
        // (10, 2, 40) and a player at y 1 give (7, 1, 40).
        const vd::Vec3 c = container.position();
        player.set_position({c.x - 3, player.position().y, c.z});
        player.set_euler_angles({0, 90, 0});
        close("You have been successfully teleported!");
        return;
    }

    struct Item {
        const char* name;
        Object GetReward::*field;
        Object NewBehaviourScript::*player_ref;  // null: the player keeps no reference to renew
        const char* held;
        const char* used;  // null: it cannot be used up
        const char* success;
    };
    static const Item items[] = {
        {"Axe", &GetReward::axe, nullptr, "You already hold the axe!", nullptr, "You got the axe!"},
        {"Battery", &GetReward::battery, &NewBehaviourScript::battery, "You already hold the battery!",
         "You already used the battery!", "You got the battery!"},
        {"Sat key", &GetReward::satkey, &NewBehaviourScript::key, "You already hold the satellite key!",
         "You already used the key!", "You got the satellite key!"},
        {"Weapon", &GetReward::weapon, &NewBehaviourScript::weapon, "You already hold the weapon!", nullptr,
         "You got the weapon!"},
        {"Compass", &GetReward::compass, &NewBehaviourScript::boussole, "You already hold the compass!",
         "You already used the compass!", "You got the compass!"},
        {"Camera", &GetReward::camera_ir, &NewBehaviourScript::camera_ir, "You already hold the camera!",
         "You already used the camera!", "You got the camera!"},
    };
    // Index 0 was handled above, so 1 to 6 map to rows 0 to 5: index 3 takes items[2], the
    // satellite key. A new row needs this range widened too.
    if (index < 1 || index > 6) {
        vd::log_line("An error has occured : default label accessed.");
        return;
    }
    const Item& item = items[index - 1];
    const std::string name = item.name;
    auto* text = message.get<vd::ui::Text>();
    // The name doubles as a scene path: an item found as a child of the player counts as held.
    if (find("RigidBodyFPSController/" + name)) {
        if (text) text->text = item.held;
        return;
    }
    const Object box = find("Box-" + name);
    // Used up is deduced from absence: not held, not in the scene by name and no box left. The axe
    // and the weapon have no used text and skip this test.
    if (item.used && !find(name) && !box) {
        if (text) text->text = item.used;
        return;
    }
    if (box) {
        if (name == "Weapon") vd::log_line("Boxweapon != null");
        auto* breaker = box.get<BreakScript>();
        if (!breaker || !breaker->breakbox()) return;  // nothing to hand over; the box stays
        vd::world().destroy(box);
        // Looked up again only once the box has been broken, and the player's own reference is
        // renewed with it, so both point at the item now in the scene.
        this->*item.field = find(name);
        if (item.player_ref) p->*item.player_ref = this->*item.field;
    } else {
        this->*item.field = find(name);
    }
    const Object found = this->*item.field;
    found.set_position(find("RigidBodyFPSController/Visor").position());
    // The item starts at the visor and takes the player's forward vector as its velocity, so it
    // moves off the way he faces.
    if (auto* body = found.get<vd::physics::RigidBody>()) body->set_velocity(player.forward());
    close(item.success);
}

}  // namespace game
