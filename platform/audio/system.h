#pragma once
// The sound service: every live AudioSource played through OpenAL Soft, heard where the first
// live AudioListener is.
//
//   configure(Settings{Output::Silent, ""})  before start_process(): --mute, headless runs
//   set_muted(true)                          nothing is heard (focus lost); sources play on
//   set_volume(0.5)                          the player's master volume, 0 to 1 (the listener's
//                                            gain: every sound alike); 1 until set
//   set_group_volumes(effects, ambience)     and each source's share of it, by its ambience
//                                            switch (a scene's steady sounds and music), 0 to 1
//   system()->take_mix()                     Loopback: what the frames since the last call mixed
//
// Outputs, chosen when a process starts (install_system):
//   Device    the default sound device, or the one settings().device names. When none opens,
//             the process plays silently and says so once, as it starts: "audio: no sound
//             device; playing silently".
//   Silent    OpenAL is never opened.
//   Loopback  OpenAL mixes into memory, dt seconds of sound per step, at kMixRate frames per
//             second, stereo: tests listen to exactly what the frames played.
// Whatever the output, each AudioSource keeps its own state (playing, time), so a silent run
// behaves as a heard one.
//
// Once a frame, after the frame steps, each live source is brought to OpenAL: its clip
// (uploaded once per clip), a play or a stop since the last frame, loop, pitch, volume and its
// object's world position. The listener takes the position and facing (forward, up) of the
// first live AudioListener's object; with none, or muted, nothing is heard. A source that stops
// being live (disabled, deactivated, destroyed) stops and gives its OpenAL source back.
//
// Distances are world units: full volume within a source's reference distance (1 unless it
// says otherwise), falling as reference/distance beyond, no further fall past its max distance
// (500). Only the main thread calls OpenAL: every entry point runs there.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/scene/world.h"

namespace vd::audio {

enum class Output { Device, Silent, Loopback };

struct Settings {
    Output output = Output::Device;
    std::string device;  // an OpenAL device name; empty: the default device
};

// Kept across processes: the executable sets it once, before the first start_process().
void configure(Settings settings);
const Settings& settings();

// Kept across processes, like the window's focus that drives it.
void set_muted(bool muted);
bool muted();
// Kept across processes too; clamped into [0, 1], NaN as 1.
void set_volume(float volume);
float volume();
void set_group_volumes(float effects, float ambience);
float effects_volume();
float ambience_volume();

constexpr int kMixRate = 48000;  // Loopback frames per second

struct Mix {
    std::vector<float> left, right;  // in [-1, 1], kMixRate a second
};

class AudioSystem : public System {
public:
    explicit AudioSystem(const Settings& settings);
    ~AudioSystem() override;

    void step(float dt) override;
    // Gives every OpenAL source back; sources still live when the next step runs get new ones
    // and carry on from where their state says.
    void clear() override;

    // What plays: Silent when the device could not be opened.
    Output output() const { return output_; }
    // Loopback: the sound mixed since the last call (at most a minute of it), then forgotten.
    Mix take_mix();
    std::size_t voices() const;   // OpenAL sources held
    std::size_t buffers() const;  // clips uploaded

    // Called by the components as they become live and stop being live.
    void track(AudioSource& source);
    void forget(AudioSource& source);
    void track(AudioListener& listener);
    void forget(AudioListener& listener);

private:
    struct Device;
    struct Voice {
        Ref<AudioSource> source;
        std::uint32_t id = 0;       // the OpenAL source; 0: none yet
        const Clip* clip = nullptr;  // the clip its buffer holds
        std::uint32_t plays = 0;     // the source's play count last seen
        bool sounding = false;       // told to play, and not told to stop since
    };

    void sync(Voice& voice, AudioSource& source);
    void place_listener();
    void release(Voice& voice);

    Output output_ = Output::Silent;
    std::unique_ptr<Device> device_;
    int connection_check_ = 0;  // frames since the device was last asked whether it is still there
    std::unordered_map<std::uint32_t, Voice> voices_;  // by component serial
    std::vector<Ref<AudioListener>> listeners_;         // in the order they became live
    bool out_of_sources_reported_ = false;
};

// The current world's audio service; null when it has none.
AudioSystem* system();
// Adds an AudioSystem with settings() to the current world.
void install_system();

}  // namespace vd::audio
