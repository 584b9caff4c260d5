#include "player/new_behaviour_script.h"
#include "player/interface.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "enemy/ghost_controller.h"
#include "objectives/break_script.h"
#include "objectives/fondu_script.h"
#include "objectives/satellite_script.h"
#include "objectives/shoot.h"
#include "platform/core/clock.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/input/input.h"
#include "platform/math/rotation.h"
#include "platform/math/text.h"
#include "platform/nav/components.h"
#include "platform/physics/components.h"
#include "platform/render/components.h"
#include "platform/scene/resources.h"
#include "platform/scene/world.h"
#include "platform/ui/controls.h"
#include "screens/ad_manager_script.h"

namespace game {
namespace {

using vd::Object;
using namespace interface;
using vd::Vec3;

void play(vd::audio::AudioSource* source, const char* clip) {
    if (!source) return;
    source->set_clip(vd::audio::clip(clip));
    source->play();
}

// Where the player (or the enemy) is, clamped into the maze: the scatter around it then always
// has valid spots, even while the rescue aircraft carries the player far outside.
float clamped_into_maze(float v) { return std::clamp(v, 0.0f, 1000.0f); }

// t(p − 100) + 10a + 5, cut toward zero to a multiple of 5.
int scatter(float p, int a) { return 5 * ((int(std::trunc(p - 100.0f)) + 10 * a + 5) / 5); }

}  // namespace

std::int64_t NewBehaviourScript::Timestamp() { return vd::clock().unix_seconds(); }

NewBehaviourScript* NewBehaviourScript::current() {
    const Object player = vd::world().find("RigidBodyFPSController");
    return player ? player.get<NewBehaviourScript>() : nullptr;
}

void NewBehaviourScript::fields(vd::Fields& f) {
    f.field("pmenu", pmenu);
    f.field("deadghost", deadghost);
}

// ------------------------------------------------------------------------------------ state

void NewBehaviourScript::Message(const std::string& text) {
    // Also in the log, so that a headless run's story shows what the player read.
    vd::log_line("Message: " + text);
    set_text(shared.message2, text);
    shared.msg_unix = Timestamp();
}

void NewBehaviourScript::VarInit() {
    Shared& s = shared;
    s.t_compass = s.t_axe = s.t_weapon = s.t_camera = s.t_key = s.t_battery = false;
    s.tb_compass = s.tb_weapon = s.tb_camera = s.tb_key = s.tb_battery = false;
    s.h_compass = s.h_axe = s.h_weapon = s.h_camera = s.h_key = s.h_battery = false;
    s.t_satellite = s.t_letter = s.h_letter = s.hand = false;
}

// ------------------------------------------------------------------------------------ start-up

void NewBehaviourScript::wire(Object button, void (NewBehaviourScript::*operation)()) {
    auto* b = button.get<vd::ui::Button>();
    if (!b) return;
    // The button may outlive this component by a frame; it then calls nothing.
    b->add_click([self = vd::Ref<NewBehaviourScript>(this), operation] {
        if (auto* p = self.get()) (p->*operation)();
    });
}

void NewBehaviourScript::start() {
    Shared& s = shared;
    // Every run starts fresh, however the last one ended (a catch, a rescue, the main-menu
    // button): five shots and nothing aimed at or held.
    VarInit();
    s.bullets = 5;

    s.clist = {Vec3(523, 1.4f, 438), Vec3(570, 1.4f, 458), Vec3(578, 1.4f, 529), Vec3(522, 1.4f, 589),
               Vec3(442, 1.4f, 578)};
    s.player = find("RigidBodyFPSController");
    s.ghost = find("Ghost_01");
    s.camera = find("RigidBodyFPSController/MainCamera");
    s.audio = s.camera.get<vd::audio::AudioSource>();
    s.message = find("Canvas/Message");
    s.message2 = find("Canvas/Message2");
    s.take = find("Canvas/Take");
    wire(s.take, &NewBehaviourScript::OnClick);
    s.use = find("Canvas/Use");
    wire(s.use, &NewBehaviourScript::OnClick2);
    boussole = find("Compass");
    s.scompass = find("Canvas/Scompass");
    axe = find("Axe");
    weapon = find("Weapon");
    s.bulletzone = find("Canvas/Bulletzone");
    camera_ir = find("Camera");
    key = find("Sat key");
    battery = find("Battery");
    s.satellite = find("Container/Satellite");
    s.container = find("Container");
    s.container.set_position(s.clist[vd::Random::range(0, 5)]);
    s.letter = find("Letter");
    s.letterui = find("Canvas/LetterUI");
    s.letterui.set_active(false);

    for (Object item : {boussole, axe, weapon, camera_ir, key, battery}) Teleport(item);

    s.b_keysat = find("Box-Sat key");
    s.b_battery = find("Box-Battery");
    s.b_compass = find("Box-Compass");
    s.b_weapon = find("Box-Weapon");
    s.b_camera = find("Box-Camera");
    s.msg_unix = Timestamp();
    s.pub_unix = Timestamp();
    s.pausebutton = find("Canvas/Pause");
    wire(s.pausebutton, &NewBehaviourScript::HideAndShowMenu);
    s.pausepanel = find("Canvas/PausePanel");
    s.slider = find("Canvas/PausePanel/Slider");
    s.mainbutton = find("Canvas/PausePanel/MainButton");
    wire(s.mainbutton, &NewBehaviourScript::MainMenu);
    s.cancelbutton = find("Canvas/PausePanel/Cancel");
    wire(s.cancelbutton, &NewBehaviourScript::Cancel);
    s.sensivalue = find("Canvas/PausePanel/Slider/Sensivalue").get<vd::ui::Text>();
    // The slider starts at the look speed the player has (its vertical sensitivity), and the
    // menu changes that speed only once the slider moves: opening and closing the menu leaves
    // it as it was.
    if (auto* slider = s.slider.get<vd::ui::Slider>()) {
        if (auto* fpc = s.player.get<vd::input::FirstPersonController>()) slider->set_value(fpc->sensitivity_y);
        applied_look = slider->value();
    }
    rewardbutton1 = find("Canvas/RewardButton");
    wire(rewardbutton1, &NewBehaviourScript::Reward);
    rewardbutton2 = find("Canvas/PausePanel/Reward");
    wire(rewardbutton2, &NewBehaviourScript::Reward);
    s.pausepanel.set_active(false);
    rewardpanel = find("Canvas/RewardPanel");
    rewardpanel.set_active(false);
    RequestBanner();
    bannerView.hide();
    adManager = find("AdManager(Clone)");
    if (!adManager) {
        if (auto t = vd::resources().template_("AdManager")) vd::world().instantiate(*t);
        adManager = find("AdManager(Clone)");
    }
    Message("Take the letter in front of you...");
}

// A won run leaves by the aircraft's load of "main" with the hidden banner still live; the
// next run's player is a fresh instance that never sees it, so the network would keep one
// banner for every win of a session.
void NewBehaviourScript::on_destroy() { bannerView.destroy(); }

void NewBehaviourScript::RequestBanner() {
    // The banner this one replaces is destroyed, not left behind.
    vd::ads::replace(bannerView, vd::ads::Banner::make(vd::ads::settings().banner_unit, vd::ads::kStandardBanner,
                                                       vd::ads::Position::Top));
    bannerView.load(vd::ads::Request{});
    bannerView.hide();
}

void NewBehaviourScript::Teleport(Object item) {
    int x = 0, z = 0;
    do {
        const int a = vd::Random::range(1, 20);
        const float px = clamped_into_maze(shared.player.position().x);
        const int c = vd::Random::range(1, 20);
        const float pz = clamped_into_maze(shared.player.position().z);
        x = scatter(px, a);
        z = scatter(pz, c);
    } while (x > 990 || z < 10 || x < 10 || z > 990);

    const Vec3 at(float(x), 1.0f, float(z));
    const std::string name = item.name();
    const bool boxed = name != "Axe" && vd::Random::range(0, 4) > 1;
    auto box_template = boxed ? vd::resources().template_("Box") : nullptr;
    if (boxed && box_template) {
        vd::log_line("OK");
        Object box = vd::world().instantiate(*box_template, at, vd::Quat(1, 0, 0, 0));
        if (auto* b = box.get<BreakScript>()) b->go = name;
        box.set_name("Box-" + name);
        vd::world().destroy(item);
    } else {
        // Without a box to put it in (a damaged template was reported), the item stays loose.
        item.set_position(at);
    }
    vd::log_line(name + " teleported at " + vd::one_decimal(at));
}

// ------------------------------------------------------------------------------------ frame step

void NewBehaviourScript::update() {
    Shared& s = shared;
    if (pmenu) {
        if (auto* slider = s.slider.get<vd::ui::Slider>()) {
            auto* fpc = s.player.get<vd::input::FirstPersonController>();
            if (fpc && slider->value() != applied_look) {
                fpc->sensitivity_x = slider->value() + 0.1f;
                fpc->sensitivity_y = slider->value();
                applied_look = slider->value();
            }
            if (auto* label = s.sensivalue.get()) label->text = std::to_string(int(slider->value() * 100.0f));
        }
    }
    if (Timestamp() - s.msg_unix > 10) {
        set_text(s.message2, "");
        s.msg_unix = Timestamp();
    }
    if (Timestamp() - s.pub_unix > 120) {
        RequestBanner();
        s.pub_unix = Timestamp();
    }
    if (deadghost) {
        if (s.ghost.active_self()) {
            s.ghost.set_active(false);
            play(s.audio.get(), "Amb_Burn");
        }
        // Not while the game is paused (the pause menu, or the wait for a rewarded video, which
        // opens it): the ghost would land next to a player who cannot move, and catch them.
        if (Timestamp() - deadtime > 60 && !pmenu) {
            s.ghost.set_active(true);
            Message("Vardenhal reappears!");
            if (auto* g = s.ghost.get<GhostController>()) g->Teleport();
            deadghost = false;
        }
    }

    struct Aim {
        Object object;
        bool& flag;
        float threshold;
        float reach;
    };
    const Aim aims[] = {
        {boussole, s.t_compass, 0.99f, 2.0f},   {axe, s.t_axe, 0.98f, 2.0f},
        {weapon, s.t_weapon, 0.98f, 2.0f},      {camera_ir, s.t_camera, 0.99f, 2.0f},
        {key, s.t_key, 0.99f, 2.0f},            {battery, s.t_battery, 0.97f, 2.0f},
        {s.letter, s.t_letter, 0.98f, 2.0f},    {s.b_battery, s.tb_battery, 0.98f, 2.0f},
        {s.b_compass, s.tb_compass, 0.98f, 2.0f}, {s.b_weapon, s.tb_weapon, 0.98f, 2.0f},
        {s.b_camera, s.tb_camera, 0.98f, 2.0f}, {s.b_keysat, s.tb_key, 0.98f, 2.0f},
        {s.satellite, s.t_satellite, 0.97f, 2.5f},
    };
    const Vec3 eye = s.camera.position();
    const Vec3 forward = s.camera.forward();
    const Vec3 body = s.player.position();
    for (const Aim& aim : aims) {
        if (!aim.object) continue;  // absent: the flag keeps its value
        const Vec3 at = aim.object.position();
        aim.flag = vd::dot(forward, vd::normalized(at - eye)) > aim.threshold && vd::distance(body, at) < aim.reach;
    }

    const std::pair<bool, const char*> labels[] = {
        {s.t_compass, "Compass"}, {s.t_axe, "Axe"},           {s.t_weapon, "Weapon"}, {s.t_camera, "Camera"},
        {s.t_key, "Satellite key"}, {s.t_battery, "Battery"}, {s.t_letter, "Letter"},
    };
    for (const auto& [flag, label] : labels) {
        if (!flag) continue;
        set_text(s.message, label);
        s.take.set_active(true);
    }
    const bool use_shown = s.tb_battery || s.tb_camera || s.tb_compass || s.tb_key || s.tb_weapon ||
                           (s.t_satellite && s.h_battery) || (s.t_satellite && s.h_key);
    s.use.set_active(use_shown);
    if (s.hand) {
        set_text(s.message, "");
        s.take.set_active(true);
    } else {
        set_raw_texture(s.take, "hand");
    }
    if (!(s.t_compass || s.t_camera || s.t_axe || s.t_weapon || s.t_key || s.t_battery || s.hand || s.t_letter)) {
        set_text(s.message, "");
        s.take.set_active(false);
    }
    if (s.h_compass) s.scompass.set_euler_angles({0, 0, s.player.euler_angles().y});
    if (s.h_weapon) {
        if (!s.bulletzone.active_self()) {
            s.bulletzone.set_active(true);
            if (auto* label = child_text(s.use)) label->text = "Shoot";
        }
        s.use.set_active(true);
    } else if (s.bulletzone.active_self()) {
        s.bulletzone.set_active(false);
        if (auto* label = child_text(s.use)) label->text = "Use";
    }
}

}  // namespace game
