#pragma once
// Every random draw of the game goes through here, so that `--seed` and tests can fix a run.
//
//   Random::range(a, b)  the engine's integer in [a, b)
//   Generator            a default-seeded generator drawing integers in [0, n)
//
// With no seed the process is seeded afresh from the system's entropy. A fixed seed makes the
// engine draws and every generator made afterwards repeat exactly.
#include <cstdint>
#include <initializer_list>

namespace vd {

// xoshiro256** with an unbiased bounded draw: small, fast and the same on every platform.
class Generator {
public:
    // Seeded from the process-wide seed sequence (the "default seed").
    Generator();
    explicit Generator(std::uint64_t seed);

    // A uniform integer in [0, n); n must be at least 1.
    std::int32_t next(std::int32_t n);
    std::uint64_t bits();

private:
    std::uint64_t s_[4];
};

namespace Random {
// Fixes the engine's draws and the seeds of the generators made from now on.
void seed(std::uint64_t seed);
// Re-seeds from the system's entropy (a fresh process with no --seed).
void seed_randomly();
// A uniform integer in [a, b); a when b <= a.
std::int32_t range(std::int32_t a, std::int32_t b);
// The next seed of the default-seed sequence.
std::uint64_t next_seed();
// Tests: the next engine draws return these values in order (each must lie in the range asked
// for, or it is skipped), then drawing goes on as seeded.
void script(std::initializer_list<std::int32_t> values);
}  // namespace Random

}  // namespace vd
