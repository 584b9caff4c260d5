// The player's buttons: Take, Use, the win, the pause menu and the reward buttons.
#include "enemy/ghost_controller.h"
#include "objectives/break_script.h"
#include "objectives/fondu_script.h"
#include "objectives/satellite_script.h"
#include "objectives/shoot.h"
#include "platform/audio/audio.h"
#include "platform/input/input.h"
#include "platform/math/rotation.h"
#include "platform/nav/components.h"
#include "platform/physics/components.h"
#include "platform/render/components.h"
#include "platform/scene/resources.h"
#include "platform/scene/world.h"
#include "platform/ui/controls.h"
#include "player/new_behaviour_script.h"
#include "player/interface.h"
#include "screens/ad_manager_script.h"

namespace game {
namespace {

using vd::Object;
using namespace interface;
using vd::Vec3;

vd::physics::RigidBody* body_of(Object o) { return o.get<vd::physics::RigidBody>(); }

// Switches the component, not the object, so the camera itself stays active. A camera without a
// listener is left as it is.
void set_listener(Object camera, bool on) {
    if (auto* l = camera.get<vd::audio::AudioListener>()) l->set_enabled(on);
}

// Only the controller component goes off; the player object stays active, so update() keeps
// running while the game is paused.
void set_controller(Object player, bool on) {
    if (auto* c = player.get<vd::input::FirstPersonController>()) c->set_enabled(on);
}

void set_interactable(Object button, bool on) {
    if (auto* b = button.get<vd::ui::Button>()) b->interactable = on;
}

}  // namespace

// ------------------------------------------------------------------------------------ Take

void NewBehaviourScript::OnClick() {
    // The aim flags (t_) are as update() last set them; here they become held flags (h_). Dropping
    // must run before taking: a newly taken item has its held flag set, so the loop would let it
    // go again at once. With the axe in hand and the key aimed at, one press swaps them; with
    // nothing aimed at, it only drops.
    Shared& s = shared;
    // Drop everything in the hand first.
    struct Held {
        // A reference, so that clearing it in the loop clears the flag in Shared itself.
        bool& flag;
        Object item;
    };
    // The compass and the camera have no entry: taking them hides the object and turns on an
    // interface image, which leaves nothing in the hand to drop.
    const Held held[] = {{s.h_letter, s.letter}, {s.h_axe, axe}, {s.h_weapon, weapon}, {s.h_key, key},
                         {s.h_battery, battery}};
    for (const Held& h : held) {
        if (!h.flag) continue;
        h.item.set_parent({}, true);
        // Taking the weapon switches its box collider off, so letting go has to switch it on
        // again.
        if (h.item == weapon)
            if (auto* box = weapon.get<vd::physics::BoxCollider>()) box->set_enabled(true);
        if (auto* body = body_of(h.item)) {
            body->set_gravity(true);
            body->set_kinematic(false);
            body->set_velocity({0, 0, 2});
        }
        if (h.item == s.letter) s.letterui.set_active(false);
        h.flag = false;
        s.hand = false;
    }

    // Then take what was aimed at.
    auto hold = [&](Object item, Vec3 position, Vec3 euler) {
        // The parent is set first because the position and angles below are local to it. Gravity
        // goes off and the body turns kinematic so that the item stays with the player instead of
        // falling.
        item.set_parent(s.player, true);
        if (auto* body = body_of(item)) {
            body->set_gravity(false);
            body->set_kinematic(true);
        }
        item.set_local_position(position);
        item.set_local_euler_angles(euler);
    };
    auto hand = [&] {
        // While hand is set, update() keeps the Take button shown even with nothing aimed at, so
        // the item can still be dropped. Once it is cleared, update() puts the "hand" icon back.
        set_raw_texture(s.take, "hand-drop");
        s.hand = true;
    };
    if (s.t_compass && !s.h_compass) {
        boussole.set_active(false);
        // Hiding is not enough: update() tests an item's position, not whether it is active, so
        // one left in place would still count as aimed at. Here it is beyond the 2-unit reach of a
        // player in the maze.
        boussole.set_position({0, 0, -10});
        if (auto* r = s.scompass.get<vd::ui::RawImage>()) r->set_enabled(true);
        s.h_compass = true;
    }
    if (s.t_axe && !s.h_axe) {
        hold(axe, {1, 0, 1}, {180, 270, 200});
        hand();
        s.h_axe = true;
    }
    if (s.t_weapon && !s.h_weapon) {
        hold(weapon, {1, -0.2f, 1}, {0, 70, 0});
        if (auto* box = weapon.get<vd::physics::BoxCollider>()) box->set_enabled(false);
        hand();
        s.h_weapon = true;
    }
    if (s.t_camera) {
        camera_ir.set_active(false);
        camera_ir.set_position({0, 0, -10});
        if (auto* r = find("Canvas/IRCam").get<vd::ui::RawImage>()) r->set_enabled(true);
        if (auto* light = s.camera.get<vd::render::Light>()) light->set_enabled(true);
        s.h_camera = true;
    }
    if (s.t_key && !s.h_key) {
        hold(key, {1, 0, 1}, {-70, 270, 90});
        hand();
        s.h_key = true;
    }
    if (s.t_battery && !s.h_battery) {
        hold(battery, {1, -0.5f, 1}, {-70, 90, 90});
        hand();
        s.h_battery = true;
    }
    if (s.t_letter && !s.h_letter) {
        hold(s.letter, {1, -0.5f, 1}, {-70, 90, 90});
        s.letterui.set_active(true);
        hand();
        s.h_letter = true;
    }
}

// ------------------------------------------------------------------------------------ Use

void NewBehaviourScript::OnClick2() {
    Shared& s = shared;
    const vd::ui::Text* label = child_text(s.use);
    // The button's label is the state that picks the action. update() writes "Shoot" when the
    // weapon is taken and "Use" when it is gone, so changing either word there means changing it
    // here too. Without a label the mode is empty and nothing happens.
    const std::string mode = label ? label->text : std::string();
    if (mode == "Use") {
        if (!s.h_axe && !s.t_satellite) Message("You need an axe!");
        struct Boxed {
            bool flag;
            Object box;
            // A reference, because Teleport() destroyed the boxed item: once the box is broken,
            // the member is pointed at the object now found under that name.
            Object& item;
            const char* name;
        };
        const Boxed boxes[] = {{s.tb_battery, s.b_battery, battery, "Battery"},
                               {s.tb_compass, s.b_compass, boussole, "Compass"},
                               {s.tb_weapon, s.b_weapon, weapon, "Weapon"},
                               {s.tb_camera, s.b_camera, camera_ir, "Camera"},
                               {s.tb_key, s.b_keysat, key, "Sat key"}};
        for (const Boxed& b : boxes) {
            // An item that was placed loose has no box, so its entry is skipped. If breakbox()
            // returns false, the box stays and can be tried again.
            if (!s.h_axe || !b.flag || !b.box) continue;
            auto* breaker = b.box.get<BreakScript>();
            if (!breaker || !breaker->breakbox()) continue;
            vd::world().destroy(b.box);
            b.item = find(b.name);
        }
        auto* satellite = s.satellite.get<SatelliteScript>();
        // The battery leaves the hand without waiting for a result, while the key below is given
        // up only when place_key() returns true.
        if (s.t_satellite && s.h_battery) {
            if (satellite) satellite->place_battery();
            s.hand = false;
            s.h_battery = false;
            vd::world().destroy(battery);
        }
        if (s.t_satellite && s.h_key) {
            if (satellite && satellite->place_key()) {
                s.hand = false;
                s.h_key = false;
                vd::world().destroy(key);
            }
        }
    } else if (mode == "Shoot" && s.bullets >= 1) {
        if (auto* gun = weapon.get<Shoot>()) gun->shoot = true;
        --s.bullets;
        // The icon dimmed is the one for the shot just spent: the first shot takes bullets from 5
        // to 4 and dims Bullet5, the last from 1 to 0 and dims Bullet1.
        const int n = s.bullets + 1;
        if (auto* icon = find("Canvas/Bulletzone/Bullet" + std::to_string(n)).get<vd::ui::RawImage>())
            icon->color.a = 0.4117647f;
        if (auto* source = s.player.get<vd::audio::AudioSource>()) {
            source->set_clip(vd::audio::clip("shoot"));
            source->play();
        }
    }
}

// ------------------------------------------------------------------------------------ win and pause

void NewBehaviourScript::Win() {
    Shared& s = shared;
    if (auto* audio = s.audio.get()) audio->stop();
    for (const char* path : {"Canvas/DualTouchControls", "Canvas/Joystick", "Canvas/Center", "Canvas/Message",
                             "Canvas/Take", "Canvas/IRCam", "Canvas/Scompass", "Canvas/Use", "Canvas/Bulletzone",
                             "Canvas/LetterUI"})
        if (Object o = find(path)) vd::world().destroy(o);
    // The flight is watched, not played: the pause and help buttons go too, hidden rather than
    // destroyed, so that every path still finds them.
    s.pausebutton.set_active(false);
    rewardbutton1.set_active(false);
    if (auto* fade = find("Canvas/Fondu").get<FonduScript>()) fade->fondu = true;
    const Object self = object();
    self.set_euler_angles({0, 0, 0});
    // The player moves before the ghost is placed, since the ghost's spot is worked out from the
    // new position. From x 500, z 500 the player goes to x 492, and the ghost to x 492, z 510.
    const Vec3 p = self.position();
    self.set_position({p.x - 8, p.y, p.z});
    if (auto aircraft = vd::resources().template_("Aircraft"))
        vd::world().instantiate(*aircraft, {0, 0, 0}, vd::Quat(1, 0, 0, 0));
    // The ghost's own control and navigation stop first, so that they do not move it from the pose
    // set below.
    if (auto* g = s.ghost.get<GhostController>()) g->set_enabled(false);
    if (auto* agent = s.ghost.get<vd::nav::NavAgent>()) agent->set_enabled(false);
    const Vec3 player_at = self.position();
    s.ghost.set_position({player_at.x, s.ghost.position().y + 1, player_at.z + 10});
    find("Ghost_01/Armature/Bone/Bone.001/Bone.002/Bone.003/Bone.004").set_local_euler_angles({-80, 0, 0});
    const Vec3 ghost_angles = s.ghost.euler_angles();
    // The player's yaw was reset to 0 above, so this gives the ghost a yaw of -180, turned
    // opposite to the player.
    s.ghost.set_euler_angles({ghost_angles.x, self.euler_angles().y - 180, ghost_angles.z});
    s.camera.set_local_euler_angles({40, 0, 0});
}

// Works as a toggle: called with the menu open, it closes it through Cancel(). While pmenu is set,
// update() also applies the look slider and holds back a dead ghost's return.
void NewBehaviourScript::HideAndShowMenu() {
    Shared& s = shared;
    if (pmenu) {
        Cancel();
        return;
    }
    pmenu = true;
    s.pausepanel.set_active(true);
    s.ghost.set_active(false);
    set_controller(s.player, false);
    set_listener(s.camera, false);
    bannerView.show();
}

// Undoes each step of HideAndShowMenu(), so a step added to one needs its counterpart in the
// other.
void NewBehaviourScript::Cancel() {
    Shared& s = shared;
    pmenu = false;
    s.pausepanel.set_active(false);
    s.ghost.set_active(true);
    set_controller(s.player, true);
    set_listener(s.camera, true);
    bannerView.hide();
}

void NewBehaviourScript::MainMenu() {
    // Destroyed rather than hidden as in Cancel(), because this run will not show it again.
    bannerView.destroy();
    vd::world().request_load("main");
}

void NewBehaviourScript::Reward() {
    // The test matters because one of the two reward buttons sits in the pause panel: with the
    // menu already open, the toggle would close it and let the game run on during the wait.
    if (!pmenu) HideAndShowMenu();
    if (auto* manager = adManager.get<AdManagerScript>()) manager->RequestRewardBasedVideo();
    // Both buttons are disabled, whichever was pressed, so that neither can send a second request
    // meanwhile.
    set_interactable(rewardbutton1, false);
    set_interactable(rewardbutton2, false);
    if (auto* block = find("Canvas/Block").get<vd::ui::Image>()) block->hit_test = true;
}

}  // namespace game
