#include "platform/core/clock.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

namespace vd {

std::int64_t unix_seconds_from_ticks(std::int64_t ticks) {
    // Seconds as a double, then truncated: the same result as whole-tick arithmetic for every
    // date the game can meet, and the way the timestamp is defined.
    return std::int64_t(std::trunc(double(ticks) / double(kTicksPerSecond)));
}

std::int64_t SystemClock::ticks() const {
    using namespace std::chrono;
    const std::int64_t now =
        source_ ? source_()
                : duration_cast<duration<std::int64_t, std::ratio<1, kTicksPerSecond>>>(system_clock::now().time_since_epoch())
                      .count();
    latest_ = std::max(latest_, now);
    return latest_;
}

void SystemClock::block(std::int64_t milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

VirtualClock::VirtualClock(std::int64_t start_unix_seconds)
    : start_(std::clamp(start_unix_seconds, kEarliest, kLatest) * kTicksPerSecond) {}

std::int64_t VirtualClock::ticks() const { return start_ + offset_ + frames_ * kTicksPerSecond / 60; }

bool VirtualClock::set_seconds(double unix_seconds) {
    // Checked as a double first: the tick count of an instant out of range may not fit 64 bits.
    if (!(unix_seconds >= double(kEarliest) && unix_seconds <= double(kLatest))) return false;
    offset_ = std::int64_t(std::llround(unix_seconds * double(kTicksPerSecond))) - start_ -
              frames_ * kTicksPerSecond / 60;
    return true;
}

bool VirtualClock::add_seconds(double seconds) {
    const double to = seconds + double(ticks()) / double(kTicksPerSecond);
    if (!(to >= double(kEarliest) && to <= double(kLatest))) return false;
    offset_ += std::int64_t(std::llround(seconds * double(kTicksPerSecond)));
    return true;
}

namespace {
std::unique_ptr<Clock>& current() {
    static std::unique_ptr<Clock> clock = std::make_unique<VirtualClock>();
    return clock;
}
}  // namespace

Clock& clock() { return *current(); }
void set_clock(std::unique_ptr<Clock> clock) { current() = std::move(clock); }
VirtualClock* virtual_clock() { return dynamic_cast<VirtualClock*>(current().get()); }

}  // namespace vd
