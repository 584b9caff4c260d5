#include <gtest/gtest.h>

#include <algorithm>

#include "platform/ads/ads.h"
#include "platform/app/process.h"
#include "pump.h"

namespace vd::ads {
namespace {

using test::settle;
using test::wait_until;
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
    EXPECT_GT(video().remaining(), 0);
    EXPECT_LE(video().remaining(), 0.05);

    video().close();
    EXPECT_EQ(video().state(), VideoState::Idle);
    EXPECT_EQ(video().remaining(), 0);
    EXPECT_EQ(events, Calls{"loaded"}) << "a hook ran outside the main queue";
    EXPECT_EQ(pending(), 1u);  // the closed event; the play's own end is no longer awaited
    video().close();           // Idle: nothing
    main_tasks().drain();
    EXPECT_EQ(events, (Calls{"loaded", "closed"}));
    EXPECT_EQ(pending(), 0u);

    // The network's end of the play still comes through the queue, and is dropped there.
    ASSERT_TRUE(wait_until([] { return main_tasks().size() == 1; }));
    main_tasks().drain();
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

TEST_F(AdsTest, network_answers_wait_in_the_main_queue_until_the_frame_drains_it) {
    use("delay=0.05");
    attach_recorder();
    bool initialized = false;
    initialize([&] { initialized = on_main_thread(); });
    video().show();  // nothing loaded yet
    EXPECT_EQ(video().state(), VideoState::Idle);
    video().load({}, settings().video_unit);

    ASSERT_TRUE(wait_until([] { return main_tasks().size() == 2; }));
    EXPECT_FALSE(initialized);
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(video().state(), VideoState::Loading);

    main_tasks().drain();
    EXPECT_TRUE(initialized);
    EXPECT_EQ(events, Calls{"loaded"});
    video().show();
    video().load({}, settings().video_unit);  // ignored while it plays
    EXPECT_EQ(video().state(), VideoState::Playing);
    ASSERT_TRUE(settle());
    EXPECT_EQ(events, (Calls{"loaded", "rewarded", "closed"}));
    EXPECT_TRUE(all_on_main);
    EXPECT_EQ(calls(), (Calls{"initialize", "video.show", "video.load", "video.show", "video.load"}));
}

TEST_F(AdsTest, a_new_process_drops_the_old_ads_and_their_late_answers) {
    Banner b = top();
    b.load({});
    video().load({}, settings().video_unit);
    ASSERT_TRUE(wait_until([] { return main_tasks().size() == 2; }));

    reset();
    attach_recorder();
    main_tasks().drain();

    EXPECT_TRUE(events.empty());
    EXPECT_FALSE(b.alive());
    EXPECT_TRUE(banners().empty());
    EXPECT_EQ(video().state(), VideoState::Idle);
    EXPECT_EQ(pending(), 0u);
    EXPECT_TRUE(calls().empty());
    EXPECT_NE(top(), b);  // a kept handle never names a new banner
}

}  // namespace
}  // namespace vd::ads
