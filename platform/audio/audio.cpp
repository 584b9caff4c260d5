/*
 * Loads WAV files into mono 16-bit clips and keeps the playback state of each source. No sound is
 * made here: play(), stop() and update() only change the source's flag, position and play counter,
 * which AudioSystem reads on its own step to drive the backend. Sources and listeners enter that
 * system when enabled and leave it when disabled. Clips are shared through a cache that lasts as
 * long as the process.
 */
#include "platform/audio/audio.h"

#include <SDL.h>

#include <map>

#include "platform/audio/system.h"
#include "platform/core/file.h"
#include "platform/core/log.h"
#include "platform/scene/registry.h"
#include "platform/scene/resources.h"

namespace vd::audio {

const std::string AudioSource::kNone;

namespace {

std::shared_ptr<const Clip> load_wav(const std::string& name) {
    const std::string path = resources().path("sounds", name, ".wav");
    SDL_AudioSpec wav_format;
    Uint8* buffer = nullptr;
    Uint32 length = 0;
    std::string error;
    const std::optional<std::string> bytes = read_file(path, error);
    // The test of bytes comes first, so SDL is not handed the contents of a file that could not be
    // read. The argument 1 makes SDL free the memory stream itself.
    if (!bytes || !SDL_LoadWAV_RW(SDL_RWFromConstMem(bytes->data(), int(bytes->size())), 1, &wav_format, &buffer,
                                  &length)) {
        // A missing sound is reported and plays as silence: the game goes on, and every
        // comparison by clip name still holds.
        log("no sound \"{}\" ({})", name, bytes ? SDL_GetError() : error.c_str());
        auto silent = std::make_shared<Clip>();
        silent->name = name;
        return silent;
    }
    auto clip = std::make_shared<Clip>();
    clip->name = name;
    clip->rate = wav_format.freq;
    // Mono 16-bit is what the game's own tool writes; mix down anything else.
    const int channels = std::max<int>(1, wav_format.channels);
    if (wav_format.format == AUDIO_S16LSB) {
        const auto* s = reinterpret_cast<const std::int16_t*>(buffer);
        // Length is in bytes: 8 bytes of stereo hold 2 frames of two 16-bit samples. Each frame
        // becomes the average of its channels, so 100 and 300 give 200. Adding in int keeps the
        // sum from overflowing 16 bits.
        const std::size_t frames = length / 2 / channels;
        clip->samples.resize(frames);
        for (std::size_t i = 0; i < frames; ++i) {
            int sum = 0;
            for (int c = 0; c < channels; ++c) sum += s[i * channels + c];
            clip->samples[i] = std::int16_t(sum / channels);
        }
    } else if (wav_format.format == AUDIO_U8) {
        const std::size_t frames = length / channels;
        clip->samples.resize(frames);
        // Unsigned 8-bit audio rests at 128. Taking that away and shifting by 8 maps 0 to -32768
        // and 255 to 32512.
        for (std::size_t i = 0; i < frames; ++i) clip->samples[i] = std::int16_t((int(buffer[i * channels]) - 128) << 8);
    } else {
        log("sound \"{}\": unsupported sample format; it plays as silence", name);
    }
    SDL_FreeWAV(buffer);
    return clip;
}

std::map<std::string, std::shared_ptr<const Clip>>& cache() {
    static std::map<std::string, std::shared_ptr<const Clip>> c;
    return c;
}

}  // namespace

std::shared_ptr<const Clip> clip(const std::string& name) {
    // A name selects a file in the sounds folder and nothing else.
    if (name.empty() || name.find('/') != std::string::npos || name.find('\\') != std::string::npos ||
        name == "..")
        return nullptr;
    auto& c = cache();
    const std::string key = resources().path("sounds", name, ".wav");
    if (auto it = c.find(key); it != c.end()) return it->second;
    auto loaded = load_wav(name);
    c[key] = loaded;
    return loaded;
}

void AudioSource::fields(Fields& f) {
    f.field("clip", clip_field_);
    f.field("loop", loop);
    f.field("pitch", pitch, kPositive);
    f.field("volume", volume, kNonNegative);
    f.field("ambience", ambience);
    f.field("play_on_start", play_on_start);
    f.field("reference_distance", reference_distance);
    f.field("max_distance", max_distance);
    // Once a clip is held, its name wins over whatever the field contains.
    if (clip_ && clip_field_ != clip_->name) clip_field_ = clip_->name;
}

void AudioSource::on_enable() {
    if (auto* s = system()) s->track(*this);
}

void AudioSource::start() {
    if (!clip_ && !clip_field_.empty()) clip_ = clip(clip_field_);
    if (play_on_start) play();
}

void AudioSource::set_clip(std::shared_ptr<const Clip> c) {
    clip_ = std::move(c);
    clip_field_ = clip_ ? clip_->name : std::string();
    playing_ = false;
    time_ = 0;
}

void AudioSource::play() {
    if (!clip_ && !clip_field_.empty()) clip_ = clip(clip_field_);
    playing_ = clip_ != nullptr;
    time_ = 0;
    // The counter goes up even when the source is already playing. AudioSystem::sync() compares it
    // with the value it last saw, the only sign it has of a restart.
    ++plays_;
}

void AudioSource::stop() {
    playing_ = false;
    time_ = 0;
}

void AudioSource::update() {
    if (!playing_) return;
    // Position moves in clip seconds: at pitch 2 a frame adds 1/30 s. A looping 1 s clip that
    // reaches 1.02 goes on from 0.02, which keeps the overshoot. A clip of no length stops even
    // when it loops, since fmod by zero has no value.
    time_ += pitch / 60.0;
    const double length = clip_ ? clip_->seconds() : 0;
    if (time_ >= length) {
        if (loop && length > 0)
            time_ = std::fmod(time_, length);
        else
            playing_ = false;
    }
}

void AudioSource::on_disable() {
    playing_ = false;
    if (auto* s = system()) s->forget(*this);
}

void AudioSource::on_destroy() {
    // After on_disable() has run, this finds no voice and does nothing.
    if (auto* s = system()) s->forget(*this);
}

void AudioListener::on_enable() {
    if (auto* s = system()) s->track(*this);
}

void AudioListener::on_disable() {
    if (auto* s = system()) s->forget(*this);
}

void register_components() {
    register_component<AudioSource>();
    register_component<AudioListener>();
}

}  // namespace vd::audio
