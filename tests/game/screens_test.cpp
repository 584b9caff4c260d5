// The start menu, the game-over screen and the rewarded video with its item reward.
#include <gtest/gtest.h>

#include "game_fixture.h"
#include "objectives/break_script.h"
#include "platform/android/android.h"
#include "platform/audio/audio.h"
#include "platform/core/random.h"
#include "platform/physics/components.h"
#include "platform/ui/controls.h"
#include "platform/ui/graphics.h"
#include "platform/ui/layout.h"
#include "platform/ui/touch.h"
#include "screens/game_over.h"
#include "screens/start_menu.h"

namespace game {
namespace {

using vd::Object;
using vd::Vec3;

// These tests drive the menu, the game-over screen and the reward flow as a player would, by
// tapping controls at their centres and stepping frames. Ad answers arrive some frames after the
// request, so a test waits for a condition and does not count on a fixed frame. Ad settings are
// put in place before the scene opens or the video is asked for. The results are read from the
// scene, the log and the record of ad calls, which keeps growing within a test, so checks compare
// counts or start from a fresh process.
class ScreensTest : public test::GameTest {
protected:
    // Runs frames until `done` holds; the network answers on the game's clock.
    template <class F>
    bool frames_until(F done, int limit = 600) {
        // The condition is tested before each frame and once more after the last, so nothing runs
        // if it already holds. At the limit the result is false and no failure is raised, so
        // callers must assert on it.
        for (int i = 0; i < limit; ++i) {
            if (done()) return true;
            frames(1);
        }
        return done();
    }
    // The path must name an object that has a centre on the canvas, since the result is
    // dereferenced unchecked. False means that no control took the touch, for instance because
    // something lies over the button.
    bool tap(const char* path) { return vd::ui::tap(*vd::ui::center_of(find(path))).handled; }
    void set_ads(const char* words) {
        auto parsed = vd::ads::parse_settings(words, vd::ads::settings());
        // A failed assertion in a helper leaves only the helper: the test is marked as failed but
        // goes on with the old settings.
        ASSERT_TRUE(parsed) << parsed.error;
        vd::ads::configure(parsed.settings);
    }
    // A refused reward is explained inside the panel, which stays open, while a granted one is
    // announced on the message line. The two helpers tell these outcomes apart.
    std::string panel_text() { return find("Canvas/RewardPanel/Message").get<vd::ui::Text>()->text; }
    std::string message_line() { return find("Canvas/Message2").get<vd::ui::Text>()->text; }
};

TEST_F(ScreensTest, the_start_menu_keeps_a_bottom_banner_fresh_every_twenty_one_seconds) {
    // The banner is stamped 5000 and reloads when more than 20 whole seconds have passed: 5020.9
    // counts as 20 and does nothing, 5021 counts as 21 and reloads.
    set_clock(5000);
    open("main");
    const auto banners = vd::ads::banners();
    ASSERT_EQ(banners.size(), 1u);
    EXPECT_EQ(banners[0].position(), vd::ads::Position::Bottom);
    EXPECT_TRUE(banners[0].shown());
    const auto loads = [] {
        return std::count(vd::ads::calls().begin(), vd::ads::calls().end(), std::string("banner.load"));
    };
    const auto before = loads();
    set_clock(5020.9);
    frames(1);
    EXPECT_EQ(loads(), before);
    set_clock(5021);
    frames(1);
    EXPECT_EQ(loads(), before + 1);
    EXPECT_EQ(StartMenu::shared.pub_unix, 5021);
    EXPECT_EQ(vd::ads::banners().size(), 1u);  // the same view, reloaded
}

TEST_F(ScreensTest, about_posts_one_toast_a_press_and_nothing_without_an_activity) {
    open("main");
    EXPECT_TRUE(tap("Canvas/About"));
    EXPECT_TRUE(tap("Canvas/About"));
    // A press only posts its toast, so the queue is flushed before the list is read.
    ASSERT_TRUE(vd::android::flush_ui());
    ASSERT_EQ(vd::android::toasts().size(), 2u);
    EXPECT_EQ(vd::android::toasts()[0].text, StartMenu::kCredits);
    vd::android::set_current_activity(false);
    // The button still takes the touch without an activity. Only the toast is dropped, so the
    // count stays at two.
    EXPECT_TRUE(tap("Canvas/About"));
    ASSERT_TRUE(vd::android::flush_ui());
    EXPECT_EQ(vd::android::toasts().size(), 2u);
}

TEST_F(ScreensTest, play_leaves_the_about_button_until_the_maze_loads_and_exit_quits) {
    open("main");
    EXPECT_TRUE(tap("Canvas/Play"));
    EXPECT_TRUE(find("Canvas/Loading").active_self());
    // The banner goes within the tap itself, before any frame, whereas the title and the play
    // button are only queued for destruction and need the flush below.
    EXPECT_TRUE(vd::ads::banners().empty());
    vd::world().flush_destroys();
    EXPECT_FALSE(find("Canvas/Play"));
    EXPECT_FALSE(find("Canvas/Title"));
    EXPECT_TRUE(find("Canvas/About"));
    frames(1);
    EXPECT_EQ(vd::world().scene_name(), "SampleScene");

    open("main");
    // Checked before the tap so that the request found afterwards can only come from the exit
    // button.
    EXPECT_FALSE(vd::quit_requested());
    EXPECT_TRUE(tap("Canvas/Exit"));
    EXPECT_TRUE(vd::quit_requested());
}

TEST_F(ScreensTest, play_and_restart_draw_no_frame_of_the_maze_before_its_starts_have_run) {
    // What each drawn frame of the maze would show: its panels up, its walls.
    struct Drawn {
        bool panel_up;
        std::size_t walls;
    };
    std::vector<Drawn> drawn;
    // The hook keeps a reference to the local list, so it must not outlive this test. Input
    // delivery is passed along because setting the hooks replaces both of them.
    vd::set_frame_hooks({.input = vd::ui::deliver_input, .render = [&] {
                             if (vd::world().scene_name() != "SampleScene") return;
                             bool up = false;
                             // The start of the scene is what hides these panels, so a frame drawn
                             // too early would find one of them active.
                             for (const char* panel : {"Canvas/PausePanel", "Canvas/RewardPanel", "Canvas/LetterUI"})
                                 up = up || find(panel).active_self();
                             drawn.push_back({up, find("Maze1").child_count()});
                         }});
    for (const auto& [screen, button] : {std::pair{"main", "Canvas/Play"}, std::pair{"gameover", "Canvas/Restart"}}) {
        SCOPED_TRACE(button);
        drawn.clear();
        open(screen);
        frames(1);
        ASSERT_TRUE(tap(button));
        // The first of the three frames performs the load and draws nothing, which leaves the two
        // drawn frames expected below.
        frames(3);
        ASSERT_EQ(vd::world().scene_name(), "SampleScene");
        EXPECT_EQ(drawn.size(), 2u) << "the frame that loads the maze draws nothing";
        for (const Drawn& d : drawn) {
            EXPECT_FALSE(d.panel_up);
            EXPECT_GT(d.walls, 10000u);
        }
    }
    vd::set_frame_hooks({.input = vd::ui::deliver_input, .render = {}});
}

TEST_F(ScreensTest, game_over_laughs_shows_its_interstitial_once_and_leads_back) {
    open("gameover");
    EXPECT_EQ(find("Main Camera").get<vd::audio::AudioSource>()->clip_name(), "Misc_Laugh");
    EXPECT_EQ(find("Main Camera/Piano").get<vd::audio::AudioSource>()->clip_name(), "Hit_Piano");
    auto* screen = find("Screen").get<GameOver>();
    ASSERT_TRUE(frames_until([&] { return screen->show; }));
    EXPECT_TRUE(screen->interstitial.shown());
    // The screen keeps updating after the interstitial has appeared. These extra frames would
    // reveal a second show call.
    frames(30);
    EXPECT_EQ(std::count(vd::ads::calls().begin(), vd::ads::calls().end(), std::string("interstitial.show")), 1);
    ASSERT_EQ(vd::ads::banners().size(), 1u);
    EXPECT_EQ(vd::ads::banners()[0].position(), vd::ads::Position::Bottom);

    EXPECT_TRUE(tap("Canvas/Main Menu"));
    EXPECT_TRUE(find("Canvas/Loading").active_self());
    EXPECT_FALSE(find("Canvas/Blood1").active_self());
    EXPECT_TRUE(find("Canvas/Loading").active_self());
    // As with the play button, the banner is gone at once and does not wait for the scene to
    // change.
    EXPECT_TRUE(vd::ads::banners().empty());
    frames(1);
    EXPECT_EQ(vd::world().scene_name(), "main");
}

TEST_F(ScreensTest, game_over_screens_gone_leave_no_interstitial_behind_however_many_come) {
    for (int visit = 1; visit <= 3; ++visit) {
        open("gameover");
        auto* screen = find("Screen").get<GameOver>();
        ASSERT_TRUE(frames_until([&] { return screen->show; }));
        // The handle is copied while the screen exists, because the screen and its field go with
        // the scene, and the copy is asked below whether it is still alive.
        const vd::ads::Interstitial own = screen->interstitial;
        ASSERT_EQ(vd::ads::interstitials(), std::vector<vd::ads::Interstitial>{own});
        // Visits 1 and 3 leave by restart and visit 2 by the main menu, so both ways out are
        // covered.
        EXPECT_TRUE(tap(visit % 2 ? "Canvas/Restart" : "Canvas/Main Menu"));
        frames(1);
        EXPECT_NE(vd::world().scene_name(), "gameover");
        EXPECT_FALSE(own.alive());
        EXPECT_TRUE(vd::ads::interstitials().empty()) << "visit " << visit;
    }
}

TEST_F(ScreensTest, each_visit_of_a_screen_asks_afresh_and_refreshes_its_banner_after_twenty_seconds) {
    auto count = [](const char* call) {
        return std::count(vd::ads::calls().begin(), vd::ads::calls().end(), std::string(call));
    };
    // A second game over shows a new interstitial; a second menu initialises the network again.
    for (int visit = 1; visit <= 2; ++visit) {
        open("gameover");
        auto* screen = find("Screen").get<GameOver>();
        ASSERT_TRUE(frames_until([&] { return screen->show; }));
        frames(10);
        // The record of calls is not cleared between visits, so the total must equal the visit
        // number. A screen that remembered having shown its ad would stay at 1 on the second
        // round.
        EXPECT_EQ(count("interstitial.show"), visit);
        open("main");
        EXPECT_EQ(count("initialize"), visit);
    }
    // The game-over banner reloads at 21 seconds, not 20.
    set_clock(9000);
    open("gameover");
    const auto loads = count("banner.load");
    set_clock(9020.5);
    frames(1);
    EXPECT_EQ(count("banner.load"), loads);
    set_clock(9021);
    frames(1);
    EXPECT_EQ(count("banner.load"), loads + 1);
    EXPECT_EQ(GameOver::shared.pub_unix, 9021);
}

TEST_F(ScreensTest, game_over_without_a_fill_shows_no_interstitial) {
    // Set before the scene opens, so that the screen's request already meets a network with
    // nothing to offer. The buttons must work all the same.
    set_ads("fill=0");
    open("gameover");
    frames(60);
    EXPECT_FALSE(find("Screen").get<GameOver>()->show);
    EXPECT_TRUE(tap("Canvas/Restart"));
    frames(1);
    EXPECT_EQ(vd::world().scene_name(), "SampleScene");
}

TEST_F(ScreensTest, a_rewarded_video_pauses_blocks_the_controls_and_opens_the_panel) {
    open("SampleScene");
    frames(2);
    EXPECT_TRUE(tap("Canvas/RewardButton"));
    EXPECT_TRUE(player().pmenu);
    EXPECT_FALSE(find("Canvas/RewardButton").get<vd::ui::Button>()->interactable);
    EXPECT_FALSE(find("Canvas/PausePanel/Reward").get<vd::ui::Button>()->interactable);
    // A full-size image that accepts hits swallows touches meant for the controls beneath it.
    // Turning its hit test off again is what gives them back.
    EXPECT_TRUE(find("Canvas/Block").get<vd::ui::Image>()->hit_test);
    EXPECT_FALSE(tap("Canvas/PausePanel/Cancel"));  // blocked while the video is on its way
    vd::LogCapture log;
    ASSERT_TRUE(frames_until([&] { return find("Canvas/RewardPanel").active_self(); }));
    // The panel opens on the reward and the close event is a separate one, so both are waited for
    // before the buttons are checked.
    ASSERT_TRUE(frames_until([&] { return log.contains("HandleRewardBasedVideoClosed event received"); }));
    EXPECT_TRUE(log.contains("HandleRewardBasedVideoLoaded event received"));
    EXPECT_TRUE(log.contains("Reward!"));
    EXPECT_TRUE(find("Canvas/RewardButton").get<vd::ui::Button>()->interactable);
    EXPECT_FALSE(find("Canvas/Block").get<vd::ui::Image>()->hit_test);

    // The teleport: next to the satellite, facing +x, at the player's own height.
    const float height = find("RigidBodyFPSController").position().y;
    EXPECT_TRUE(tap("Canvas/RewardPanel/Accept"));
    const Vec3 c = find("Container").position();
    // With the container at x 523 and z 438, for example, the player lands at x 520 and z 438,
    // three units away on the side of lower x.
    EXPECT_EQ(find("RigidBodyFPSController").position(), Vec3(c.x - 3, height, c.z));
    EXPECT_EQ(message_line(), "You have been successfully teleported!");
    EXPECT_FALSE(player().pmenu);
    EXPECT_FALSE(find("Canvas/RewardPanel").active_self());
}

TEST_F(ScreensTest, a_failed_or_closed_video_gives_the_buttons_back_and_keeps_the_game_paused) {
    // Each case pairs an ad setting with the log line that ends the wait and the text then
    // expected on the message line. A closed video writes no message of its own, so the first hint
    // is still standing there.
    struct Case {
        const char* settings;
        const char* line;
        const char* message;
    } cases[] = {
        {"outcome=nofill", "HandleRewardBasedVideoFailedToLoad event received with message: no fill",
         "Failed. Check your Internet connection."},
        {"outcome=close", "HandleRewardBasedVideoClosed event received", "Take the letter in front of you..."},
    };
    for (const Case& c : cases) {
        // A fresh process for each case keeps the first outcome and its message out of the second.
        // The ad settings are applied after it.
        test::start_game_process();
        set_ads(c.settings);
        open("SampleScene");
        vd::LogCapture log;
        player().Reward();
        ASSERT_TRUE(frames_until([&] { return log.contains(c.line); })) << c.settings;
        frames(1);
        EXPECT_FALSE(log.contains("Reward!"));
        EXPECT_FALSE(find("Canvas/RewardPanel").active_self());
        EXPECT_TRUE(find("Canvas/RewardButton").get<vd::ui::Button>()->interactable);
        EXPECT_FALSE(find("Canvas/Block").get<vd::ui::Image>()->hit_test);
        EXPECT_TRUE(player().pmenu);
        EXPECT_EQ(message_line(), c.message);
    }
}

TEST_F(ScreensTest, the_item_reward_refuses_what_is_held_or_used_and_breaks_a_box) {
    vd::Random::script({0, 10, 10, 2, 10, 11, 10, 12, 0, 10, 13, 0, 10, 14, 0, 10, 15, 3});  // compass, battery boxed
    open("SampleScene");
    frames(1);
    auto* choice = find("Canvas/RewardPanel/Dropdown").get<vd::ui::Dropdown>();
    // A frame passes between showing the panel and tapping it, because a button wires its click
    // only when it starts, which happens once it is first shown. Index 1 is the axe and index 2
    // the battery.
    auto accept = [&](int index) {
        player().rewardpanel.set_active(true);
        frames(1);
        choice->select(index);
        EXPECT_TRUE(tap("Canvas/RewardPanel/Accept"));
    };
    // The battery comes out of its box, in front of the player; the player's reference follows.
    vd::LogCapture log;
    accept(2);
    frames(1);
    EXPECT_FALSE(find("Box-Battery"));
    ASSERT_TRUE(find("Battery"));
    // The reference was empty while the battery was boxed, so it has to be pointed at the object
    // that came out of the box.
    EXPECT_EQ(player().battery, find("Battery"));
    EXPECT_EQ(message_line(), "You got the battery!");
    EXPECT_FALSE(find("Canvas/RewardPanel").active_self());

    // Held: refused, and the panel stays open.
    shared().t_battery = true;
    player().battery = find("Battery");
    player().OnClick();
    accept(2);
    EXPECT_EQ(panel_text(), "You already hold the battery!");
    EXPECT_TRUE(find("Canvas/RewardPanel").active_self());

    // Used (destroyed in the satellite): refused as used.
    player().OnClick();  // drop it
    vd::world().destroy(find("Battery"));
    frames(1);
    // With neither a loose battery nor a box left to find, the choice is refused as used and not
    // as held.
    accept(2);
    EXPECT_EQ(panel_text(), "You already used the battery!");

    // The weapon is loose this time; the axe is handed over with its message.
    accept(1);
    EXPECT_EQ(message_line(), "You got the axe!");
    EXPECT_FALSE(log.contains("Boxweapon != null"));
}

}  // namespace
}  // namespace game
