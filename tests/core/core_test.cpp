/*
 * Checks the basic services the rest of the platform runs on: tick conversion, the virtual and
 * system clocks, seeded random numbers, the queue that hands work to the main thread, and the log.
 * Each test builds its own clock, queue or capture, but the random engine and the log's frame
 * number and sinks are shared by the whole program. Tests that draw therefore seed first, and the
 * log test removes its sink again. Time is driven by hand through frame() or a fake system time,
 * so no result depends on how fast the tests run.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <thread>

#include "platform/core/clock.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/core/task_queue.h"

namespace vd {
namespace {

TEST(Timestamp, truncates_toward_zero_on_both_sides_of_the_epoch) {
    // Division cuts toward zero, so -15'000'000 ticks, or -1.5 s, give -1 and not the -2 that
    // rounding down would. Second 0 therefore covers almost a second on each side of the epoch.
    struct Case {
        std::int64_t ticks;
        std::int64_t seconds;
    } cases[] = {
        {0, 0},
        {9'000'000, 0},                       // 0.9 s
        {10'000'000, 1},
        {1'700'000'000 * kTicksPerSecond + 9'000'000, 1'700'000'000},  // 0.9 s after a whole second
        {-5'000'000, 0},                      // half a second before 1970
        {-15'000'000, -1},
        {-10'000'000, -1},
    };
    for (const auto& c : cases) EXPECT_EQ(unix_seconds_from_ticks(c.ticks), c.seconds) << c.ticks;
}

TEST(VirtualClock, advances_a_sixtieth_per_frame_and_moves_on_request) {
    VirtualClock clock(1000);
    EXPECT_EQ(clock.unix_seconds(), 1000);
    for (int i = 0; i < 59; ++i) clock.frame();
    EXPECT_EQ(clock.unix_seconds(), 1000);  // 59/60 s: still the same second
    clock.frame();
    EXPECT_EQ(clock.unix_seconds(), 1001);

    clock.add_seconds(15);
    EXPECT_EQ(clock.unix_seconds(), 1016);
    clock.set_seconds(2000.5);
    EXPECT_EQ(clock.unix_seconds(), 2000);
    // The argument is in milliseconds: 2000.5 s plus 2000 ms is 2002.5 s, read as 2002.
    clock.block(2000);  // blocking the main thread moves virtual time instead of sleeping
    EXPECT_EQ(clock.unix_seconds(), 2002);
    clock.set_seconds(-0.5);
    EXPECT_EQ(clock.unix_seconds(), 0);
}

TEST(VirtualClock, moves_that_would_leave_the_years_1_to_9999_are_refused_and_leave_it_where_it_was) {
    VirtualClock clock(1000);
    // The cases share one clock and their order matters. The last one adds the whole range to a
    // clock that the case before left at kEarliest, which lands exactly on kLatest.
    struct Case {
        bool add;  // clock +S, or clock =T
        double value;
        bool taken;
    } cases[] = {
        {true, 1e300, false},
        {true, -1e300, false},
        {true, std::nan(""), false},
        {true, std::numeric_limits<double>::infinity(), false},
        {false, 99'999'999'999'999, false},
        {false, double(VirtualClock::kLatest) + 1, false},
        {false, double(VirtualClock::kEarliest) - 1, false},
        {false, std::nan(""), false},
        {false, double(VirtualClock::kLatest), true},
        {false, double(VirtualClock::kEarliest), true},
        {true, double(VirtualClock::kLatest - VirtualClock::kEarliest), true},
    };
    for (const Case& k : cases) {
        // Ticks are compared rather than seconds, so even a shift of a fraction of a second by a
        // refused move would show.
        const std::int64_t before = clock.ticks();
        EXPECT_EQ(k.add ? clock.add_seconds(k.value) : clock.set_seconds(k.value), k.taken) << k.add << " " << k.value;
        if (!k.taken) {
            EXPECT_EQ(clock.ticks(), before) << k.value;
        }
    }
    EXPECT_EQ(clock.unix_seconds(), VirtualClock::kLatest);
    // A start out of range is held to the nearer end rather than overflowing the tick count.
    EXPECT_EQ(VirtualClock(99'999'999'999'999).unix_seconds(), VirtualClock::kLatest);
    EXPECT_EQ(VirtualClock(std::numeric_limits<std::int64_t>::min()).unix_seconds(), VirtualClock::kEarliest);
}

TEST(SystemClock, a_system_time_set_back_holds_the_clock_until_it_catches_up) {
    std::int64_t system = 100 * kTicksPerSecond;
    // The lambda reads `system` by reference, so each assignment below is the system time the
    // clock sees next.
    SystemClock clock([&] { return system; });
    EXPECT_EQ(clock.unix_seconds(), 100);
    system = 40 * kTicksPerSecond;  // set back by a minute
    EXPECT_EQ(clock.unix_seconds(), 100);
    system = 101 * kTicksPerSecond;
    EXPECT_EQ(clock.unix_seconds(), 101);
}

TEST(Random, a_seed_repeats_engine_draws_and_default_seeded_generators) {
    // Draws from the shared engine and from a Generator made without a seed, so both have to
    // follow Random::seed for the lists to match.
    auto draw = [] {
        std::vector<int> out;
        for (int i = 0; i < 20; ++i) out.push_back(Random::range(1, 25));
        Generator g;
        for (int i = 0; i < 20; ++i) out.push_back(g.next(1000));
        return out;
    };
    Random::seed(42);
    const auto first = draw();
    Random::seed(42);
    EXPECT_EQ(draw(), first);
    Random::seed(43);
    EXPECT_NE(draw(), first);
}

TEST(Random, draws_stay_in_their_ranges_and_cover_them) {
    Random::seed(7);
    std::vector<int> seen(5, 0);
    for (int i = 0; i < 5000; ++i) {
        const int v = Random::range(0, 5);
        // These are ASSERTs because v is used as an index into `seen` two lines on.
        ASSERT_GE(v, 0);
        ASSERT_LT(v, 5);
        ++seen[v];
    }
    for (int count : seen) EXPECT_GT(count, 800);  // about 1000 each
    // An empty range gives its lower bound.
    EXPECT_EQ(Random::range(3, 3), 3);

    Generator g(1);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(g.next(1), 0);
}

TEST(TaskQueue, runs_posted_work_on_the_draining_thread_once) {
    TaskQueue queue;
    std::atomic<int> ran{0};
    std::thread::id ran_on;
    std::thread worker([&] {
        for (int i = 0; i < 100; ++i) queue.post([&] {
            ++ran;
            ran_on = std::this_thread::get_id();
        });
    });
    // Joining first means all 100 posts are in the queue before it is drained, so the counts are
    // exact, and that `ran_on` is written by this thread alone.
    worker.join();
    EXPECT_EQ(ran, 0);  // nothing runs until the frame drains the queue
    EXPECT_EQ(queue.drain(), 100u);
    EXPECT_EQ(ran, 100);
    EXPECT_EQ(ran_on, std::this_thread::get_id());
    EXPECT_EQ(queue.drain(), 0u);
}

TEST(TaskQueue, work_posted_while_draining_waits_for_the_next_frame) {
    TaskQueue queue;
    int second = 0;
    // The outer task posts the inner one while drain() is running. Were it run in the same drain,
    // a task that posts itself again would keep the frame from ending.
    queue.post([&] { queue.post([&] { ++second; }); });
    queue.drain();
    EXPECT_EQ(second, 0);
    queue.drain();
    EXPECT_EQ(second, 1);
}

TEST(Log, capture_sees_lines_and_stdout_has_the_frame_in_front) {
    LogCapture capture;
    std::string printed;
    const int id = add_log_sink([&](std::int64_t frame, std::string_view line) {
        printed = fmt::format("[frame {}] {}", frame, line);
    });
    set_log_frame(12);
    log("Teleported to ({:.1f}, {:.1f}, {:.1f})", 390.0, 1.0, 620.0);
    // Removed before `printed` goes out of scope, since the sink holds a reference to it.
    remove_log_sink(id);
    EXPECT_TRUE(capture.contains("Teleported to (390.0, 1.0, 620.0)"));
    EXPECT_EQ(printed, "[frame 12] Teleported to (390.0, 1.0, 620.0)");
}

}  // namespace
}  // namespace vd
