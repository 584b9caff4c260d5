#pragma once
// Sound: clips loaded by name, sources that play them, the listener.
//
//   clip("Amb_Burn")     content/sounds/Amb_Burn.wav, loaded once; null (and one log line) if missing
//   AudioSource          clip, play, stop, loop, pitch, volume; positioned at its object, heard at
//                        full volume within reference_distance and falling as reference/distance
//                        beyond (clamped past max_distance). Clips are mono, so every source is
//                        positional: one meant to be heard "inside the head" sits on the listener.
//   AudioListener        where sound is heard; switched off, nothing is heard
//
// The backend is chosen at start-up: OpenAL Soft when a device opens, otherwise silent
// (system.h). Every source keeps its own state (playing, position in the clip) whatever the
// backend, so headless runs and tests see what a player would hear. The state moves on 1/60 s
// times pitch each frame step; a clip that ends stops playing unless it loops.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/scene/component.h"

namespace vd::audio {

struct Clip {
    std::string name;
    int rate = 22050;                  // samples per second
    std::vector<std::int16_t> samples;  // mono
    double seconds() const { return samples.empty() ? 0.0 : double(samples.size()) / rate; }
};

std::shared_ptr<const Clip> clip(const std::string& name);

class AudioSource : public Behaviour<AudioSource> {
public:
    static constexpr const char* kType = "AudioSource";

    void fields(Fields& f) override;
    bool frame_steps() const override { return true; }
    void on_enable() override;
    void start() override;
    void update() override;
    void on_disable() override;
    void on_destroy() override;

    const std::string& clip_name() const { return clip_ ? clip_->name : kNone; }
    std::shared_ptr<const Clip> current_clip() const { return clip_; }
    void set_clip(std::shared_ptr<const Clip> clip);
    void play();
    void stop();
    bool playing() const { return playing_; }
    double time() const { return time_; }  // seconds into the clip

    bool loop = false;
    float pitch = 1.0f;
    float volume = 1.0f;
    bool ambience = false;  // heard at the player's ambience volume, else at the effects volume
    bool play_on_start = false;
    float reference_distance = 1.0f;  // world units of full volume
    float max_distance = 500.0f;      // world units past which it grows no quieter

private:
    friend class AudioSystem;
    static const std::string kNone;
    std::string clip_field_;
    std::shared_ptr<const Clip> clip_;
    bool playing_ = false;
    double time_ = 0;
    std::uint32_t plays_ = 0;  // play() calls: a replay while playing restarts the sound
};

class AudioListener : public Behaviour<AudioListener> {
public:
    static constexpr const char* kType = "AudioListener";

    void on_enable() override;
    void on_disable() override;
};

void register_components();

}  // namespace vd::audio
