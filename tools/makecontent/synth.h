#pragma once
// Building blocks of the procedural sounds: a seeded noise source, filters, envelopes, and the
// finishing steps (a seamless loop, normalising to a peak).
//
//   Noise n{seed};  n.white()             uniform in [-1, 1], the same sequence for a seed
//   Lowpass lp{hz}; lp(x)                 one pole, 6 dB per octave above hz
//   Resonator r{hz, q}; r(x)              a band-pass peak at hz, unit gain at the peak
//   adsr(t, ...), decay(t, tau)           envelopes over seconds
//   make_loop(signal, fade)               folds the tail onto the head so the end meets the start
//   normalize(signal, peak)               scales to the given peak, in [0, 1] of full scale
//   set_rms(signal, level), mix_into(a, b, gain)
//
// Signals are float in [-1, 1] at kRate samples per second.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

namespace makecontent {

constexpr int kRate = 22050;
constexpr double kTau = 2 * std::numbers::pi;

using Signal = std::vector<float>;

inline std::size_t samples_for(double seconds) { return std::size_t(seconds * kRate + 0.5); }

class Noise {
public:
    explicit Noise(std::uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ull + 1) {}
    // xorshift64*: cheap, and the same on every compiler and machine.
    std::uint64_t next() {
        state_ ^= state_ >> 12;
        state_ ^= state_ << 25;
        state_ ^= state_ >> 27;
        return state_ * 0x2545F4914F6CDD1Dull;
    }
    double uniform() { return double(next() >> 11) * (1.0 / 9007199254740992.0); }  // [0, 1)
    float white() { return float(uniform() * 2 - 1); }

private:
    std::uint64_t state_;
};

class Lowpass {
public:
    explicit Lowpass(double hz) { set(hz); }
    void set(double hz) { a_ = float(1 - std::exp(-kTau * hz / kRate)); }
    float operator()(float x) { return y_ += a_ * (x - y_); }

private:
    float a_ = 1;
    float y_ = 0;
};

class Highpass {
public:
    explicit Highpass(double hz) : lp_(hz) {}
    float operator()(float x) { return x - lp_(x); }

private:
    Lowpass lp_;
};

// A two-pole band-pass (constant 0 dB peak gain).
class Resonator {
public:
    Resonator(double hz, double q) { set(hz, q); }
    void set(double hz, double q) {
        const double w = kTau * hz / kRate;
        const double alpha = std::sin(w) / (2 * q);
        const double a0 = 1 + alpha;
        b0_ = float(alpha / a0);
        a1_ = float(-2 * std::cos(w) / a0);
        a2_ = float((1 - alpha) / a0);
    }
    float operator()(float x) {
        const float y = b0_ * x - b0_ * x2_ - a1_ * y1_ - a2_ * y2_;
        x2_ = x1_;
        x1_ = x;
        y2_ = y1_;
        y1_ = y;
        return y;
    }

private:
    float b0_ = 0, a1_ = 0, a2_ = 0;
    float x1_ = 0, x2_ = 0, y1_ = 0, y2_ = 0;
};

// Exponential fall to 1/e after tau seconds.
inline double decay(double t, double tau) { return t < 0 ? 0 : std::exp(-t / tau); }

// Linear attack, exponential decay to a sustain level, linear release ending at `end`.
inline double adsr(double t, double attack, double tau, double sustain, double release, double end) {
    if (t < 0 || t >= end) return 0;
    double level = t < attack ? t / attack : sustain + (1 - sustain) * std::exp(-(t - attack) / tau);
    if (t > end - release) level *= (end - t) / release;
    return level;
}

// A smooth 0 → 1 → 0 hump over [start, start + length).
inline double hump(double t, double start, double length) {
    if (t < start || t >= start + length) return 0;
    const double s = std::sin(std::numbers::pi * (t - start) / length);
    return s * s;
}

// `signal` holds the loop plus `fade` extra samples; the extra tail is cross-faded into the
// head (equal power: the parts are uncorrelated noise), so sample N-1 runs on into sample 0.
inline Signal make_loop(const Signal& signal, std::size_t fade) {
    const std::size_t n = signal.size() - fade;
    Signal out(signal.begin(), signal.begin() + std::ptrdiff_t(n));
    for (std::size_t i = 0; i < fade; ++i) {
        const double w = double(i) / double(fade);
        out[i] = float(signal[i] * std::sin(w * std::numbers::pi / 2) +
                       signal[n + i] * std::cos(w * std::numbers::pi / 2));
    }
    return out;
}

inline float rms(const Signal& signal) {
    double sum = 0;
    for (float x : signal) sum += double(x) * x;
    return signal.empty() ? 0.0f : float(std::sqrt(sum / double(signal.size())));
}

// Scales to the given root-mean-square level: how loud noise sounds, unlike its peak.
inline void set_rms(Signal& signal, float level) {
    const float now = rms(signal);
    if (now <= 0) return;
    for (float& x : signal) x *= level / now;
}

inline void mix_into(Signal& into, const Signal& part, float gain = 1) {
    for (std::size_t i = 0; i < std::min(into.size(), part.size()); ++i) into[i] += gain * part[i];
}

inline void normalize(Signal& signal, float peak) {
    float max = 0;
    for (float x : signal) max = std::max(max, std::fabs(x));
    if (max <= 0) return;
    for (float& x : signal) x *= peak / max;
}

// Short linear ramps at both ends, so a one-shot neither starts nor ends with a click.
inline void soften_edges(Signal& signal, double seconds = 0.005) {
    const std::size_t ramp = std::min(samples_for(seconds), signal.size() / 2);
    for (std::size_t i = 0; i < ramp; ++i) {
        const float w = float(i) / float(ramp);
        signal[i] *= w;
        signal[signal.size() - 1 - i] *= w;
    }
}

}  // namespace makecontent
