/*
 * Drives the ghost that hunts the player through the maze. start() looks up the scene objects into
 * the static shared state, and the other methods work on these, so it must run before update().
 * Each update steers towards the player, sets the speed by distance, fades the torch before a jump
 * elsewhere and picks the sound. Coming within 2 of the player starts a death sequence counted in
 * updates, which ends by loading "gameover". A bullet's hit only sets fields on the player's
 * script.
 */
#include "enemy/ghost_controller.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/core/clock.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/input/input.h"
#include "platform/math/text.h"
#include "platform/physics/components.h"
#include "platform/render/components.h"
#include "platform/scene/world.h"
#include "player/new_behaviour_script.h"

namespace game {
namespace {

using vd::Object;
using vd::Vec3;

Object find(std::string_view path) { return vd::world().find(path); }

NewBehaviourScript* player_script() {
    return GhostController::shared.player ? GhostController::shared.player.get<NewBehaviourScript>() : nullptr;
}

void switch_clip(vd::audio::AudioSource* source, const char* clip) {
    source->stop();
    source->set_clip(vd::audio::clip(clip));
    source->play();
}

}  // namespace

std::int64_t GhostController::Timestamp() { return vd::clock().unix_seconds(); }

void GhostController::start() {
    Shared& s = shared;
    if (!s.curtime_set) {
        s.curtime = Timestamp();
        s.curtime_set = true;
    }
    // These lookups come before Teleport(), which reads the player's position and moves the ghost.
    // The destination is set last, once the ghost stands at its new place.
    s.ghost = find("Ghost_01");
    s.player = find("RigidBodyFPSController");
    s.pcamera = find("RigidBodyFPSController/MainCamera");
    s.nma = object().get<vd::nav::NavAgent>();
    s.audio = find("RigidBodyFPSController/MainCamera").get<vd::audio::AudioSource>();
    Teleport();
    if (auto* agent = s.nma.get()) agent->set_destination(s.player.position());
}

void GhostController::Teleport() {
    Shared& s = shared;
    // The player's position is clamped into the maze, so valid spots always exist: the rescue
    // flight carries the player to z 1600, where no candidate would qualify.
    int x = 0, z = 0;
    do {
        const int a = vd::Random::range(1, 25);
        const float px = std::clamp(s.player.position().x, 0.0f, 1000.0f);
        const int c = vd::Random::range(1, 25);
        const float pz = std::clamp(s.player.position().z, 0.0f, 1000.0f);
        // Adding 5 and dividing as integers puts the spot on a multiple of 5, offset from the
        // player. With px 503.7 and a 12: 378 + 120 + 5 = 503, 503 / 5 = 100, so x is 500.
        x = 5 * ((int(std::trunc(px - 125.0f)) + 10 * a + 5) / 5);
        z = 5 * ((int(std::trunc(pz - 125.0f)) + 10 * c + 5) / 5);
    } while (x > 990 || z < 10 || x < 10 || z > 990);
    const Vec3 at(float(x), 0.25f, float(z));
    s.ghost.set_position(at);
    vd::log_line("Teleported to " + vd::one_decimal(at));
}

void GhostController::update() {
    Shared& s = shared;
    const Vec3 p = s.player.position();
    const Vec3 e = s.ghost.position();
    const double angle = std::atan2(double(p.z) - e.z, double(p.x) - e.x);
    const float d = vd::distance(e, p);
    vd::nav::NavAgent* agent = s.nma.get();

    // A new destination is set only when the last one is nearly reached, so the ghost heads for
    // where the player was, not for each step taken since.
    if (agent && !agent->path_pending() && d > 1.5f && agent->remaining_distance() < 1.0f) {
        vd::log_line("New destination!");
        agent->set_destination(p);
    }
    if (agent) agent->set_speed(d < 10 ? 12.0f : d < 25 ? 7.0f : 5.0f);

    if (Timestamp() - s.curtime > 15) {
        istp = true;
        s.curtime = Timestamp();
    }
    auto* torch = s.ghost.get_in_children<vd::render::TorchLight>();
    // The fade takes one step per update. From 250 the intensity falls from about 0.36 to 0; the
    // step at 0 leaves alpha at -1, which triggers the jump below in the same update.
    if (istp && alpha >= 0) {
        if (torch) torch->intensity = float(double(alpha) / 700.0);
        --alpha;
    }
    if (alpha == -1) {
        istp = false;
        Teleport();
        alpha = 250;
        if (torch) torch->intensity = 0.3f;
    }

    if (auto* audio = s.audio.get()) {
        // A source with no clip reads as a clip named "".
        if (d < 10) {
            // The name check keeps the clip from restarting on every update.
            if (audio->clip_name() != "Misc_Ghost") switch_clip(audio, "Misc_Ghost");
            // Being near restarts the 15 second wait, so no new fade begins during a close chase;
            // one already under way goes on.
            s.curtime = Timestamp();
        } else if (d > 10 && audio->clip_name() != "Amb_Burn") {
            switch_clip(audio, "Amb_Burn");
        }
    }

    if (d < 2 && !s.dead) catch_player(angle);
    // The catching update already runs death_frame() once. After 100 such steps the next update
    // clears the shared flag and count, which would otherwise outlast the scene, and asks for the
    // load.
    if (s.dead && s.dcount == 100) {
        s.dead = false;
        s.dcount = 0;
        vd::world().request_load("gameover");
    } else if (s.dead) {
        death_frame();
    }
}

void GhostController::catch_player(double angle) {
    Shared& s = shared;
    vd::log_line("Game Over!");
    if (auto* agent = s.nma.get()) agent->set_enabled(false);
    NewBehaviourScript* script = player_script();
    if (script) script->bannerView.destroy();
    // The stick is let go while it can still be found, before the canvas above it is destroyed.
    if (auto* stick = find("Canvas/Joystick/Stick").get<vd::input::Joystick>()) stick->release();
    if (Object canvas = find("Canvas")) vd::world().destroy(canvas);
    NewBehaviourScript::VarInit();
    if (script) script->set_enabled(false);
    if (auto* fpc = s.player.get<vd::input::FirstPersonController>()) fpc->set_enabled(false);
    if (auto* collider = object().get<vd::physics::Collider>()) collider->set_enabled(false);
    vd::log("{:.2f}", angle * 180.0 / std::numbers::pi - 180.0);
    s.player.set_euler_angles({0, 90, 0});
    find("RigidBodyFPSController/MainCamera").set_local_euler_angles({0, 0, 0});
    const Vec3 p = s.player.position();
    s.ghost.set_position({p.x + 2, -1.9f, p.z});
    s.ghost.set_euler_angles({0, 270, 0});
    s.dead = true;
}

void GhostController::death_frame() {
    Shared& s = shared;
    ++s.dcount;
    s.player.set_euler_angles({0, 90, 0});
    s.pcamera.set_local_euler_angles({0, 0, 0});
    s.ghost.set_euler_angles({0, 270, 0});
    const Vec3 p = s.player.position();
    // The ghost slides towards the player's face, from 2 ahead on x to about 0.67 at step 100 (2 -
    // 100 / 75).
    s.ghost.set_position({p.x + 2 - float(double(s.dcount) / 75.0), -1.9f, p.z});
}

void GhostController::on_contact_begin(Object other) {
    if (other.name() != "Bullet(Clone)") return;
    NewBehaviourScript* script = player_script();
    if (!script) return;
    script->Message("Vardenhal disappears for one minute");
    script->deadghost = true;
    script->deadtime = Timestamp();
}

}  // namespace game
