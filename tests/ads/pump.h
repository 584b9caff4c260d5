#pragma once
// Running frames until the ad network has answered. Headless the network keeps the game's
// clock, so these loops are bounded in frames, not in real time.
#include "platform/ads/ads.h"
#include "platform/app/frame.h"

namespace vd::test {

// Calls `done` (which runs frames) until it holds, `tries` times at most.
template <class Done>
bool wait_until(Done done, int tries = 10'000) {
    for (int i = 0; i < tries; ++i)
        if (done()) return true;
    return false;
}

// Runs frames until every ad answer has arrived: a minute of game time at most.
inline bool settle() {
    for (int i = 0; i < 3600 && ads::pending() > 0; ++i) run_frame();
    return ads::pending() == 0;
}

}  // namespace vd::test
