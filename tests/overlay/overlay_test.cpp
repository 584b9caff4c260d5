// The ads and toasts overlay in the running game: what it shows, what it lets through, and the
// close buttons that end a full-screen ad.
#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "../ads/pump.h"
#include "app/game.h"
#include "platform/ads/ads.h"
#include "platform/android/android.h"
#include "platform/app/frame.h"
#include "platform/app/process.h"
#include "platform/audio/system.h"
#include "platform/core/log.h"
#include "platform/overlay/overlay.h"
#include "platform/scene/world.h"
#include "platform/ui/controls.h"
#include "platform/ui/graphics.h"
#include "platform/ui/layout.h"
#include "platform/ui/touch.h"
#include "player/new_behaviour_script.h"
#include "screens/game_over.h"
#include "screens/start_menu.h"

namespace vd::overlay {
namespace {

using namespace std::chrono_literals;

// Runs the game with simulated ads and toasts and checks the elements the overlay puts on the
// canvas. A test changes the ad or toast state, lets the overlay catch up through a direct sync or
// a whole frame, then looks elements up by name among those drawn and taps at their boxes. Taps go
// through the same UI code as the game's own buttons, so the receiver shows whether the overlay
// blocked the tap or let it pass. Sync takes the time as an argument, which lets the toast test
// move past its expiry without waiting.
struct Shown {
    Object element;
    ui::Box box;
};

class OverlayTest : public ::testing::Test {
protected:
    void SetUp() override {
        audio::configure({audio::Output::Silent, ""});
        game::install();
        ProcessOptions options;
        options.seed = 1;
        start_process(options);
        // With no delay, ad answers come without a timed wait; a test that needs a long play
        // raises the value later.
        use("delay=0");
        system()->show = Show::Always;  // as if a window drew it
    }

    static void use(const char* words) {
        ads::Parsed parsed = ads::parse_settings(words, ads::settings());
        // An ASSERT macro returns from the function it stands in, so this helper has to be void,
        // and a failure here ends the helper but not the calling test.
        ASSERT_TRUE(parsed) << parsed.error;
        ads::configure(parsed.settings);
    }
    static void open(const char* scene) {
        ASSERT_TRUE(world().load_now(scene));
        world().run_starts();
    }
    static void frames(int n) {
        for (int i = 0; i < n; ++i) run_frame();
    }
    static void sync() { system()->sync(Clock::now()); }

    static bool in_overlay(Object element) {
        const Object canvas = system()->canvas();
        // Climbs from the element to its root. The loop ends at a null object before comparing it,
        // so without an overlay canvas the answer is false.
        for (Object o = element; o; o = o.parent())
            if (o == canvas) return true;
        return false;
    }
    // The overlay's elements drawn now, back to front.
    static std::vector<Shown> overlay_shown() {
        std::vector<Shown> out;
        ui::for_each_shown([&](Object element, const ui::Box& box) {
            if (in_overlay(element)) out.push_back({element, box});
        });
        return out;
    }
    // Finds the first drawn element of that name, counting from the back, or nothing when none is
    // drawn. Names are compared within the overlay only, so a game object of the same name cannot
    // match.
    static std::optional<Shown> shown(const std::string& name) {
        for (const Shown& s : overlay_shown())
            if (s.element.name() == name) return s;
        return std::nullopt;
    }
    static std::string label(const Shown& s, const char* child = "Label") {
        const auto* text = s.element.child(child).get<ui::Text>();
        return text ? text->text : "";
    }

    // The game's own button covering `box` on a canvas of the game; counts its clicks.
    Object game_button(ui::Box box) {
        Object canvas = world().create("Canvas");
        canvas.add<ui::Canvas>();
        Object button = world().create("Buy", canvas);
        auto* rect = button.add<ui::Rect>();
        // With both anchors at the canvas corner, position and size are plain canvas units and do
        // not stretch with the parent.
        rect->anchor_min = rect->anchor_max = Vec2(0);
        rect->position = box.center();
        rect->size = box.size();
        button.add<ui::Button>()->add_click([this] { ++clicks; });
        button.add<ui::Image>();
        return button;
    }
    int clicks = 0;
};

TEST_F(OverlayTest, a_shown_banner_is_a_strip_at_its_edge_that_swallows_taps_and_a_hidden_one_leaves_nothing) {
    ads::Banner top = ads::Banner::make("unit-top", ads::kStandardBanner, ads::Position::Top);
    sync();
    EXPECT_FALSE(system()->canvas()) << "made before an ad loaded";
    top.load({});
    // The load is answered asynchronously, so the answer has to arrive before the overlay is
    // synced.
    ASSERT_TRUE(test::settle());
    sync();
    game_button({{0, 0}, {1920, 1080}});  // a root made after the overlay's, as by a scene load

    auto strip = shown("Banner");
    ASSERT_TRUE(strip);
    EXPECT_EQ(strip->box, (ui::Box{{640, 980}, {1280, 1080}}));  // 320 × 50 at twice the scale
    EXPECT_EQ(label(*strip), "Ad - unit-top");
    // The point is (960, 1030), which the game's full-screen button also covers. The strip
    // receives the tap but has no click to run, so it is reported as unhandled and the game's
    // count stays at 0.
    const ui::TapResult tapped = ui::tap(strip->box.center());
    EXPECT_EQ(tapped.receiver, strip->element);
    EXPECT_FALSE(tapped.handled);
    EXPECT_EQ(clicks, 0);

    ads::Banner bottom = ads::Banner::make("unit-bottom", ads::kStandardBanner, ads::Position::Bottom);
    bottom.load({});
    ASSERT_TRUE(test::settle());
    // Both banners use the element name "Banner", so the top one is hidden first to make the
    // lookup below find the bottom one.
    top.hide();
    sync();
    strip = shown("Banner");
    ASSERT_TRUE(strip);
    EXPECT_EQ(strip->box, (ui::Box{{640, 0}, {1280, 100}}));
    EXPECT_EQ(label(*strip), "Ad - unit-bottom");

    bottom.destroy();
    sync();
    EXPECT_TRUE(overlay_shown().empty());
    // This is the spot the top strip covered earlier; the tap now reaches the game's button.
    EXPECT_TRUE(ui::tap({960, 1030}).handled) << "a tap swallowed with nothing shown";
    EXPECT_EQ(clicks, 1);
}

TEST_F(OverlayTest, the_game_over_interstitial_covers_the_screen_until_its_close_button_closes_it) {
    open("gameover");
    auto* screen = world().find("Screen").get<game::GameOver>();
    // Frames are run inside the condition because the screen only gets to its show state as the
    // game advances.
    ASSERT_TRUE(test::wait_until([&] {
        frames(1);
        return screen->show;
    }));
    const auto ad = shown("Interstitial");
    ASSERT_TRUE(ad);
    EXPECT_EQ(ad->box, (ui::Box{{0, 0}, {1920, 1080}}));
    ASSERT_TRUE(shown("Title"));
    EXPECT_EQ(shown("Title")->element.get<ui::Text>()->text, "Advertisement");
    const Object menu = world().find("Canvas/Main Menu");
    // The tap is aimed at the middle of the game's menu button, yet the ad's full-screen element
    // has to be the receiver, and the scene must not change.
    EXPECT_EQ(ui::tap(*ui::center_of(menu)).receiver, ad->element) << "the game's button reached through the ad";
    EXPECT_EQ(world().scene_name(), "gameover");

    const auto close = shown("Close");
    ASSERT_TRUE(close);
    EXPECT_GT(close->box.min.x, 1600);  // top right
    EXPECT_GT(close->box.min.y, 800);
    EXPECT_TRUE(ui::tap(close->box.center()).handled);
    EXPECT_FALSE(screen->interstitial.on_screen());
    // Closing ends the display but does not erase the fact that the ad was shown.
    EXPECT_TRUE(screen->interstitial.shown());
    frames(1);
    EXPECT_FALSE(shown("Interstitial"));
    EXPECT_TRUE(ui::tap(*ui::center_of(menu)).handled);
    // The tap asks for the scene change, and a frame has to run before the new scene is the
    // current one.
    frames(1);
    EXPECT_EQ(world().scene_name(), "main");
}

TEST_F(OverlayTest, a_playing_video_counts_down_and_its_close_button_ends_it_with_closed_and_no_reward) {
    open("SampleScene");
    frames(2);
    LogCapture log;
    game::NewBehaviourScript::current()->Reward();
    use("delay=30");  // the load's answer is on its way at once; the play it starts is long
    ASSERT_TRUE(test::wait_until([] {
        frames(1);
        return ads::video().state() == ads::VideoState::Playing;
    }));

    const auto video = shown("Video");
    ASSERT_TRUE(video);
    EXPECT_EQ(video->box, (ui::Box{{0, 0}, {1920, 1080}}));
    int seconds = -1;
    // The label is parsed rather than compared, since the remaining seconds depend on how long the
    // wait took. Starting seconds at -1 keeps a failed parse out of the accepted range of 1 to 30.
    ASSERT_EQ(std::sscanf(label(*video, "Line").c_str(), "Reward in %d s", &seconds), 1) << label(*video, "Line");
    EXPECT_GE(seconds, 1);
    EXPECT_LE(seconds, 30);

    const auto close = shown("Close");
    ASSERT_TRUE(close);
    EXPECT_TRUE(ui::tap(close->box.center()).handled);
    frames(1);
    EXPECT_EQ(ads::video().state(), ads::VideoState::Idle);
    EXPECT_TRUE(log.contains("HandleRewardBasedVideoClosed event received"));
    EXPECT_FALSE(log.contains("Reward!"));
    EXPECT_TRUE(test::settle()) << "the closed play still waits for its answer";
    // Closing early has to leave the game as it was before the offer: no reward panel, and a
    // reward button that can be pressed again.
    EXPECT_FALSE(world().find("Canvas/RewardPanel").active_self());
    EXPECT_TRUE(world().find("Canvas/RewardButton").get<ui::Button>()->interactable);
    EXPECT_FALSE(shown("Video"));
}

TEST_F(OverlayTest, a_toast_shows_near_the_bottom_for_two_seconds_and_lets_taps_through) {
    open("main");
    ASSERT_TRUE(ui::tap(*ui::center_of(world().find("Canvas/About"))).handled);
    // The toast is posted to the Android UI queue, so the queue is flushed before the list of
    // toasts is read.
    ASSERT_TRUE(android::flush_ui());
    ASSERT_EQ(android::toasts().size(), 1u);
    const android::Toast toast = android::toasts()[0];

    // Times are counted from the toast's own start: 1900 ms falls inside its two seconds and 2100
    // ms below falls outside.
    system()->sync(toast.shown_at + 1900ms);
    const auto box = shown("Toast");
    ASSERT_TRUE(box);
    EXPECT_EQ(label(*box), game::StartMenu::kCredits);
    EXPECT_FLOAT_EQ(box->box.center().x, 960);
    EXPECT_LT(box->box.max.y, 400);
    // Whatever lies beneath may receive the tap, or nothing at all; it just must not be part of
    // the overlay.
    EXPECT_FALSE(in_overlay(ui::tap(box->box.center()).receiver));

    system()->sync(toast.shown_at + 2100ms);
    EXPECT_FALSE(shown("Toast"));
}

TEST_F(OverlayTest, nothing_to_show_or_no_one_to_see_it_leaves_no_overlay_element_live) {
    // No ad request is filled with this setting, so the scene's loads settle without anything to
    // show.
    use("fill=0");
    open("main");
    ASSERT_TRUE(test::settle());
    frames(1);
    EXPECT_TRUE(overlay_shown().empty());

    // Headless, with nothing drawing the screen: not even the canvas is made.
    start_process();
    use("delay=0");
    ads::Banner b = ads::Banner::make("unit", ads::kStandardBanner, ads::Position::Bottom);
    b.load({});
    ASSERT_TRUE(test::settle());
    frames(1);
    // A banner is loaded here, so the missing canvas comes from there being no viewer and not from
    // a lack of ads.
    EXPECT_FALSE(system()->canvas());
    EXPECT_FALSE(world().find(kCanvas));
}

TEST_F(OverlayTest, the_overlay_survives_a_scene_load_but_not_a_new_process) {
    ads::Banner b = ads::Banner::make("unit", ads::kStandardBanner, ads::Position::Top);
    b.load({});
    ASSERT_TRUE(test::settle());
    sync();
    const Object canvas = system()->canvas();
    ASSERT_TRUE(canvas);
    EXPECT_EQ(canvas.get<ui::Canvas>()->layer, kLayer);

    open("main");
    // The same handle is compared, which proves that the canvas was kept and not made anew after
    // the load.
    EXPECT_EQ(system()->canvas(), canvas);
    sync();
    EXPECT_TRUE(shown("Banner"));

    start_process();
    EXPECT_FALSE(system()->canvas());
    // The old handle tests false as well, because its object went away with the previous process's
    // world.
    EXPECT_FALSE(canvas);
}

}  // namespace
}  // namespace vd::overlay
