#include "enemy/ghost_sounds.h"

#include <algorithm>

#include "enemy/ghost_controller.h"
#include "platform/audio/audio.h"
#include "platform/scene/world.h"
#include "platform/ui/captions.h"

namespace game {
namespace {

using vd::Object;
namespace captions = vd::ui::captions;

// A caption renewed every frame stays up this long after its sound goes quiet.
constexpr float kCaptionHold = 0.25f;  // seconds

}  // namespace

float ghost_distance(Object ghost, Object player) {
    if (!ghost || !player || !ghost.active_in_scene()) return -1;
    const auto* controller = ghost.get<GhostController>();
    if (!controller || !controller->enabled()) return -1;
    return vd::distance(ghost.position(), player.position());
}

// ---------------------------------------------------------------- the whisper

const char* GhostWhisper::nearness(float distance) {
    if (distance < 6) return "close";
    if (distance < 15) return "near";
    return "far";
}

float GhostWhisper::volume_at(float distance) {
    if (distance < 0 || distance > kHeardFrom) return 0;
    // Faded in over the last units, so the whisper rises out of silence rather than starting:
    // at full volume it is already 3/25 of its close loudness there, about 18 dB down.
    return std::clamp((kHeardFrom - distance) / (kHeardFrom - kFullFrom), 0.0f, 1.0f);
}

void GhostWhisper::start() {
    for (Object o = object(); o && !ghost_; o = o.parent())
        if (o.get<GhostController>()) ghost_ = o;
    player_ = vd::world().find("RigidBodyFPSController");
    camera_ = vd::world().find("RigidBodyFPSController/MainCamera");
}

void GhostWhisper::update() {
    auto* source = object().get<vd::audio::AudioSource>();
    if (!source) return;
    const float d = ghost_distance(ghost_, player_);
    const float volume = volume_at(d);
    source->volume = volume;
    if (volume <= 0) {
        if (source->playing()) source->stop();
        return;
    }
    if (!source->playing()) {
        source->loop = true;
        source->play();
    }
    const char* near = nearness(d);
    const char* side = captions::side_of(camera_ ? camera_ : player_, object().position());
    if (near != nearness_ || side != side_) {
        nearness_ = near;
        side_ = side;
        caption_ = captions::caption({"whispers", near, side});
    }
    captions::show("whispers", caption_, kCaptionHold);
}

// ---------------------------------------------------------------- the heartbeat

float Heartbeat::rate(float distance) {
    if (distance < 0 || distance > kFrom) return 0;
    // 60 a minute at 25 units, 140 at 2: a straight line between, held at 140 nearer.
    constexpr float kNear = 2, kSlow = 60, kFast = 140;
    return kSlow + (kFast - kSlow) * std::clamp((kFrom - distance) / (kFrom - kNear), 0.0f, 1.0f);
}

const char* Heartbeat::pace(float beats_a_minute) {
    if (beats_a_minute < 80) return "slow";
    // 112 a minute is the ghost at 10 units, where it speeds up and the camera hears it.
    if (beats_a_minute < 112) return "quickening";
    return "fast";
}

void Heartbeat::start() {
    ghost_ = vd::world().find("Ghost_01");
    player_ = vd::world().find("RigidBodyFPSController");
}

void Heartbeat::update() {
    const float bpm = rate(ghost_distance(ghost_, player_));
    if (bpm <= 0) {
        phase_ = 1;  // the first beat comes as soon as the ghost is near again
        return;
    }
    auto* source = object().get<vd::audio::AudioSource>();
    phase_ += double(bpm) / 60.0 / 60.0;  // beats a minute, 60 frames a second
    if (phase_ >= 1) {
        phase_ = std::min(phase_ - 1, 1.0);
        ++beats_;
        if (source) {
            // Louder as it quickens, from a murmur under the fire at 25 units to a pounding
            // louder than it at 2.
            source->volume = 0.15f + 0.6f * (bpm - 60) / 80;
            source->play();
        }
    }
    if (const char* word = pace(bpm); word != pace_) {
        pace_ = word;
        caption_ = captions::caption({"heartbeat", word});
    }
    captions::show("heartbeat", caption_, kCaptionHold);
}

}  // namespace game
