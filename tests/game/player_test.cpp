// The player's shared state and start-up.
#include <gtest/gtest.h>

#include <algorithm>

#include <map>

#include "game_fixture.h"
#include "objectives/break_script.h"
#include "platform/core/random.h"
#include "platform/ui/graphics.h"

namespace game {
namespace {

using vd::Object;

// These tests open SampleScene and check what its start leaves in the player object and in the
// state shared with other scripts: the hint and its timer, the flags, the scattered items, the ad
// manager and the banner. The clock or the scripted random draws are set before the scene opens,
// because the start already uses them. After that, frames are stepped or queued destroys flushed,
// since timers, loads and removals take effect only then.
class PlayerTest : public test::GameTest {};

std::string message_line() { return vd::world().find("Canvas/Message2").get<vd::ui::Text>()->text; }

TEST_F(PlayerTest, the_first_hint_stays_more_than_ten_and_at_most_eleven_seconds) {
    // The hint is stamped with the whole second 1'000'000'100 and goes once the difference in
    // whole seconds is above 10. A stamp taken late in its second, say at 100.99, would let the
    // hint go at 111.0 after only 10.01 seconds, which is why the period varies between ten and
    // eleven.
    set_clock(1'000'000'100.0);
    open("SampleScene");
    EXPECT_EQ(message_line(), "Take the letter in front of you...");
    // Whole-second stamps: at 110.99 the hint is still there, at 111 it goes.
    set_clock(1'000'000'110.99);
    frames(1);
    EXPECT_EQ(message_line(), "Take the letter in front of you...");
    set_clock(1'000'000'111.0);
    frames(1);
    EXPECT_EQ(message_line(), "");
}

TEST_F(PlayerTest, a_second_message_replaces_the_first_and_restarts_the_period) {
    set_clock(1'000'000'100.0);
    open("SampleScene");
    player().Message("first");
    // Had the period not restarted here, the text would be gone at 111, so finding it at 115
    // proves the new stamp of 105.
    set_clock(1'000'000'105.0);
    player().Message("second");
    EXPECT_EQ(message_line(), "second");
    set_clock(1'000'000'115.0);
    frames(1);
    EXPECT_EQ(message_line(), "second");  // 10 s after the second: not yet
    set_clock(1'000'000'116.0);
    frames(1);
    EXPECT_EQ(message_line(), "");
    player().Message("");  // an empty text still restarts the period
    // The stamp before this call was 105, so 116 can only come from the empty message.
    EXPECT_EQ(shared().msg_unix, 1'000'000'116);
}

TEST_F(PlayerTest, VarInit_clears_the_flags_and_leaves_bullets_timers_and_references) {
    open("SampleScene");
    auto& s = shared();
    // Every flag is raised first so that one left uncleared shows up. Two bullets is likewise not
    // the starting number, so a reset of the count would be noticed.
    s.t_compass = s.tb_key = s.h_weapon = s.t_satellite = s.hand = s.h_letter = true;
    s.bullets = 2;
    const auto msg = s.msg_unix;
    NewBehaviourScript::VarInit();
    EXPECT_FALSE(s.t_compass || s.tb_key || s.h_weapon || s.t_satellite || s.hand || s.h_letter);
    EXPECT_EQ(s.bullets, 2);
    EXPECT_EQ(s.msg_unix, msg);
    EXPECT_TRUE(s.player);
}

TEST_F(PlayerTest, a_new_run_starts_with_five_shots_and_nothing_held) {
    open("SampleScene");
    // VarInit leaves the bullets alone, so the five expected after the second open must be set by
    // another step of the start.
    shared().bullets = 0;
    shared().h_weapon = shared().hand = true;
    open("SampleScene");
    EXPECT_EQ(shared().bullets, 5);
    EXPECT_FALSE(shared().h_weapon);
    EXPECT_FALSE(shared().hand);
}

TEST_F(PlayerTest, over_many_starts_the_container_visits_all_five_spots_and_items_are_boxed_about_half_the_time) {
    std::map<std::pair<int, int>, int> spots;
    std::map<std::string, int> boxed;
    const char* items[] = {"Compass", "Axe", "Weapon", "Camera", "Sat key", "Battery"};
    const int starts = 120;
    for (int i = 0; i < starts; ++i) {
        test::start_game_process(100 + i);
        open("SampleScene");
        vd::world().flush_destroys();  // the boxed items go at the end of the start's frame
        const vd::Vec3 c = find("Container").position();
        // Truncating x and z to int gives a usable map key, so the size of the map is the number
        // of distinct spots seen.
        ++spots[{int(c.x), int(c.z)}];
        for (const char* item : items) {
            const Object box = find(std::string("Box-") + item);
            const Object loose = find(item);
            EXPECT_NE(bool(box), bool(loose)) << item << ": loose or boxed, never both or neither";
            for (Object o : {box, loose}) {
                if (!o) continue;
                const vd::Vec3 p = o.position();
                EXPECT_EQ(p.y, 1.0f);
                EXPECT_EQ(int(p.x) % 5, 0);
                EXPECT_EQ(int(p.z) % 5, 0);
                EXPECT_GE(p.x, 10);
                EXPECT_LE(p.x, 990);
                EXPECT_GE(p.z, 10);
                EXPECT_LE(p.z, 990);
            }
            if (box) {
                ++boxed[item];
                EXPECT_EQ(box.get<BreakScript>()->go, item);
            }
        }
    }
    EXPECT_EQ(spots.size(), 5u);
    EXPECT_TRUE(spots.count({523, 438}) && spots.count({442, 578}));
    // The axe has no box draw. Indexing the map adds a zero for a name that was never counted, so
    // the comparison works without an entry.
    EXPECT_EQ(boxed["Axe"], 0);
    for (const char* item : {"Compass", "Weapon", "Camera", "Sat key", "Battery"}) {
        // With 120 starts the bounds are 30 and 90, both excluded. The expected 60 lies well
        // inside, which leaves room for chance while still catching a draw that nearly always goes
        // one way.
        EXPECT_GT(boxed[item], starts / 4) << item;
        EXPECT_LT(boxed[item], starts * 3 / 4) << item;
    }
}

TEST_F(PlayerTest, a_boxed_item_is_destroyed_and_its_reference_is_absent) {
    // Draws: container spot, then for each item x, z and (but for the axe) the box draw.
    vd::Random::script({0, /*Compass*/ 10, 10, 2, /*Axe*/ 10, 11, /*Weapon*/ 10, 12, 0, /*Camera*/ 10, 13, 0,
                        /*Sat key*/ 10, 14, 0, /*Battery*/ 10, 15, 3});
    open("SampleScene");
    vd::world().flush_destroys();
    // The scripted box draws are 2 for the compass, 3 for the battery and 0 for the weapon: the
    // first two end up boxed and the last stays loose. The player's reference tests false because
    // the loose compass has been destroyed.
    EXPECT_FALSE(player().boussole);
    EXPECT_TRUE(shared().b_compass);
    EXPECT_TRUE(shared().b_battery);
    EXPECT_FALSE(shared().b_weapon);
    EXPECT_TRUE(player().weapon);
    // The battery's z draw of 15 gives 550 and the weapon's 12 gives 520, so one step of the draw
    // moves an item ten units.
    EXPECT_EQ(find("Box-Battery").position(), vd::Vec3(500, 1, 550));
    EXPECT_EQ(find("Weapon").position(), vd::Vec3(500, 1, 520));
}

TEST_F(PlayerTest, the_scatter_always_ends_even_with_the_player_far_outside_the_maze) {
    open("SampleScene");
    find("RigidBodyFPSController").set_position({500, 15, 1600});  // where the rescue flight takes it
    // Capturing starts after the scene has opened, so the single line expected below is the one
    // from this call.
    vd::LogCapture log;
    NewBehaviourScript::Teleport(find("Axe"));
    const vd::Vec3 p = find("Axe").position();
    EXPECT_LE(p.z, 990);
    EXPECT_GE(p.z, 10);
    ASSERT_EQ(log.lines().size(), 1u);
    // Searching backwards from position 0 can match only at the very start, so a result of 0 means
    // the line begins with this text.
    EXPECT_EQ(log.lines()[0].rfind("Axe teleported at (", 0), 0u);
}

TEST_F(PlayerTest, a_second_entry_finds_the_one_ad_manager) {
    open("SampleScene");
    const Object first = find("AdManager(Clone)");
    ASSERT_TRUE(first);
    frames(1);  // its start keeps it across loads
    vd::world().request_load("gameover");
    frames(1);
    vd::world().request_load("SampleScene");
    frames(2);
    // Comparing the objects and not their names shows that the first manager survived both loads
    // and was not replaced by a copy.
    EXPECT_EQ(find("AdManager(Clone)"), first);
    EXPECT_EQ(player().adManager, first);
    // A lookup by name returns one object even if there are several, so duplicates have to be
    // counted over the roots.
    int count = 0;
    for (Object root : vd::world().roots()) count += root.name() == "AdManager(Clone)";
    EXPECT_EQ(count, 1);
}

TEST_F(PlayerTest, the_start_up_hides_the_panels_and_requests_a_hidden_top_banner) {
    open("SampleScene");
    EXPECT_FALSE(find("Canvas/PausePanel").active_self());
    EXPECT_FALSE(find("Canvas/RewardPanel").active_self());
    EXPECT_FALSE(find("Canvas/LetterUI").active_self());
    ASSERT_EQ(vd::ads::banners().size(), 1u);
    EXPECT_EQ(vd::ads::banners()[0].position(), vd::ads::Position::Top);
    EXPECT_FALSE(vd::ads::banners()[0].shown());
    // The re-request two minutes on replaces it: one live banner, still hidden.
    set_clock(vd::clock().seconds() + 121);
    frames(1);
    ASSERT_EQ(vd::ads::banners().size(), 1u);
    EXPECT_EQ(vd::ads::banners()[0], player().bannerView);
    EXPECT_FALSE(player().bannerView.shown());
}

TEST_F(PlayerTest, leaving_the_game_scene_takes_its_hidden_banner_along_so_runs_add_none) {
    // A won run ends with the aircraft's load of "main"; each run's banner must go with it.
    for (int run = 0; run < 3; ++run) {
        open("SampleScene");
        // The handle is copied before the scene goes, so it can still be asked afterwards whether
        // its banner is alive.
        const vd::ads::Banner own = player().bannerView;
        ASSERT_TRUE(own.alive());
        open("main");
        EXPECT_FALSE(own.alive());
        const auto banners = vd::ads::banners();
        EXPECT_EQ(std::count_if(banners.begin(), banners.end(),
                                [](const vd::ads::Banner& b) { return b.position() == vd::ads::Position::Top; }),
                  0)
            << "run " << run;  // the menu's own banner is at the bottom
    }
}

}  // namespace
}  // namespace game
