#include "player/footsteps.h"

#include <cmath>

#include "platform/app/frame.h"
#include "platform/audio/audio.h"
#include "platform/input/input.h"
#include "platform/physics/components.h"
#include "platform/scene/world.h"
#include "platform/ui/captions.h"

namespace game {
namespace {

// Below this speed (world units a second) the player stands: a body settling on the floor
// drifts by hundredths.
constexpr float kStill = 0.5f;
// A move faster than this in one frame is a teleport or a ride, not a stride.
constexpr float kCarried = 12.0f;  // world units a second
constexpr float kCaptionHold = 0.7f;  // seconds: longer than the gap between two walking steps

}  // namespace

void Footsteps::fields(vd::Fields& f) {
    f.field("walk_stride", walk_stride);
    f.field("run_stride", run_stride);
    f.field("walk_volume", walk_volume);
    f.field("run_volume", run_volume);
}

void Footsteps::start() { stand(); }

void Footsteps::stand() {
    placed_ = false;
    // The first step comes down soon after the player sets off.
    travelled_ = 0.6f * walk_stride;
}

void Footsteps::update() {
    const vd::Object body = object().parent();
    const auto* controller = body ? body.get<vd::input::FirstPersonController>() : nullptr;
    const auto* physics = body ? body.get<vd::physics::RigidBody>() : nullptr;
    // A body lifted (its gravity off) or carried (kinematic) by the rescue aircraft moves, but
    // its feet do not: the flight speeds up from rest through walking and running speeds.
    if (!controller || !controller->live() || (physics && (!physics->use_gravity() || physics->kinematic()))) {
        stand();
        return;
    }
    const vd::Vec3 now = body.position();
    if (!placed_) {
        last_ = now;
        placed_ = true;
        return;
    }
    const vd::Vec3 moved(now.x - last_.x, 0, now.z - last_.z);
    last_ = now;
    const float speed = std::sqrt(vd::dot(moved, moved)) / vd::kFrameSeconds;
    if (speed < kStill || speed > kCarried) {
        stand();
        placed_ = true;
        return;
    }
    const bool running = speed > (controller->walk_speed + controller->run_speed) / 2;
    travelled_ += speed * vd::kFrameSeconds;
    if (travelled_ < (running ? run_stride : walk_stride)) return;
    travelled_ = 0;
    running_ = running;
    left_ = !left_;
    ++steps_;
    if (auto* source = object().get<vd::audio::AudioSource>()) {
        source->set_clip(vd::audio::clip(running ? "Step_Run" : "Step_Walk"));
        // The two feet land a little apart in tone, so a walk is not one sound repeated.
        source->pitch = left_ ? 0.94f : 1.05f;
        source->volume = running ? run_volume : walk_volume;
        source->play();
    }
    vd::ui::captions::show("footsteps", running ? "[footsteps, running]" : "[footsteps]", kCaptionHold);
}

}  // namespace game
