/*
 * Draws repeatable integers from one process-wide state, guarded by a mutex and seeded from system
 * entropy until seed() fixes it. That state holds a shared engine for range(), a queue of scripted
 * values that range() tries first, and a separate seed sequence for default-made generators, so
 * making a generator does not shift the engine's draws.
 */
#include "platform/core/random.h"

#include <deque>
#include <mutex>
#include <random>

namespace vd {
namespace {

std::uint64_t splitmix(std::uint64_t& x) {
    std::uint64_t z = (x += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}

std::uint64_t rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

std::uint64_t entropy() {
    std::random_device rd;
    return (std::uint64_t(rd()) << 32) ^ rd();
}

struct Process {
    std::mutex mutex;
    std::uint64_t seeds = entropy();  // splitmix state handing out generator seeds
    // Needs an explicit seed: the default constructor calls next_seed(), which would enter
    // process() again while its static is still being built.
    Generator engine{entropy()};
    std::deque<std::int32_t> scripted;
};

Process& process() {
    static Process p;
    return p;
}

}  // namespace

Generator::Generator() : Generator(Random::next_seed()) {}

Generator::Generator(std::uint64_t seed) {
    for (auto& s : s_) s = splitmix(seed);
}

std::uint64_t Generator::bits() {
    const std::uint64_t result = rotl(s_[1] * 5, 7) * 9;
    const std::uint64_t t = s_[1] << 17;
    s_[2] ^= s_[0];
    s_[3] ^= s_[1];
    s_[1] ^= s_[2];
    s_[0] ^= s_[3];
    s_[2] ^= t;
    s_[3] = rotl(s_[3], 45);
    return result;
}

std::int32_t Generator::next(std::int32_t n) {
    if (n <= 1) return 0;
    // Lemire's multiply-and-reject: unbiased, usually one multiplication.
    const std::uint64_t bound = std::uint64_t(n);
    std::uint64_t x = bits() >> 32;
    std::uint64_t m = x * bound;
    std::uint32_t low = std::uint32_t(m);
    if (low < bound) {
        // This is 2^32 mod bound, the count of surplus draws to reject. For n = 6 it is 4, so low
        // values 0 to 3 are drawn again.
        const std::uint32_t threshold = std::uint32_t(-std::uint32_t(bound)) % std::uint32_t(bound);
        while (low < threshold) {
            x = bits() >> 32;
            m = x * bound;
            low = std::uint32_t(m);
        }
    }
    return std::int32_t(m >> 32);
}

namespace Random {

void seed(std::uint64_t value) {
    auto& p = process();
    std::lock_guard lock(p.mutex);
    // Each splitmix call advances s, so the engine and the seed sequence start from different
    // values.
    std::uint64_t s = value;
    p.engine = Generator(splitmix(s));
    p.seeds = splitmix(s);
    p.scripted.clear();
}

void seed_randomly() { seed(entropy()); }

std::int32_t range(std::int32_t a, std::int32_t b) {
    if (b <= a) return a;
    auto& p = process();
    std::lock_guard lock(p.mutex);
    while (!p.scripted.empty()) {
        const std::int32_t v = p.scripted.front();
        p.scripted.pop_front();
        // Unfit values are used up too: after script({7, 2}), range(0, 5) drops 7 and returns 2.
        if (v >= a && v < b) return v;
    }
    return a + p.engine.next(b - a);
}

void script(std::initializer_list<std::int32_t> values) {
    auto& p = process();
    std::lock_guard lock(p.mutex);
    p.scripted.insert(p.scripted.end(), values.begin(), values.end());
}

std::uint64_t next_seed() {
    auto& p = process();
    std::lock_guard lock(p.mutex);
    return splitmix(p.seeds);
}

}  // namespace Random
}  // namespace vd
