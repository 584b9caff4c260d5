#include "sounds.h"

#include <array>

namespace makecontent {
namespace {

double seconds_at(std::size_t i) { return double(i) / kRate; }

// A sum of harmonics of f0 up to `top` Hz, amplitude 1/k: a band-limited sawtooth, the buzz of
// a voice or a string before its body shapes it. `phase` carries on between calls.
float buzz(double& phase, double f0, double top) {
    phase += f0 / kRate;
    phase -= std::floor(phase);
    float sum = 0;
    for (int k = 1; k * f0 < top; ++k) sum += float(std::sin(kTau * k * phase) / k);
    return sum;
}

// ---------------------------------------------------------------- loops

Signal amb_burn() {
    const double loop = 4.0;
    const std::size_t fade = samples_for(0.5);
    const std::size_t n = samples_for(loop) + fade;
    Noise noise{101};
    Lowpass rumble_lp{70}, rumble_lp2{140};
    Resonator wind{380, 0.9};
    Highpass crackle_hp{1800};
    Lowpass pop_lp{900};
    Signal rumble(n), gusts(n), crackle(n), pops(n);
    float crackle_env = 0, pop_env = 0;
    const float crackle_fall = float(std::exp(-1.0 / (0.002 * kRate)));  // 2 ms
    const float pop_fall = float(std::exp(-1.0 / (0.007 * kRate)));      // 7 ms
    for (std::size_t i = 0; i < n; ++i) {
        const double t = seconds_at(i);
        // Slow swells with whole periods in the loop, so both ends of the fold agree.
        const double swell = 0.6 + 0.25 * std::sin(kTau * t / loop) + 0.15 * std::sin(kTau * 3 * t / loop + 1);
        rumble[i] = rumble_lp2(rumble_lp(noise.white())) * float(swell);
        gusts[i] = wind(noise.white()) * float(0.5 + 0.5 * std::sin(kTau * 2 * t / loop + 2) * swell);
        // Sparks: about 40 a second, a few louder pops.
        if (noise.uniform() < 40.0 / kRate) crackle_env = std::max(crackle_env, float(0.3 + 0.7 * noise.uniform()));
        if (noise.uniform() < 4.0 / kRate) pop_env = std::max(pop_env, float(0.5 + 0.5 * noise.uniform()));
        crackle_env *= crackle_fall;
        pop_env *= pop_fall;
        crackle[i] = crackle_hp(noise.white()) * crackle_env;
        pops[i] = pop_lp(noise.white()) * pop_env;
    }
    set_rms(rumble, 0.30f);
    set_rms(gusts, 0.10f);
    set_rms(crackle, 0.06f);
    set_rms(pops, 0.05f);
    mix_into(rumble, gusts);
    mix_into(rumble, crackle);
    mix_into(rumble, pops);
    Signal out = make_loop(rumble, fade);
    normalize(out, 0.7f);
    return out;
}

Signal misc_ghost() {
    const double loop = 3.0;
    const std::size_t fade = samples_for(0.4);
    const std::size_t n = samples_for(loop) + fade;
    Noise noise{202};
    Highpass breath_hp{350};
    Resonator f1{600, 6}, f2{1700, 8}, f3{2700, 9};
    Highpass hiss_hp{4500};
    Signal voice(n), hiss(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double t = seconds_at(i);
        // Vowel-like colour drifting with the loop: whispered syllables, never a pitch.
        f1.set(600 + 180 * std::sin(kTau * 2 * t / loop), 6);
        f2.set(1700 + 500 * std::sin(kTau * 5 * t / loop + 1), 8);
        const float x = breath_hp(noise.white());
        const double phrase = 0.25 + 0.75 * std::pow(std::sin(kTau * t / loop), 2);  // two breaths a loop
        const double syllables = 0.55 + 0.45 * std::pow(std::sin(kTau * 5.5 * t / loop), 2);
        voice[i] = (f1(x) + 0.8f * f2(x) + 0.4f * f3(x)) * float(phrase * syllables);
        // "sss" at the end of each breath.
        const double s = std::fmod(t, loop / 2);
        hiss[i] = hiss_hp(noise.white()) * float(hump(s, 1.05, 0.35));
    }
    set_rms(voice, 0.20f);
    set_rms(hiss, 0.04f);
    mix_into(voice, hiss);
    Signal out = make_loop(voice, fade);
    normalize(out, 0.7f);
    return out;
}

Signal ghost_whisper() {
    // Words breathed close to the ear, never quite understood: whispered syllables (noise
    // shaped by vowel formants, with "s", "sh" and "t" consonants) over a low voiced moan.
    // Broadband on purpose: hiss and consonants are what lets an ear tell where it comes from.
    const double loop = 4.0;
    const std::size_t fade = samples_for(0.4);
    const std::size_t n = samples_for(loop) + fade;
    struct Syllable {
        double start, length;
        int vowel;      // into the table below
        char onset;     // 's', 'h' (sh), 't' or 0
    };
    constexpr std::array<Syllable, 13> syllables{{{0.05, 0.26, 0, 's'}, {0.34, 0.20, 3, 0},  {0.58, 0.34, 1, 't'},
                                                  {1.05, 0.22, 4, 'h'}, {1.30, 0.18, 2, 0},  {1.52, 0.40, 5, 's'},
                                                  {2.20, 0.24, 1, 't'}, {2.48, 0.20, 6, 0},  {2.72, 0.30, 0, 'h'},
                                                  {3.08, 0.16, 3, 't'}, {3.27, 0.22, 2, 's'}, {3.52, 0.34, 5, 0},
                                                  {3.98, 0.30, 4, 's'}}};
    // (first, second, third) formants in Hz of a few whispered vowels.
    constexpr std::array<std::array<double, 3>, 7> vowels{{{750, 1250, 2500},
                                                           {350, 2200, 2900},
                                                           {500, 900, 2400},
                                                           {300, 800, 2300},
                                                           {650, 1700, 2600},
                                                           {450, 1900, 2700},
                                                           {600, 1000, 2500}}};
    Noise noise{909};
    Highpass breath_hp{300};
    Resonator f1{600, 5}, f2{1500, 7}, f3{2500, 8};
    Highpass s_hp{5000}, sh_hp{2200};
    Lowpass sh_lp{4200};
    Resonator t_band{3000, 1.5};
    Resonator m1{500, 4}, m2{900, 5};
    Signal words(n), consonants(n), moan(n);
    double phase = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const double t = seconds_at(i);
        double level = 0, s_level = 0, sh_level = 0, t_level = 0;
        const Syllable* now = nullptr;
        for (const Syllable& y : syllables) {
            // A syllable's consonant leads its vowel by 60 ms.
            const double v = hump(t, y.start + 0.06, y.length);
            if (v > level) {
                level = v;
                now = &y;
            }
            if (y.onset == 's') s_level += hump(t, y.start, 0.12);
            if (y.onset == 'h') sh_level += hump(t, y.start, 0.10);
            if (y.onset == 't') t_level += decay(t - y.start - 0.05, 0.008) * (t >= y.start + 0.05);
        }
        if (now) {
            const auto& f = vowels[std::size_t(now->vowel)];
            f1.set(f[0], 5);
            f2.set(f[1], 7);
            f3.set(f[2], 8);
        }
        const float x = breath_hp(noise.white());
        words[i] = (f1(x) + 0.7f * f2(x) + 0.35f * f3(x)) * float(level);
        const float hiss = noise.white();
        consonants[i] = float(s_hp(hiss) * s_level + sh_lp(sh_hp(hiss)) * sh_level + t_band(noise.white()) * t_level);
        // The moan swells twice a loop (whole periods, so it folds cleanly), wavering in pitch.
        const double f0 = 82 + 3 * std::sin(kTau * 5.2 * t);
        const float voiced = buzz(phase, f0, 1800) * 0.5f + 0.3f * noise.white();
        moan[i] = (m1(voiced) + 0.6f * m2(voiced)) * float(std::pow(std::sin(kTau * t / loop + 0.6), 2));
    }
    set_rms(words, 0.20f);
    set_rms(consonants, 0.07f);
    set_rms(moan, 0.05f);
    mix_into(words, consonants);
    mix_into(words, moan);
    Signal out = make_loop(words, fade);
    normalize(out, 0.9f);
    return out;
}

Signal jet_engine() {
    const double loop = 3.0;
    const std::size_t fade = samples_for(0.4);
    const std::size_t n = samples_for(loop) + fade;
    Noise noise{303};
    Lowpass roar_lp{500}, roar_lp2{900};
    Resonator body{220, 0.8};
    Highpass hiss_hp{3500};
    Signal roar(n), hiss(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double t = seconds_at(i);
        const float x = noise.white();
        const double surge = 0.85 + 0.15 * std::sin(kTau * t / loop);
        roar[i] = (roar_lp2(roar_lp(x)) + 0.6f * body(x)) * float(surge);
        hiss[i] = hiss_hp(noise.white());
    }
    set_rms(roar, 0.30f);
    set_rms(hiss, 0.05f);
    mix_into(roar, hiss);
    Signal out = make_loop(roar, fade);
    // The tones are added after the fold: frequencies with whole cycles in the loop repeat
    // exactly (a fold would make them swell). Two whines 1/3 Hz apart beat once a loop.
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = seconds_at(i);
        const double whine = std::sin(kTau * 2400 * t) + std::sin(kTau * (2400 + 1.0 / loop) * t);
        const double turbine = std::sin(kTau * 120 * t) + 0.5 * std::sin(kTau * 240 * t + 0.5);
        out[i] += float(0.025 * whine + 0.06 * turbine);
    }
    normalize(out, 0.75f);
    return out;
}

// ---------------------------------------------------------------- one-shots

Signal shoot() {
    const std::size_t n = samples_for(0.4);
    Noise noise{404};
    Highpass crack_hp{2000};
    Lowpass body_lp{6000};
    Lowpass tail_lp{700};
    Signal out(n);
    double thump_phase = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const double t = seconds_at(i);
        body_lp.set(400 + 5600 * decay(t, 0.03));  // the muzzle blast darkens as it fades
        const float x = noise.white();
        const double thump_hz = 50 + 110 * decay(t, 0.02);
        thump_phase += thump_hz / kRate;
        const double crack = crack_hp(x) * decay(t, 0.010);
        const double blast = body_lp(x) * decay(t, 0.050);
        const double thump = std::sin(kTau * thump_phase) * decay(t, 0.070);
        const double room = tail_lp(noise.white()) * decay(t, 0.120) * std::min(1.0, t / 0.01);
        out[i] = float(std::tanh(1.8 * (0.6 * crack + 1.0 * blast + 0.9 * thump + 0.5 * room)));
    }
    soften_edges(out, 0.002);
    normalize(out, 0.95f);
    return out;
}

Signal satcom() {
    const std::size_t n = samples_for(2.0);
    Noise noise{505};
    Resonator band{1600, 0.6};
    Highpass radio_hp{300};
    Lowpass radio_lp{3400};
    struct Beep {
        double start, length, hz;
    };
    constexpr std::array<Beep, 6> beeps{{{0.10, 0.10, 1200},
                                         {0.28, 0.10, 1200},
                                         {0.46, 0.10, 1200},
                                         {0.80, 0.40, 900},
                                         {1.40, 0.08, 1500},
                                         {1.55, 0.08, 1500}}};
    Signal out(n);
    float burst = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const double t = seconds_at(i);
        double tone = 0;
        for (const Beep& b : beeps) {
            if (t < b.start || t >= b.start + b.length) continue;
            const double ramp = std::min({1.0, (t - b.start) / 0.005, (b.start + b.length - t) / 0.005});
            // A little odd harmonic makes it read as a radio tone, not a test signal.
            tone += ramp * (std::sin(kTau * b.hz * t) + 0.25 * std::sin(kTau * 3 * b.hz * t));
        }
        if (noise.uniform() < 6.0 / kRate) burst = 1;
        burst *= 0.9995f;
        const double hiss = band(noise.white()) * (0.35 + 0.5 * burst) * (0.8 + 0.2 * std::sin(kTau * 7 * t));
        out[i] = radio_lp(radio_hp(float(0.55 * tone + hiss)));
    }
    soften_edges(out);
    normalize(out, 0.85f);
    return out;
}

Signal satcom2() {
    const std::size_t n = samples_for(2.0);
    Noise noise{606};
    Resonator f1{700, 7}, f2{1200, 9}, f3{2500, 10};
    Resonator static_band{1800, 0.7};
    Highpass radio_hp{350};
    Lowpass radio_lp{3000};
    // Vowels as (first, second) formants in Hz, one per syllable.
    constexpr std::array<std::array<double, 2>, 8> vowels{
        {{800, 1200}, {400, 2000}, {500, 900}, {300, 2300}, {700, 1100}, {350, 800}, {600, 1700}, {450, 1900}}};
    const double syllable = 0.17;
    Signal out(n);
    double phase = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const double t = seconds_at(i);
        // Two phrases of syllables; pitch falls over each, as speech does.
        const bool first = t < 0.85;
        const double start = first ? 0.05 : 1.0;
        const double local = t - start;
        const int index = int(std::max(0.0, local) / syllable);
        double level = 0;
        if (local >= 0 && index < (first ? 5 : 4)) level = 0.3 + 0.7 * hump(local, index * syllable, syllable);
        const auto& v = vowels[std::size_t(index + (first ? 0 : 3)) % vowels.size()];
        f1.set(v[0], 7);
        f2.set(v[1], 9);
        const double f0 = 135 - 25 * std::clamp(local / 0.8, 0.0, 1.0) + 4 * std::sin(kTau * 5.5 * t);
        const float source = buzz(phase, f0, 4000) * 0.5f + 0.15f * noise.white();
        const double voice = (f1(source) + 0.7 * f2(source) + 0.3 * f3(source)) * level;
        // The carrier wobbles, and a squelch of static closes the transmission.
        const double wobble = 1 + 0.35 * std::sin(kTau * 33 * t);
        const double squelch = hump(t, 1.75, 0.2);
        const double hiss = static_band(noise.white()) * (0.12 + 1.2 * squelch);
        out[i] = radio_lp(radio_hp(float(std::tanh(2.5 * voice * wobble) * 0.7 + hiss)));
    }
    soften_edges(out);
    normalize(out, 0.85f);
    return out;
}

Signal saved() {
    const std::size_t n = samples_for(2.0);
    // A major: A3, C#4, E4, A4, entering one after another.
    constexpr std::array<double, 4> notes{220.0, 277.18, 329.63, 440.0};
    Signal out(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double t = seconds_at(i);
        double sum = 0;
        for (std::size_t k = 0; k < notes.size(); ++k) {
            const double start = 0.15 * double(k);
            const double local = t - start;
            if (local < 0) continue;
            const double env = adsr(local, 0.03, 0.6, 0.45, 0.4, 2.0 - start);
            // Each note slides up into tune over its first tenth of a second.
            const double glide = 1 - 0.03 * decay(local, 0.03);
            const double f = notes[k] * glide;
            sum += env * (std::sin(kTau * f * local) + 0.4 * std::sin(kTau * 2 * f * local) +
                          0.15 * std::sin(kTau * 3 * f * local));
        }
        out[i] = float(sum);
    }
    soften_edges(out);
    normalize(out, 0.8f);
    return out;
}

Signal misc_laugh() {
    const std::size_t n = samples_for(2.0);
    Noise noise{707};
    Resonator f1{650, 6}, f2{1080, 8}, f3{2400, 9};
    Lowpass breath_lp{2500};
    Signal out(n);
    double phase = 0, sub_phase = 0;
    const double spacing = 0.24, length = 0.17;
    for (std::size_t i = 0; i < n; ++i) {
        const double t = seconds_at(i);
        const double local = t - 0.08;
        const int pulse = int(std::floor(local / spacing));
        const double in_pulse = local - pulse * spacing;
        double voiced = 0, aspirate = 0;
        if (local >= 0 && pulse < 6) {
            voiced = hump(in_pulse, 0.02, length - 0.02);
            aspirate = hump(in_pulse, 0.0, 0.06);  // the "h" before each "ha"
        }
        // A long exhale after the last "ha".
        const double exhale = hump(t, 1.5, 0.45) * 0.5;
        // Each "ha" lower than the last, each falling a little within itself.
        const double f0 = (98 - 4.0 * std::max(0, pulse)) * (1 - 0.08 * std::clamp(in_pulse / length, 0.0, 1.0));
        const float source = buzz(phase, f0, 3500) * 0.6f;
        sub_phase += f0 / 2 / kRate;
        const float breath = breath_lp(noise.white());
        const float x = float(source * voiced + breath * (0.5 * aspirate + exhale + 0.08 * voiced));
        const double sub = std::sin(kTau * sub_phase) * voiced * 0.25;
        out[i] = float(f1(x) + 0.6 * f2(x) + 0.25 * f3(x) + sub);
    }
    soften_edges(out);
    normalize(out, 0.85f);
    return out;
}

Signal hit_piano() {
    const std::size_t n = samples_for(3.0);
    // A cluster: low C, then C#, G, G# and F# above: seconds and tritones.
    constexpr std::array<double, 5> notes{65.41, 138.59, 196.00, 207.65, 369.99};
    constexpr double stiffness = 0.0004;  // string inharmonicity: partials run sharp
    struct Partial {
        double hz, amplitude, tau;
    };
    std::vector<Partial> partials;
    for (double f : notes)
        for (int k = 1; k <= 10; ++k) {
            const double hz = f * k * std::sqrt(1 + stiffness * k * k);
            if (hz > 9000) break;
            const double amplitude = 1 / std::pow(k, 1.1);
            const double tau = 2.2 / (1 + 0.4 * k);  // high partials die first
            partials.push_back({hz, amplitude, tau});
            partials.push_back({hz * 1.0007, amplitude * 0.8, tau * 0.9});  // a second string, beating
        }
    Noise noise{808};
    Lowpass hammer_lp{2200};
    Signal out(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double t = seconds_at(i);
        double sum = 0;
        for (const Partial& p : partials) sum += p.amplitude * decay(t, p.tau) * std::sin(kTau * p.hz * t);
        sum += 2.0 * hammer_lp(noise.white()) * decay(t, 0.012);
        const double end_fade = std::min(1.0, (3.0 - t) / 0.3);
        out[i] = float(sum * end_fade);
    }
    soften_edges(out, 0.002);
    normalize(out, 0.9f);
    return out;
}

// One foot on worn stone: the heel's thud, the grit under the sole, then the toe. `run` lands
// harder, sooner from heel to toe, with a scrape and the swish of cloth.
Signal footstep(bool run, std::uint64_t seed) {
    const double length = run ? 0.25 : 0.30;
    const std::size_t n = samples_for(length);
    const double toe_at = run ? 0.035 : 0.075;
    Noise noise{seed};
    Lowpass thud_lp{run ? 500.0 : 380.0};
    Resonator scuff{run ? 2400.0 : 1500.0, 0.9};
    Highpass grit_hp{2500};
    Resonator swish{800, 0.7};
    Signal out(n);
    double heel_phase = 0, toe_phase = 0;
    float grit = 0;
    const float grit_fall = float(std::exp(-1.0 / (0.0015 * kRate)));  // 1.5 ms
    for (std::size_t i = 0; i < n; ++i) {
        const double t = seconds_at(i);
        const double toe_t = t - toe_at;
        heel_phase += (run ? 55 + 80 * decay(t, 0.015) : 50 + 60 * decay(t, 0.015)) / kRate;
        toe_phase += (70 + 60 * decay(toe_t, 0.01)) / kRate * (toe_t >= 0);
        const float x = noise.white();
        const double heel = std::sin(kTau * heel_phase) * decay(t, run ? 0.03 : 0.025) + thud_lp(x) * 1.5 * decay(t, 0.02);
        const double toe = std::sin(kTau * toe_phase) * 0.5 * decay(toe_t, 0.02);
        if (run) scuff.set(2400 - 1200 * std::min(1.0, t / 0.12), 0.9);
        const double scrape = scuff(noise.white()) * (decay(t - 0.005, run ? 0.06 : 0.035) + 0.6 * decay(toe_t, 0.03));
        // Grains of sand crushed under the sole: sparse clicks, densest at each contact.
        const double density = 900 * (decay(t, 0.03) + decay(toe_t, 0.03));
        if (noise.uniform() < density / kRate) grit = std::max(grit, float(0.4 + 0.6 * noise.uniform()));
        grit *= grit_fall;
        const double grains = grit_hp(noise.white()) * grit;
        const double cloth = run ? swish(noise.white()) * hump(t, 0.0, 0.18) * 0.6 : 0.0;
        out[i] = float(std::tanh(1.2 * (heel + toe + 1.2 * scrape + 0.5 * grains + cloth)));
    }
    soften_edges(out, 0.002);
    normalize(out, run ? 0.95f : 0.8f);
    return out;
}

Signal step_walk() { return footstep(false, 1001); }
Signal step_run() { return footstep(true, 1002); }

Signal heartbeat() {
    // One beat, "lub" then "dub", felt more than heard: low thumps whose overtones (a gentle
    // saturation and a body resonance) carry them on a phone's small speaker. 0.4 s is short
    // enough to repeat at 140 a minute without cutting into itself.
    const std::size_t n = samples_for(0.4);
    Noise noise{1003};
    Lowpass thump_lp{160};
    Resonator body{120, 1.2};
    Signal out(n);
    double phase = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const double t = seconds_at(i);
        const double dub_t = t - 0.19;
        const double lub_env = std::min(1.0, t / 0.006) * decay(t, 0.07);
        const double dub_env = dub_t < 0 ? 0 : std::min(1.0, dub_t / 0.005) * decay(dub_t, 0.05) * 0.7;
        const double hz = dub_t < 0 ? 45 + 30 * decay(t, 0.03) : 55 + 30 * decay(dub_t, 0.025);
        phase += hz / kRate;
        const double tone = std::sin(kTau * phase) * (lub_env + dub_env);
        const double thud = thump_lp(noise.white()) * 3 * (decay(t, 0.02) + 0.7 * decay(dub_t, 0.015) * (dub_t >= 0));
        const double x = tone + thud;
        out[i] = float(std::tanh(2.0 * (x + 0.8 * body(float(x)))));
    }
    soften_edges(out, 0.002);
    normalize(out, 0.9f);
    return out;
}

constexpr std::array<Sound, 13> kSounds{{
    {"Amb_Burn", amb_burn},
    {"Misc_Ghost", misc_ghost},
    {"shoot", shoot},
    {"satcom", satcom},
    {"satcom2", satcom2},
    {"saved", saved},
    {"JetEngine", jet_engine},
    {"Misc_Laugh", misc_laugh},
    {"Hit_Piano", hit_piano},
    {"Ghost_Whisper", ghost_whisper},
    {"Step_Walk", step_walk},
    {"Step_Run", step_run},
    {"Heartbeat", heartbeat},
}};

}  // namespace

std::span<const Sound> sounds() { return kSounds; }

}  // namespace makecontent
