/*
 * Runs the rescue in three stages, approach, lift and departure, with update picking the stage on
 * each frame step. The stage is held in the static shared flags: with both clear the aircraft
 * gains speed until the gap closes to 5, stop marks the lift and stop2 the departure. The lift
 * repeats each step until the player is high enough, and then hands over.
 */
#include "objectives/aircraft_controller.h"

#include <cmath>

#include "platform/audio/audio.h"
#include "platform/core/log.h"
#include "platform/math/text.h"
#include "platform/physics/components.h"
#include "platform/render/components.h"
#include "platform/scene/world.h"
#include "player/new_behaviour_script.h"

namespace game {
namespace {

using vd::Object;
using vd::Vec3;

Object camera() { return vd::world().find("RigidBodyFPSController/MainCamera"); }

}  // namespace

void AircraftController::start() {
    shared.player = vd::world().find("RigidBodyFPSController");
    // The x is taken once, here; the later stages add speed along z only.
    object().set_position({shared.player.position().x, 15, 0});
}

void AircraftController::update() {
    Shared& s = shared;
    auto* body = object().get<vd::physics::RigidBody>();
    const float g = std::abs(s.player.position().z - object().position().z);
    // Only the z distance counts. Once stop is set, a gap that grows past 5 cannot restart the
    // approach in mid-lift.
    if (g > 5 && !s.stop) {
        if (body) body->set_velocity(body->velocity() + Vec3(0, 0, 1));
    } else if (s.stop2) {
        depart();
    } else {
        pick_up();
    }
}

void AircraftController::pick_up() {
    Shared& s = shared;
    if (auto* body = object().get<vd::physics::RigidBody>()) body->set_velocity({0, 0, 0});
    s.stop = true;
    auto* rider = s.player.get<vd::physics::RigidBody>();
    if (rider) {
        rider->set_gravity(false);
        rider->set_velocity({0, 2, 0});
    }
    s.player.set_euler_angles({0, 0, 0});
    camera().set_local_euler_angles({40, 0, 0});
    // At 2 units a second, a player starting at y 1.75 takes about six seconds to get here.
    if (s.player.position().y > 13.75f) {
        s.player.set_parent(object(), true);
        camera().set_local_euler_angles({0, 0, 0});
        s.player.set_local_euler_angles({0, 0, 0});
        if (auto* source = s.player.get<vd::audio::AudioSource>()) {
            source->set_clip(vd::audio::clip("saved"));
            source->play();
        }
        if (auto* script = s.player.get<NewBehaviourScript>()) script->Message("You are saved!!! You win!");
        auto* engine = object().get<vd::audio::AudioSource>();
        if (engine) {
            engine->set_clip(vd::audio::clip("JetEngine"));
            engine->loop = true;
        }
        if (auto* cam = camera().get<vd::render::Camera>()) cam->far_clip = 1000;
        if (engine) engine->play();
        if (rider) rider->set_kinematic(true);
        s.stop = false;
        s.stop2 = true;
    }
}

void AircraftController::depart() {
    Shared& s = shared;
    auto* body = object().get<vd::physics::RigidBody>();
    const Vec3 before = body ? body->velocity() : Vec3(0);
    vd::log_line(vd::one_decimal(before));
    auto* engine = object().get<vd::audio::AudioSource>();
    if (engine) engine->pitch += 0.01f;
    if (body) {
        const Vec3 v = body->velocity();
        // The latch is needed because 149 is itself below 150: without it the next step would add
        // 1.5 again. From rest, 100 steps reach 150 and the one after sets 149.
        if (v.z < 150 && !s.maxspeed) {
            body->set_velocity(v + Vec3(0, 0, 1.5f));
        } else {
            body->set_velocity({0, 0, 149});
            s.maxspeed = true;
        }
    }
    s.player.set_local_position({0, 0, 0});
    s.player.set_local_euler_angles(object().position().z < 1000 ? Vec3(0, 0, 0) : Vec3(0, 180, 0));
    if (object().position().z > 1600) vd::world().request_load("main");
    camera().set_local_euler_angles({0, 0, 0});
}

}  // namespace game
