#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "platform/ads/ads.h"
#include "platform/app/frame.h"
#include "platform/app/process.h"
#include "platform/core/clock.h"
#include "platform/core/task_queue.h"
#include "platform/scene/world.h"
#include "pump.h"

namespace vd::ads {
namespace {

using test::settle;
using Calls = std::vector<std::string>;

class AdsTest : public ::testing::Test {
protected:
    void SetUp() override {
        set_platform_registration({});
        set_game_registration({});
        start_process();
        reset();
        use("fill=1 delay=0 outcome=reward");
    }
    static void use(std::string_view words) {
        Parsed parsed = parse_settings(words, settings());
        ASSERT_TRUE(parsed) << parsed.error;
        configure(parsed.settings);
    }
    static Banner top() { return Banner::make(settings().banner_unit, kStandardBanner, Position::Top); }

    // Each hook records its event and whether it ran on the main thread.
    void attach_recorder() {
        auto note = [this](std::string event) {
            events.push_back(std::move(event));
            all_on_main = all_on_main && on_main_thread();
        };
        video().attach({.loaded = [note] { note("loaded"); },
                        .failed = [note](const std::string& message) { note("failed: " + message); },
                        .rewarded = [note](const Reward&) { note("rewarded"); },
                        .closed = [note] { note("closed"); }});
    }
    std::vector<std::string> events;
    bool all_on_main = true;
};

TEST_F(AdsTest, a_banner_keeps_its_place_and_visibility_from_make_to_destroy_and_each_call_reaches_the_network) {
    Banner b = top();
    EXPECT_TRUE(b.alive());
    EXPECT_TRUE(b.shown());
    EXPECT_FALSE(b.loaded());
    EXPECT_EQ(b.position(), Position::Top);
    EXPECT_EQ(b.size(), kStandardBanner);
    EXPECT_EQ(b.unit(), settings().banner_unit);

    b.load({});
    EXPECT_FALSE(b.loaded());  // the answer waits for the main thread's queue
    ASSERT_TRUE(settle());
    EXPECT_TRUE(b.loaded());
    b.hide();
    EXPECT_FALSE(b.shown());
    b.show();
    EXPECT_TRUE(b.shown());
    b.destroy();
    EXPECT_FALSE(b.alive());
    EXPECT_TRUE(banners().empty());

    // A destroyed or empty handle does nothing and reaches nothing.
    b.destroy();
    b.show();
    b.load({});
    Banner().hide();
    EXPECT_FALSE(b.shown());
    EXPECT_EQ(calls(), (Calls{"banner.make top", "banner.load", "banner.hide", "banner.show", "banner.destroy"}));
}

TEST_F(AdsTest, replacing_a_banner_destroys_the_old_one_so_only_one_stays_live) {
    Banner slot = top();
    slot.load({});
    std::vector<Banner> old;
    for (int i = 0; i < 3; ++i) {
        old.push_back(slot);
        replace(slot, top());  // the old one's answer is still on its way
        slot.load({});
    }
    replace(slot, slot);
    ASSERT_TRUE(settle());

    EXPECT_EQ(banners(), std::vector<Banner>{slot});
    EXPECT_TRUE(slot.loaded());
    for (const Banner& b : old) EXPECT_FALSE(b.alive());
    EXPECT_EQ(std::count(calls().begin(), calls().end(), "banner.destroy"), 3);
}

TEST_F(AdsTest, the_call_log_keeps_the_latest_calls_in_order_and_stops_growing) {
    Banner b = top();
    for (std::size_t i = 0; i < kCallLogSize; ++i) b.hide();
    ASSERT_EQ(calls().size(), kCallLogSize);
    EXPECT_EQ(calls().front(), "banner.hide");  // "banner.make top" gave way
    const std::size_t capacity = calls().capacity();
    for (std::size_t i = 0; i < 2 * kCallLogSize; ++i) b.hide();
    b.show();
    b.destroy();
    EXPECT_EQ(calls().size(), kCallLogSize);
    EXPECT_EQ(calls().capacity(), capacity);
    EXPECT_EQ(calls()[kCallLogSize - 3], "banner.hide");
    EXPECT_EQ(calls()[kCallLogSize - 2], "banner.show");
    EXPECT_EQ(calls().back(), "banner.destroy");
}

TEST_F(AdsTest, banners_and_interstitials_load_only_when_the_network_fills_and_a_shown_interstitial_is_used_up) {
    for (bool fill : {true, false}) {
        SCOPED_TRACE(fill ? "fill" : "no fill");
        use(fill ? "fill=1" : "fill=0");
        Banner banner = Banner::make(settings().banner_unit, kStandardBanner, Position::Bottom);
        Interstitial ad = Interstitial::make(settings().interstitial_unit);
        banner.load({});
        ad.load({});
        ASSERT_TRUE(settle());
        EXPECT_EQ(banner.loaded(), fill);
        EXPECT_EQ(ad.loaded(), fill);

        ad.show();
        EXPECT_EQ(ad.shown(), fill);
        EXPECT_FALSE(ad.loaded());
        banner.destroy();
        ad.destroy();
    }
    EXPECT_TRUE(interstitials().empty());
}

TEST_F(AdsTest, a_shown_interstitial_stays_on_screen_until_its_close_and_a_second_close_does_nothing) {
    Interstitial ad = Interstitial::make("unit-i");
    EXPECT_EQ(ad.unit(), "unit-i");
    ad.load({});
    ASSERT_TRUE(settle());
    EXPECT_FALSE(ad.on_screen());
    ad.close();  // not on screen yet
    ad.show();
    EXPECT_TRUE(ad.on_screen());
    ad.close();
    ad.close();
    EXPECT_FALSE(ad.on_screen());
    EXPECT_TRUE(ad.shown());
    EXPECT_EQ(calls(), (Calls{"interstitial.make", "interstitial.load", "interstitial.show", "interstitial.close"}));
}

TEST_F(AdsTest, closing_a_playing_video_gives_closed_and_never_its_reward_even_when_the_network_answers_late) {
    attach_recorder();
    video().load({}, settings().video_unit);
    ASSERT_TRUE(settle());
    video().close();  // Ready, not playing: nothing
    use("delay=0.05");
    video().show();
    EXPECT_DOUBLE_EQ(video().remaining(), 0.05);
    run_frame();
    EXPECT_NEAR(video().remaining(), 0.05 - 1.0 / 60, 1e-6) << "seconds of the game's clock";

    video().close();
    EXPECT_EQ(video().state(), VideoState::Idle);
    EXPECT_EQ(video().remaining(), 0);
    EXPECT_EQ(events, Calls{"loaded"}) << "a hook ran before a frame handed it over";
    EXPECT_EQ(pending(), 1u);  // the closed event; the play's own end is no longer awaited
    video().close();           // Idle: nothing
    run_frame();
    EXPECT_EQ(events, (Calls{"loaded", "closed"}));
    EXPECT_EQ(pending(), 0u);

    // The network's end of the play still comes, at its time, and is dropped.
    std::vector<std::uint64_t> handed;
    observe_handovers([&](std::uint64_t answer) { handed.push_back(answer); });
    for (int i = 0; i < 5; ++i) run_frame();
    EXPECT_EQ(handed.size(), 1u);
    EXPECT_EQ(events, (Calls{"loaded", "closed"}));
    EXPECT_TRUE(all_on_main);
    EXPECT_EQ(std::count(calls().begin(), calls().end(), "video.close"), 1);
}

TEST_F(AdsTest, each_video_outcome_gives_its_sequence_of_events_on_the_main_thread) {
    const struct {
        const char* settings;
        std::vector<std::string> events;
    } cases[] = {
        {"outcome=reward", {"loaded", "rewarded", "closed"}},
        {"outcome=both", {"loaded", "rewarded", "closed"}},
        {"outcome=close", {"loaded", "closed"}},
        {"outcome=nofill", {"failed: no fill"}},
        {"fill=0 outcome=reward", {"failed: no fill"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.settings);
        use("fill=1");
        use(c.settings);
        events.clear();
        attach_recorder();

        video().load({}, settings().video_unit);
        EXPECT_EQ(video().state(), VideoState::Loading);
        ASSERT_TRUE(settle());
        video().show();  // does nothing after a failed load
        ASSERT_TRUE(settle());

        EXPECT_EQ(events, c.events);
        EXPECT_TRUE(all_on_main);
        EXPECT_EQ(video().state(), VideoState::Idle);
        EXPECT_EQ(video().message(), c.events.size() == 1 ? "no fill" : "");
    }
}

TEST_F(AdsTest, answers_come_at_the_frame_whose_game_time_reaches_them_in_the_order_asked_however_slow_the_machine) {
    // (frame, what) as each answer reaches the game; frame 30 is half a second of game time.
    using Arrivals = std::vector<std::pair<std::int64_t, std::string>>;
    auto play = [this](bool slow) {
        SetUp();
        Arrivals got;
        auto note = [&got](std::string what) { got.emplace_back(world().frame(), std::move(what)); };
        VideoHooks hooks;
        hooks.loaded = [&] { note("video"); };
        video().attach(hooks);
        use("delay=0.51");
        initialize([&] { note("initialized"); });  // due at 0.51 s: frame 31
        use("delay=0.505");
        Banner b = top();
        b.load({});  // due earlier, at 0.505 s, but asked later: also frame 31, after it
        use("delay=0.1");
        video().load({}, settings().video_unit);  // 6 frames
        for (int i = 0; i < 40; ++i) {
            run_frame();
            // A banner has no hook: its answer is seen once the frame that handed it over ran.
            if (b.loaded() && (got.empty() || got.back().second != "banner")) got.emplace_back(world().frame() - 1, "banner");
            // A machine too slow to keep up: the answers still come by the game's time.
            if (slow) std::this_thread::sleep_for(std::chrono::milliseconds(3));
        }
        EXPECT_EQ(pending(), 0u);
        return got;
    };
    const Arrivals expected{{6, "video"}, {31, "initialized"}, {31, "banner"}};
    EXPECT_EQ(play(false), expected);
    EXPECT_EQ(play(true), expected);
}

TEST_F(AdsTest, an_answer_asked_for_in_a_hook_comes_with_a_later_frame_and_a_clock_moved_forward_brings_it_due) {
    use("delay=0");
    std::vector<std::int64_t> frames;
    VideoHooks hooks;
    hooks.loaded = [&] {
        frames.push_back(world().frame());
        if (frames.size() < 3) video().load({}, settings().video_unit);
    };
    video().attach(hooks);
    video().load({}, settings().video_unit);
    for (int i = 0; i < 5; ++i) run_frame();
    EXPECT_EQ(frames, (std::vector<std::int64_t>{0, 1, 2}));

    use("delay=600");
    Banner b = top();
    b.load({});
    run_frame();
    EXPECT_FALSE(b.loaded());
    virtual_clock()->set_seconds(1000);  // back in time: the answer keeps its ten minutes to come
    run_frame();
    EXPECT_EQ(pending(), 1u);
    virtual_clock()->add_seconds(600);
    run_frame();
    EXPECT_TRUE(b.loaded());
}

TEST_F(AdsTest, a_new_process_drops_the_old_ads_and_their_late_answers) {
    use("delay=0.05");
    Banner b = top();
    b.load({});
    video().load({}, settings().video_unit);

    reset();
    attach_recorder();
    for (int i = 0; i < 10; ++i) run_frame();

    EXPECT_TRUE(events.empty());
    EXPECT_FALSE(b.alive());
    EXPECT_TRUE(banners().empty());
    EXPECT_EQ(video().state(), VideoState::Idle);
    EXPECT_EQ(pending(), 0u);
    EXPECT_TRUE(calls().empty());
    EXPECT_NE(top(), b);  // a kept handle never names a new banner
}

TEST_F(AdsTest, with_the_system_clock_answers_come_in_real_time_and_stopping_while_one_waits_is_safe) {
    ProcessOptions windowed;
    windowed.real_clock = true;
    start_process(windowed);
    reset();
    use("fill=1 delay=0.02");
    Banner b = top();
    b.load({});
    // Real time must pass: up to ten seconds of it, so a loaded machine never fails.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!b.loaded() && std::chrono::steady_clock::now() < deadline) {
        run_frame();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(b.loaded());

    // The network's thread waits out a long answer; a new process stops it mid-wait (the
    // address sanitizer sees any touch of the job it waited on).
    for (int round = 0; round < 3; ++round) {
        use("delay=30");
        top().load({});
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        reset();
        EXPECT_EQ(pending(), 0u);
    }
}

}  // namespace
}  // namespace vd::ads
