#pragma once
// The one clock every timer of the game reads.
//
// Time is kept as 100-nanosecond ticks since 1970-01-01 00:00:00 UTC (negative before). The
// Unix-seconds timestamp is that count in seconds, truncated toward zero: 0.9 s after a whole
// second still reads as that second, and -0.5 s reads as 0.
//
//   SystemClock   windowed play: the real UTC time; block() sleeps
//   VirtualClock  headless runs and tests: starts at a chosen instant, +1/60 s per frame,
//                 movable by tests and the console; block() moves time instead of sleeping
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>

namespace vd {

constexpr std::int64_t kTicksPerSecond = 10'000'000;

// Whole seconds in a signed tick count, truncated toward zero.
std::int64_t unix_seconds_from_ticks(std::int64_t ticks);

class Clock {
public:
    virtual ~Clock() = default;
    virtual std::int64_t ticks() const = 0;       // 100 ns ticks since the Unix epoch
    virtual void frame() {}                      // one frame of 1/60 s has passed
    virtual void block(std::int64_t milliseconds) = 0;  // hold the main thread
    // Frames alone decide the game, so that the run replays frame for frame: background work
    // (the navigation bake) is waited for, not taken as it comes in. The virtual clock, and a
    // recorded or replayed one (platform/app/journal.h); not the bare system clock.
    virtual bool replayable() const { return false; }
    std::int64_t unix_seconds() const { return unix_seconds_from_ticks(ticks()); }
    double seconds() const { return double(ticks()) / double(kTicksPerSecond); }
};

// Never runs backwards: if the system's time is set back (a clock correction, a time zone
// bug), it holds at the latest time it gave until the system's catches up, so every timer
// still sees time only move forward.
class SystemClock final : public Clock {
public:
    // `source` gives the system's time in ticks (tests hand in one that jumps back).
    explicit SystemClock(std::function<std::int64_t()> source = {}) : source_(std::move(source)) {}
    std::int64_t ticks() const override;
    void block(std::int64_t milliseconds) override;

private:
    std::function<std::int64_t()> source_;
    mutable std::int64_t latest_ = std::numeric_limits<std::int64_t>::min();
};

class VirtualClock final : public Clock {
public:
    // The instants it can be set to, Unix seconds: the years 1 to 9999. Far inside the tick
    // count's range, so that frames and moves can never overflow it.
    static constexpr std::int64_t kEarliest = -62'135'596'800;  // 0001-01-01 00:00:00 UTC
    static constexpr std::int64_t kLatest = 253'402'300'799;    // 9999-12-31 23:59:59 UTC

    // A start outside [kEarliest, kLatest] is held to the nearer end.
    explicit VirtualClock(std::int64_t start_unix_seconds = 1'700'000'000);
    std::int64_t ticks() const override;
    void frame() override { ++frames_; }
    void block(std::int64_t milliseconds) override { offset_ += milliseconds * 10'000; }
    bool replayable() const override { return true; }

    // `clock =T`, `clock +S`: false, and the clock unmoved, when the time it would show is not
    // a finite instant in [kEarliest, kLatest].
    bool set_seconds(double unix_seconds);
    bool add_seconds(double seconds);
    std::int64_t frames() const { return frames_; }

private:
    std::int64_t start_ = 0;   // ticks
    std::int64_t offset_ = 0;  // ticks moved by tests, the console and block()
    std::int64_t frames_ = 0;
};

// The process's clock. A fresh process starts on a virtual clock; the app picks the real one
// for windowed play.
Clock& clock();
void set_clock(std::unique_ptr<Clock> clock);
// The clock as a VirtualClock, or null when the real one runs.
VirtualClock* virtual_clock();

}  // namespace vd
