// The resources the build makes: every file the game asks for by name exists in the generated
// folder, loads, and holds something to hear or see.
#include <SDL.h>
#include <gtest/gtest.h>

#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>

#include <cmath>
#include <filesystem>
#include <memory>

#include "platform/audio/audio.h"
#include "platform/scene/resources.h"

namespace vd::audio {
namespace {

// Joins the parts as given, so the extension needs its dot: "sounds", "shoot" and ".wav" end in
// "/sounds/shoot.wav".
std::string made(const std::string& folder, const std::string& name, const std::string& extension) {
    return generated_content_root() + "/" + folder + "/" + name + extension;
}

struct MadeSound {
    const char* name;
    double seconds;
    bool loops;
};
// One list drives all the sound tests; a sound added here is checked for format, length, loudness
// and lookup by name, and for its seam if it loops.
constexpr MadeSound kSounds[] = {
    {"Amb_Burn", 4.0, true}, {"Misc_Ghost", 3.0, true}, {"shoot", 0.4, false},
    {"satcom", 2.0, false},  {"satcom2", 2.0, false},   {"saved", 2.0, false},
    {"JetEngine", 3.0, true}, {"Misc_Laugh", 2.0, false}, {"Hit_Piano", 3.0, false},
    {"Ghost_Whisper", 4.0, true}, {"Step_Walk", 0.3, false}, {"Step_Run", 0.25, false},
    {"Heartbeat", 0.4, false},
};

// The samples are a copy, independent of SDL's buffer. With loaded false there are no samples, so
// callers check it first.
struct Wav {
    SDL_AudioSpec format{};
    std::vector<std::int16_t> samples;
    bool loaded = false;
};

Wav load(const std::string& path) {
    Wav wav;
    Uint8* buffer = nullptr;
    Uint32 length = 0;
    if (!SDL_LoadWAV(path.c_str(), &wav.format, &buffer, &length)) return wav;
    wav.loaded = true;
    const auto* s = reinterpret_cast<const std::int16_t*>(buffer);
    // SDL gives the length in bytes and a sample takes two, so 17640 bytes become 8820 samples,
    // 0.4 seconds at 22050 Hz. SDL_LoadWAV does not convert the data: the samples mean something
    // only for a 16-bit file, which the format check in the first test covers.
    wav.samples.assign(s, s + length / 2);
    SDL_FreeWAV(buffer);
    return wav;
}

// Loudness as a share of full scale: a clip held at 3277 gives about 0.1. An empty clip divides
// zero by zero, and the resulting NaN fails the comparison with 0.03.
double rms(const std::vector<std::int16_t>& samples) {
    double sum = 0;
    for (auto s : samples) sum += double(s) * s;
    return std::sqrt(sum / double(samples.size())) / 32768;
}

TEST(GeneratedSounds, each_is_a_short_mono_16_bit_clip_that_can_be_heard) {
    for (const MadeSound& sound : kSounds) {
        SCOPED_TRACE(sound.name);
        const std::string path = made("sounds", sound.name, ".wav");
        const Wav wav = load(path);
        ASSERT_TRUE(wav.loaded) << path << ": " << SDL_GetError();
        EXPECT_EQ(wav.format.channels, 1);
        EXPECT_EQ(wav.format.format, AUDIO_S16LSB);
        EXPECT_EQ(wav.format.freq, 22050);
        EXPECT_NEAR(double(wav.samples.size()) / wav.format.freq, sound.seconds, 0.01);
        // The longest clips, 4 seconds, hold 4 * 22050 * 2 = 176400 bytes of samples, which leaves
        // room for the header.
        EXPECT_LT(std::filesystem::file_size(path), 200'000u);
        EXPECT_GT(rms(wav.samples), 0.03);
    }
}

TEST(GeneratedSounds, loops_run_on_from_their_last_sample_into_their_first) {
    for (const MadeSound& sound : kSounds) {
        if (!sound.loops) continue;
        SCOPED_TRACE(sound.name);
        const Wav wav = load(made("sounds", sound.name, ".wav"));
        ASSERT_TRUE(wav.loaded);
        // A seam is a jump larger than the sound itself makes from one sample to the next.
        double mean_step = 0;
        // The differences are taken as int, so two samples at opposite extremes do not overflow.
        // With a mean step of 200, the jump from last to first has to stay under 600.
        for (std::size_t i = 1; i < wav.samples.size(); ++i) mean_step += std::abs(wav.samples[i] - wav.samples[i - 1]);
        mean_step /= double(wav.samples.size() - 1);
        EXPECT_LT(std::abs(wav.samples.front() - wav.samples.back()), 3 * mean_step);
    }
}

TEST(GeneratedSounds, the_game_finds_them_by_name) {
    for (const MadeSound& sound : kSounds) {
        SCOPED_TRACE(sound.name);
        auto c = clip(sound.name);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->name, sound.name);
        EXPECT_FALSE(c->samples.empty());
    }
}

struct MadeTexture {
    const char* name;
    int width, height;
    bool opaque;  // a surface; otherwise an icon, an overlay or a relief picture, its alpha under 1
};
constexpr MadeTexture kTextures[] = {
    {"hand", 128, 128, false},   {"hand-drop", 128, 128, false}, {"compass", 256, 256, false},
    {"ircam", 256, 256, false},  {"bullet", 64, 64, false},      {"crate", 128, 128, true},
    // The walls' and the floor's are relief pictures: their alpha is a warmth, not a cover.
    {"floor", 512, 512, false},  {"wall", 512, 512, false},      {"wall-marks", 1024, 512, false},
    {"blood", 256, 256, false},  {"menu", 512, 256, true},
};

TEST(GeneratedTextures, each_has_its_size_and_a_picture_on_it) {
    for (const MadeTexture& texture : kTextures) {
        SCOPED_TRACE(texture.name);
        const std::string path = made("textures", texture.name, ".png");
        int w = 0, h = 0, channels = 0;
        // Asking for 4 channels makes stb_image deliver RGBA whatever the file holds, which the
        // stride of 4 below relies on; channels only reports the file's own count. The deleter
        // frees the pixels even when an assertion leaves the test early.
        std::unique_ptr<stbi_uc, void (*)(void*)> pixels(stbi_load(path.c_str(), &w, &h, &channels, 4), stbi_image_free);
        ASSERT_NE(pixels, nullptr) << path;
        EXPECT_EQ(w, texture.width);
        EXPECT_EQ(h, texture.height);
        std::size_t seen = 0, opaque = 0;
        double sum = 0, sum2 = 0;
        for (int i = 0; i < w * h; ++i) {
            const stbi_uc* p = pixels.get() + 4 * i;
            // A fully transparent pixel's colour is never seen, so it stays out of the brightness
            // sums.
            if (p[3] == 0) continue;
            ++seen;
            opaque += p[3] == 255;
            const double luma = 0.3 * p[0] + 0.59 * p[1] + 0.11 * p[2];
            sum += luma;
            sum2 += luma * luma;
        }
        const auto all = std::size_t(w * h);
        EXPECT_GT(seen, all / 20) << "nearly all transparent";
        if (texture.opaque)
            EXPECT_EQ(opaque, all);
        else
            EXPECT_LT(opaque, all) << "an icon or overlay lets the scene show through";
        // Not one flat colour: some light and shade across what is drawn.
        const double mean = sum / double(seen);
        // Standard deviation from the two running sums. Half the pixels at 100 and half at 110
        // give a mean of 105 and a mean square of 11050; 11050 - 11025 = 25, so the spread is 5
        // and passes.
        EXPECT_GT(std::sqrt(sum2 / double(seen) - mean * mean), 4.0);
    }
}

}  // namespace
}  // namespace vd::audio
