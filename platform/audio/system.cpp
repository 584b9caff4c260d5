/*
 * Turns the state of sources and listeners into OpenAL calls, once a step. Components register
 * through track() and forget(). step() then pushes each live source's settings to its voice,
 * places the listener and, for a loopback device, renders the result into a mix that take_mix()
 * hands out. Without a device nothing is tracked and the calls do nothing. Settings and volume
 * levels are process-wide statics, while the device and voices belong to one AudioSystem.
 */
#include "platform/audio/system.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

#include "platform/core/log.h"

namespace vd::audio {
namespace {

// Read when install_system() builds an AudioSystem, so a later configure() affects the next
// world's system and not the one already running.
Settings& current_settings() {
    static Settings s;
    return s;
}
bool& muted_flag() {
    static bool m = false;
    return m;
}
float& volume_level() {
    static float v = 1;
    return v;
}
float& group_level(bool ambience) {
    static float levels[2] = {1, 1};
    return levels[ambience ? 1 : 0];
}
// NaN needs its own case because std::clamp would let it through. It counts as full volume.
float unit(float v) { return std::isnan(v) ? 1.0f : std::clamp(v, 0.0f, 1.0f); }
// OpenAL Soft 1.19 settles on its backends once per process: once the default device has
// failed to open it stays unavailable, and asking again only repeats the backend's complaints.
bool& default_device_missing() {
    static bool missing = false;
    return missing;
}

constexpr std::size_t kMaxMixFrames = std::size_t(kMixRate) * 60;

// The game's frame is left-handed (z forward), OpenAL's right-handed (-z forward).
void to_al(Vec3 v, float out[3]) {
    // Flipping the sign of z changes handedness: (1, 2, 3) becomes (1, 2, -3). Positions and
    // directions must both pass through here, or left and right would disagree with the picture.
    out[0] = v.x;
    out[1] = v.y;
    out[2] = -v.z;
}

float finite_or(float value, float fallback) { return std::isfinite(value) ? value : fallback; }

}  // namespace

void configure(Settings settings) { current_settings() = std::move(settings); }
const Settings& settings() { return current_settings(); }
void set_muted(bool muted) { muted_flag() = muted; }
bool muted() { return muted_flag(); }
void set_volume(float volume) { volume_level() = unit(volume); }
float volume() { return volume_level(); }
void set_group_volumes(float effects, float ambience) {
    group_level(false) = unit(effects);
    group_level(true) = unit(ambience);
}
float effects_volume() { return group_level(false); }
float ambience_volume() { return group_level(true); }

// Owns the OpenAL device, its context and one buffer per clip. The open functions return null on
// any failure, and the destructor copes with a half-built object, so they can simply drop it.
struct AudioSystem::Device {
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    LPALCRENDERSAMPLESSOFT render = nullptr;  // set for a loopback device
    double render_carry = 0;                  // the fraction of a frame owed to the next step
    Mix mix;
    struct Buffer {
        std::shared_ptr<const Clip> clip;  // held, so the address stays this clip's
        ALuint id = 0;
    };
    std::map<const Clip*, Buffer> buffers;

    ~Device() {
        if (context) {
            // Buffers can be deleted only while their context is current, and the context has to
            // go before its device is closed. Voices must already be released, because OpenAL
            // refuses to delete a buffer that a source still uses.
            make_current();
            for (auto& [clip, buffer] : buffers) alDeleteBuffers(1, &buffer.id);
            alcMakeContextCurrent(nullptr);
            alcDestroyContext(context);
        }
        if (device) alcCloseDevice(device);
    }

    // Another world's service (a test's second process) may have made its own context current.
    void make_current() const {
        if (context && alcGetCurrentContext() != context) alcMakeContextCurrent(context);
    }

    bool start(const ALCint* attributes) {
        context = alcCreateContext(device, attributes);
        if (!context || !alcMakeContextCurrent(context)) return false;
        alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
        return true;
    }

    static std::unique_ptr<Device> open_default(const std::string& name) {
        if (name.empty() && default_device_missing()) return nullptr;
        auto d = std::make_unique<Device>();
        d->device = alcOpenDevice(name.empty() ? nullptr : name.c_str());
        if (!d->device) {
            // Only the default device is remembered as missing. A named one is tried again at each
            // request.
            if (name.empty()) default_device_missing() = true;
            return nullptr;
        }
        return d->start(nullptr) ? std::move(d) : nullptr;
    }

    static std::unique_ptr<Device> open_loopback() {
        // Loopback is an extension, so its functions are looked up at run time, and the null
        // device asks the library itself, before any device exists.
        if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback")) return nullptr;
        auto open = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
        auto supported = reinterpret_cast<LPALCISRENDERFORMATSUPPORTEDSOFT>(
            alcGetProcAddress(nullptr, "alcIsRenderFormatSupportedSOFT"));
        auto render = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
        if (!open || !supported || !render) return nullptr;
        auto d = std::make_unique<Device>();
        d->device = open(nullptr);
        if (!d->device || !supported(d->device, kMixRate, ALC_STEREO_SOFT, ALC_FLOAT_SOFT)) return nullptr;
        d->render = render;
        // Plain stereo panning: a head-related filter would colour what tests measure.
        const ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT,
                                     ALC_FREQUENCY,            kMixRate,        ALC_HRTF_SOFT,         ALC_FALSE,
                                     0};
        return d->start(attributes) ? std::move(d) : nullptr;
    }

    // Uploads a clip on first use and returns the same buffer afterwards. Zero means no buffer: no
    // clip, no samples or an OpenAL error.
    ALuint buffer_for(const std::shared_ptr<const Clip>& clip) {
        if (!clip || clip->samples.empty()) return 0;
        if (auto it = buffers.find(clip.get()); it != buffers.end()) return it->second.id;
        ALuint id = 0;
        // Clears an error left by an earlier call, which would otherwise be taken for a failure of
        // alGenBuffers.
        alGetError();
        alGenBuffers(1, &id);
        if (alGetError() != AL_NO_ERROR) return 0;
        alBufferData(id, AL_FORMAT_MONO16, clip->samples.data(), ALsizei(clip->samples.size() * sizeof(std::int16_t)),
                     clip->rate);
        if (alGetError() != AL_NO_ERROR) {
            alDeleteBuffers(1, &id);
            return 0;
        }
        buffers[clip.get()] = {clip, id};
        return id;
    }

    void render_step(float dt) {
        // Only whole frames can be rendered. If 735.4 are wanted, 735 are made and 0.4 is added to
        // the next step, so the mix does not drift from game time.
        const double wanted = double(dt) * kMixRate + render_carry;
        const auto frames = std::size_t(wanted);
        render_carry = wanted - double(frames);
        if (frames == 0) return;
        std::vector<float> interleaved(frames * 2);
        render(device, interleaved.data(), ALCsizei(frames));
        for (std::size_t i = 0; i < frames; ++i) {
            mix.left.push_back(interleaved[2 * i]);
            mix.right.push_back(interleaved[2 * i + 1]);
        }
        // Keeps the latest 60 seconds and drops the oldest frames from both channels equally, so a
        // mix that nobody takes cannot grow without end.
        if (mix.left.size() > kMaxMixFrames) {
            const auto drop = std::ptrdiff_t(mix.left.size() - kMaxMixFrames);
            mix.left.erase(mix.left.begin(), mix.left.begin() + drop);
            mix.right.erase(mix.right.begin(), mix.right.begin() + drop);
        }
    }
};

AudioSystem::AudioSystem(const Settings& settings) {
    switch (settings.output) {
        case Output::Silent:
            break;
        case Output::Device:
            device_ = Device::open_default(settings.device);
            if (!device_) log_line("audio: no sound device; playing silently");
            break;
        case Output::Loopback:
            device_ = Device::open_loopback();
            if (!device_) log_line("audio: no loopback device; playing silently");
            break;
    }
    // The output changes from its initial value only when a device has opened, so it reports what
    // is in use and not what was asked for.
    if (device_) output_ = settings.output;
}

AudioSystem::~AudioSystem() {
    // Sources go first, since they still hold the buffers that the device's destructor deletes.
    clear();
    device_.reset();
}

void AudioSystem::track(AudioSource& source) {
    if (!device_) return;
    // A source that is already tracked keeps its voice. Starting from the current play count means
    // that a source enabled in mid-play is resumed at its position, not taken for a new play. The
    // OpenAL source itself is made later, in sync().
    voices_.try_emplace(source.serial(), Voice{.source = &source, .plays = source.plays_});
}

void AudioSystem::forget(AudioSource& source) {
    auto it = voices_.find(source.serial());
    if (it == voices_.end()) return;
    // The voice must be released before it is erased, or the id of its OpenAL source would be lost
    // and the source would leak.
    release(it->second);
    voices_.erase(it);
}

void AudioSystem::track(AudioListener& listener) {
    if (!device_) return;
    Ref<AudioListener> ref = &listener;
    for (const auto& l : listeners_)
        if (l.get() == &listener) return;
    // Order matters here: place_listener() uses the first live entry.
    listeners_.push_back(ref);
}

void AudioSystem::forget(AudioListener& listener) {
    std::erase_if(listeners_, [&](const Ref<AudioListener>& l) { return l.get() == &listener; });
}

void AudioSystem::release(Voice& voice) {
    if (!voice.id || !device_) return;
    device_->make_current();
    alSourceStop(voice.id);
    alDeleteSources(1, &voice.id);
    // An id of 0 marks a voice without an OpenAL source. sync() then makes a new one and sets it
    // up from scratch.
    voice.id = 0;
    voice.clip = nullptr;
    voice.sounding = false;
}

void AudioSystem::clear() {
    // No component is touched: when the world goes, they are already gone.
    for (auto& [serial, voice] : voices_) release(voice);
}

void AudioSystem::step(float dt) {
    if (!device_) return;
    // A device can go away while the game runs (headphones pulled, a USB card unplugged):
    // the game then plays on silently rather than talking to a dead device.
    if (!device_->render && ++connection_check_ >= 60) {
        connection_check_ = 0;
        // Assumed connected, so a driver without the extension is never taken for a lost device.
        ALCint connected = 1;
        if (alcIsExtensionPresent(device_->device, "ALC_EXT_disconnect"))
            alcGetIntegerv(device_->device, ALC_CONNECTED, 1, &connected);
        if (!connected) {
            log_line("audio: the sound device went away; playing silently");
            for (auto& [source, voice] : voices_) voice.id = 0;  // their sources went with the device
            voices_.clear();
            device_.reset();
            return;
        }
    }
    device_->make_current();
    for (auto it = voices_.begin(); it != voices_.end();) {
        AudioSource* source = it->second.source.get();
        // Sources that died without a forget() are dropped here. The iterator comes from erase(),
        // as the old one is no longer valid.
        if (!source || !source->live()) {
            release(it->second);
            it = voices_.erase(it);
        } else {
            sync(it->second, *source);
            ++it;
        }
    }
    place_listener();
    // Rendering comes last, so the samples reflect this step's positions and volumes.
    if (device_->render) device_->render_step(dt);
}

// Brings one voice in line with its source: makes the OpenAL source if needed, attaches the clip,
// copies the settings, then starts or stops the sound. The voice remembers the clip, play count
// and sounding flag from the last step, so a sound is started only on a change and not at every
// step.
void AudioSystem::sync(Voice& voice, AudioSource& source) {
    const bool fresh = voice.id == 0;
    if (fresh) {
        alGetError();
        alGenSources(1, &voice.id);
        if (alGetError() != AL_NO_ERROR) {
            // The id stays 0, so the voice tries again on the next step and is heard once a source
            // is free. The message is logged only once.
            voice.id = 0;
            if (!out_of_sources_reported_) log_line("audio: out of OpenAL sources; some sounds are not heard");
            out_of_sources_reported_ = true;
            return;
        }
    }
    const auto& clip = source.current_clip();
    const ALuint buffer = device_->buffer_for(clip);
    if (fresh || clip.get() != voice.clip) {
        // OpenAL does not allow the buffer of a playing source to be replaced, hence the stop.
        // Buffer 0 detaches the old clip.
        alSourceStop(voice.id);
        alSourcei(voice.id, AL_BUFFER, ALint(buffer));
        voice.clip = clip.get();
        voice.sounding = false;
    }
    alSourcei(voice.id, AL_LOOPING, source.loop ? AL_TRUE : AL_FALSE);
    alSourcef(voice.id, AL_PITCH, std::max(0.0f, finite_or(source.pitch, 1)));
    // The source's own volume times its group's level: 0.5 in a group at 0.4 gives 0.2. Infinite
    // and NaN values fall back to 1.
    alSourcef(voice.id, AL_GAIN, std::max(0.0f, finite_or(source.volume, 1)) * group_level(source.ambience));
    // OpenAL refuses negative distances, and a reference of zero silences the inverse model.
    const float reference = std::max(0.01f, finite_or(source.reference_distance, 1));
    alSourcef(voice.id, AL_REFERENCE_DISTANCE, reference);
    // The maximum is kept at or above the reference distance, so the clamped range is never
    // inverted.
    alSourcef(voice.id, AL_MAX_DISTANCE, std::max(reference, finite_or(source.max_distance, 500)));
    float position[3];
    to_al(source.object().position(), position);
    alSourcefv(voice.id, AL_POSITION, position);

    if (source.playing() && buffer) {
        // If the source has been played 3 times and the voice last saw 2, play() was called since,
        // and the sound restarts even though it is still sounding.
        const bool replayed = source.plays_ != voice.plays;
        if (replayed || !voice.sounding) {
            // A new play starts at the top; a source that lost its OpenAL source (a scene
            // load kept its object) carries on where its state has got to.
            alSourceStop(voice.id);
            // The clip cannot be null here, because a non-zero buffer comes only from a clip with
            // samples.
            if (!replayed) alSourcef(voice.id, AL_SEC_OFFSET, float(std::clamp(source.time(), 0.0, clip->seconds())));
            alSourcePlay(voice.id);
            voice.plays = source.plays_;
            voice.sounding = true;
        }
    } else if (voice.sounding) {
        // Reached when the source was stopped, ran to its end or has no buffer.
        alSourceStop(voice.id);
        voice.sounding = false;
    }
}

void AudioSystem::place_listener() {
    std::erase_if(listeners_, [](const Ref<AudioListener>& l) { return !l; });
    AudioListener* heard = nullptr;
    for (const auto& l : listeners_)
        if (l->live()) {
            // The first live listener in order of registration is used, and later ones are
            // ignored.
            heard = l.get();
            break;
        }
    // Muting acts on the listener's gain, so sources keep playing silently and are at the right
    // place when sound returns. The gain is set before the early return so that losing the
    // listener also silences everything.
    alListenerf(AL_GAIN, heard && !muted() ? volume() : 0.0f);
    if (!heard) return;
    const Object o = heard->object();
    float position[3], orientation[6];
    to_al(o.position(), position);
    // OpenAL wants the orientation as six floats, the forward direction and then the up direction.
    to_al(o.rotation() * kForward, orientation);
    to_al(o.rotation() * kUp, orientation + 3);
    alListenerfv(AL_POSITION, position);
    alListenerfv(AL_ORIENTATION, orientation);
}

Mix AudioSystem::take_mix() {
    if (!device_) return {};
    // Hands over what has been rendered so far and leaves an empty mix, so successive calls return
    // successive stretches of sound.
    return std::exchange(device_->mix, Mix{});
}

std::size_t AudioSystem::voices() const {
    // Counts voices that hold an OpenAL source, sounding or not. Those still waiting for one are
    // left out.
    return std::size_t(std::count_if(voices_.begin(), voices_.end(), [](const auto& v) { return v.second.id != 0; }));
}

std::size_t AudioSystem::buffers() const { return device_ ? device_->buffers.size() : 0; }

// Looks in the current world, and the components test the result for null before using it.
AudioSystem* system() { return world().system<AudioSystem>(); }

void install_system() { world().add_system(std::make_unique<AudioSystem>(settings())); }

}  // namespace vd::audio
