#pragma once
// Waiting for answers from other threads, with a generous timeout so a slow machine never fails.
#include <chrono>
#include <thread>

#include "platform/ads/ads.h"
#include "platform/core/task_queue.h"

namespace vd::test {

template <class Done>
bool wait_until(Done done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Drains the main thread's queue, as frames would, until every ad answer has arrived.
inline bool settle() {
    return wait_until([] {
        main_tasks().drain();
        return ads::pending() == 0;
    });
}

}  // namespace vd::test
