// The sound service, heard through OpenAL's loopback device: what the frames mix is what a
// player would hear. And with no device, the same game plays silently.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>

#include "platform/app/frame.h"
#include "platform/app/process.h"
#include "platform/audio/system.h"
#include "platform/core/log.h"
#include "platform/scene/world.h"

namespace vd::audio {
namespace {

// A sine of `seconds`, half of full scale: loud enough that silence cannot be mistaken for it.
std::shared_ptr<const Clip> tone(double seconds, double hz = 440) {
    // The peak of 16384 is half of what a 16-bit sample can hold. The clip keeps the rate a new
    // Clip comes with, and both the sample count and the sine's phase are worked out from it, so
    // length and tone hold at whatever rate that is.
    auto c = std::make_shared<Clip>();
    c->name = "tone";
    c->samples.resize(std::size_t(seconds * c->rate));
    for (std::size_t i = 0; i < c->samples.size(); ++i)
        c->samples[i] = std::int16_t(16384 * std::sin(2 * std::numbers::pi * hz * double(i) / c->rate));
    return c;
}

// An empty channel counts as silence and gives 0 rather than a division by zero. The sum is kept
// in double because a mix adds up many thousands of small squares.
float rms(const std::vector<float>& x) {
    double sum = 0;
    for (float v : x) sum += double(v) * v;
    return x.empty() ? 0.0f : float(std::sqrt(sum / double(x.size())));
}
// Takes the louder channel, so a sound on one side still counts as heard and a mix passes as
// silent when both sides are.
float rms(const Mix& mix) { return std::max(rms(mix.left), rms(mix.right)); }

// Cycles a second of the left channel over its first `seconds`, by rising zero crossings.
double pitch_of(const Mix& mix, double seconds) {
    // Each cycle crosses zero upwards once: 440 Hz over 0.2 s gives about 88 rises, and 88 / 0.2
    // is 440 again. One rise more or less shifts that result by 5 Hz, so a caller's tolerance has
    // to allow for a few. A mix shorter than `seconds` is read to its end but still divided by the
    // full time.
    const auto n = std::min(mix.left.size(), std::size_t(seconds * kMixRate));
    int rises = 0;
    for (std::size_t i = 1; i < n; ++i) rises += mix.left[i - 1] < 0 && mix.left[i] >= 0;
    return rises / seconds;
}

// Seconds from the start of the mix to its last audible sample.
double heard_for(const Mix& mix) {
    // Walks back from the end and stops at the first sample above 0.01 in either channel. The
    // index i becomes i + 1 because the sample at index 0 already makes one sample of sound. The
    // right channel is read with the left one's index, so both must be equally long.
    for (std::size_t i = mix.left.size(); i-- > 0;)
        if (std::fabs(mix.left[i]) > 0.01f || std::fabs(mix.right[i]) > 0.01f) return double(i + 1) / kMixRate;
    return 0;
}

void start(Settings settings) {
    // Settings and both registrations are in place before start_process, so the process comes up
    // with this output and with the audio components alone, whatever an earlier test had set.
    configure(std::move(settings));
    set_muted(false);
    set_platform_registration([] {
        register_components();
        install_system();
    });
    set_game_registration(nullptr);
    ProcessOptions options;
    options.seed = 1;
    start_process(options);
}

void frames(int n) {
    for (int i = 0; i < n; ++i) run_frame();
}

class AudioMix : public ::testing::Test {
protected:
    void SetUp() override { restart(); }
    void TearDown() override {
        // Volumes, mute and settings are set through free functions and outlast a test. They are
        // put back here because a failed ASSERT leaves the test body before its own restoring
        // lines.
        reset_world();
        configure({});
        set_muted(false);
        set_volume(1);
        set_group_volumes(1, 1);
    }

    // A new process: a listener at the origin facing forward (+z), nothing playing.
    void restart() {
        start({Output::Loopback, ""});
        ASSERT_NE(system(), nullptr);
        ASSERT_EQ(system()->output(), Output::Loopback);
        // The member is replaced with each restart, so a case that turns or destroys the listener
        // acts on the one in the current world. Cases restart first and create their sources
        // afterwards for the same reason.
        listener = world().create("Listener");
        listener.add<AudioListener>();
    }

    AudioSource* source(std::shared_ptr<const Clip> clip, Vec3 position = Vec3(0), bool loop = true) {
        // Returns the component without playing it, so the caller can still set pitch or distances
        // before play(). Looping is the default here so that a half-second tone keeps sounding
        // however many frames a test runs.
        Object o = world().create("Speaker");
        o.set_position(position);
        auto* s = o.add<AudioSource>();
        s->set_clip(std::move(clip));
        s->loop = loop;
        return s;
    }

    // Taking the mix also empties it: the next call returns what was mixed since this one. Tests
    // use a bare mix() to throw away frames they do not want to measure.
    static Mix mix() { return system()->take_mix(); }

    Object listener;
};

TEST_F(AudioMix, a_playing_source_is_heard_and_each_of_these_silences_it) {
    // The voice count tells two kinds of silence apart. A source that is stopped, muted or without
    // a listener keeps its OpenAL source, while one that is disabled, deactivated or destroyed
    // gives it back.
    struct Case {
        const char* what;
        std::function<void(AudioSource&, Object listener)> silence;
        std::size_t voices_after;  // OpenAL sources still held
    } cases[] = {
        {"stop", [](AudioSource& s, Object) { s.stop(); }, 1},
        {"the source disabled", [](AudioSource& s, Object) { s.set_enabled(false); }, 0},
        {"its object deactivated", [](AudioSource& s, Object) { s.object().set_active(false); }, 0},
        {"its object destroyed", [](AudioSource& s, Object) { world().destroy(s.object()); }, 0},
        {"the listener disabled", [](AudioSource&, Object l) { l.get<AudioListener>()->set_enabled(false); }, 1},
        {"the listener's object destroyed", [](AudioSource&, Object l) { world().destroy(l); }, 1},
        {"muted", [](AudioSource&, Object) { set_muted(true); }, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        restart();
        AudioSource* s = source(tone(0.5));
        s->play();
        frames(3);
        EXPECT_GT(rms(mix()), 0.05f);
        EXPECT_EQ(system()->voices(), 1u);

        c.silence(*s, listener);
        // A destroy takes effect at the end of the first frame; OpenAL fades out over the
        // next one rather than click.
        frames(2);
        // Drops the two frames that may still hold sound, so the level below is taken from the
        // three frames after them.
        mix();
        frames(3);
        EXPECT_LT(rms(mix()), 1e-4f);
        EXPECT_EQ(system()->voices(), c.voices_after);
    }
}

TEST_F(AudioMix, unmuting_brings_the_sound_back_where_it_has_got_to) {
    AudioSource* s = source(tone(1.0));
    s->play();
    // Muted after play() but before a frame has run, so the ten frames have no audible start and
    // the whole mix can be checked for silence.
    set_muted(true);
    frames(10);
    EXPECT_LT(rms(mix()), 1e-4f);
    EXPECT_TRUE(s->playing());
    set_muted(false);
    frames(2);
    EXPECT_GT(rms(mix()), 0.05f);
}

TEST_F(AudioMix, the_master_volume_scales_every_sound_and_each_group_its_own) {
    // Both sources play the same tone from the same place, so the level of either can be divided
    // by the one baseline, `full`.
    AudioSource* effect = source(tone(0.5));
    AudioSource* ambience = source(tone(0.5));
    ambience->ambience = true;
    auto heard = [&](bool effect_on, bool ambience_on) {
        effect->stop();
        ambience->stop();
        if (effect_on) effect->play();
        if (ambience_on) ambience->play();
        // The first three frames are mixed and thrown away, which keeps the fade of the sources
        // just stopped, and the old volume, out of the measured three.
        frames(3);
        mix();
        frames(3);
        return rms(mix());
    };
    const float full = heard(true, false);
    ASSERT_GT(full, 0.05f);
    set_volume(0.5f);
    EXPECT_NEAR(heard(true, false) / full, 0.5f, 0.05f);
    set_volume(1);
    // The first argument is the effects' volume and the second the ambience's.
    set_group_volumes(0, 1);
    EXPECT_LT(heard(true, false), 1e-4f) << "effects off";
    EXPECT_NEAR(heard(false, true) / full, 1.0f, 0.05f) << "the ambience as it was";
    set_group_volumes(1, 0.25f);
    EXPECT_NEAR(heard(false, true) / full, 0.25f, 0.05f);
    set_group_volumes(1, 1);
}

TEST_F(AudioMix, a_looping_clip_plays_on_past_its_length_and_a_plain_one_ends) {
    for (bool loop : {true, false}) {
        SCOPED_TRACE(loop ? "looping" : "not looping");
        restart();
        AudioSource* s = source(tone(0.25), Vec3(0), loop);
        s->play();
        frames(60);  // four times the clip
        const Mix m = mix();
        // The last quarter of a second of each channel. Sixty frames make one second, so this
        // window starts at 0.75 s, long after the plain 0.25 s clip has ended but inside the
        // looping one's fourth pass.
        const Mix last{{m.left.end() - kMixRate / 4, m.left.end()}, {m.right.end() - kMixRate / 4, m.right.end()}};
        EXPECT_EQ(rms(last) > 0.05f, loop);
        EXPECT_EQ(s->playing(), loop);
    }
}

TEST_F(AudioMix, pitch_2_halves_the_time_a_clip_plays_and_doubles_its_tone) {
    struct Case {
        float pitch;
        double seconds;
    } cases[] = {{1, 0.5}, {2, 0.25}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pitch);
        restart();
        AudioSource* s = source(tone(0.5), Vec3(0), false);
        s->pitch = c.pitch;
        s->play();
        int played = 0;
        // The cap of 120 frames, two seconds, turns a clip that does not end into a failed
        // expectation instead of a hang.
        while (s->playing() && played < 120) {
            frames(1);
            ++played;
        }
        // Extra frames after the source has ended, so the mix runs on past the sound and heard_for
        // finds its real end.
        frames(10);
        const Mix m = mix();
        EXPECT_NEAR(played / 60.0, c.seconds, 1.5 / 60);
        EXPECT_NEAR(heard_for(m), c.seconds, 1.5 / 60);
        // Measured over 0.2 s because at pitch 2 the whole clip lasts just 0.25 s. The expected
        // tones are 440 and 880 Hz.
        EXPECT_NEAR(pitch_of(m, 0.2), 440 * c.pitch, 15);
    }
}

TEST_F(AudioMix, a_source_on_the_listeners_right_is_louder_in_the_right_channel) {
    // The source stays at x = 3 and the listener turns. Half a turn about y, or a half roll about
    // z, swaps the ears; a quarter turn about y faces +x and puts the source between them.
    enum class Side { Left, Centre, Right };
    struct Case {
        const char* listener;
        Vec3 euler;  // degrees
        Side louder;
    } cases[] = {
        {"facing forward", {0, 0, 0}, Side::Right},
        {"turned round", {0, 180, 0}, Side::Left},
        {"facing the source", {0, 90, 0}, Side::Centre},
        {"upside down", {0, 0, 180}, Side::Left},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.listener);
        restart();
        listener.set_euler_angles(c.euler);
        source(tone(0.5), {3, 0, 0})->play();
        frames(6);
        const Mix m = mix();
        const float left = rms(m.left), right = rms(m.right);
        // Without this, two silent channels would pass the Centre case, since 0 is near 0.
        EXPECT_GT(left + right, 0.02f);
        switch (c.louder) {
            case Side::Right: EXPECT_GT(right, 2 * left); break;
            case Side::Left: EXPECT_GT(left, 2 * right); break;
            case Side::Centre: EXPECT_NEAR(left, right, 0.1f * (left + right)); break;
        }
    }
}

TEST_F(AudioMix, a_source_is_full_within_its_reference_distance_and_falls_off_beyond_until_its_max) {
    // The gain is reference / distance, with the distance held between reference and max. First
    // row: 3/6 against 3/12 gives 2. Second: 1 and 3 both count as 3, giving 1. Third: 8 is held
    // to 4, so both give 1/4.
    struct Case {
        const char* what;
        float reference, max_distance;
        float near_at, far_at;  // two distances ahead of the listener
        float ratio;            // the near one's loudness over the far one's
    } cases[] = {
        {"falls as 1/distance past the reference", 3, 500, 6, 12, 2},
        {"full within the reference", 3, 500, 1, 3, 1},
        {"no quieter past the max", 1, 4, 4, 8, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        float heard[2];
        for (int i = 0; i < 2; ++i) {
            // Each distance gets its own process, so both levels come from the same first six
            // frames of the same tone.
            restart();
            AudioSource* s = source(tone(0.5), {0, 0, i == 0 ? c.near_at : c.far_at});
            s->reference_distance = c.reference;
            s->max_distance = c.max_distance;
            s->play();
            frames(6);
            heard[i] = rms(mix());
        }
        EXPECT_GT(heard[1], 0.005f);
        EXPECT_NEAR(heard[0] / heard[1], c.ratio, 0.1f * c.ratio);
    }
}

TEST_F(AudioMix, a_clip_is_uploaded_once_however_many_sources_play_it) {
    auto clip = tone(0.5);
    source(clip)->play();
    source(clip, {1, 0, 0})->play();
    // An equal length but another Clip object, so it needs a buffer of its own: three voices, two
    // buffers.
    source(tone(0.5, 220))->play();
    frames(2);
    EXPECT_EQ(system()->voices(), 3u);
    EXPECT_EQ(system()->buffers(), 2u);
}

TEST_F(AudioMix, sources_still_live_after_a_clear_sound_again_at_the_next_frame) {
    AudioSource* s = source(tone(1.0));
    s->play();
    frames(2);
    system()->clear();  // what a scene load does before the objects it keeps
    EXPECT_EQ(system()->voices(), 0u);
    // Drops what was mixed before the clear, so the level checked below can come from the new
    // voice alone.
    mix();
    frames(2);
    EXPECT_EQ(system()->voices(), 1u);
    EXPECT_GT(rms(mix()), 0.05f);
}

TEST(AudioSilence, without_a_device_the_game_plays_silently_and_a_missing_one_is_said_once) {
    struct Case {
        const char* what;
        Settings settings;
        std::size_t audio_lines;
    } cases[] = {
        {"no such device", {Output::Device, "vardenhal test: no such device"}, 1},
        {"silent by choice", {Output::Silent, ""}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Capturing starts before the process does, because the missing device is reported while
        // it starts.
        LogCapture log;
        start(c.settings);
        ASSERT_NE(system(), nullptr);
        EXPECT_EQ(system()->output(), Output::Silent);
        Object o = world().create("Player");
        o.add<AudioListener>();
        auto* s = o.add<AudioSource>();
        s->set_clip(tone(1.0));
        s->play();
        // Thirty frames are 0.5 s of a 1 s clip, so the source must keep time with no device to
        // drive it. The 31 that follow bring it to 61 frames, just past the end.
        frames(30);
        EXPECT_TRUE(s->playing());
        EXPECT_NEAR(s->time(), 0.5, 1e-6);
        frames(31);
        EXPECT_FALSE(s->playing());
        world().destroy(o);
        frames(1);

        std::size_t audio_lines = 0;
        for (const auto& line : log.lines()) audio_lines += line.rfind("audio:", 0) == 0;
        // The first count takes in whatever line starts with "audio:", the second this exact
        // message. Equal counts mean the audio code logged nothing else.
        EXPECT_EQ(audio_lines, c.audio_lines);
        EXPECT_EQ(log.count("audio: no sound device; playing silently"), c.audio_lines);
        EXPECT_EQ(system()->voices(), 0u);
        EXPECT_TRUE(system()->take_mix().left.empty());
        // This test has no fixture to clean up after it, so each case restores the world and the
        // settings itself.
        reset_world();
        configure({});
    }
}

}  // namespace
}  // namespace vd::audio
