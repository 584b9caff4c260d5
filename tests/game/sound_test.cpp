// Warning by sound, headless: the ghost's whisper, the heartbeat and the footsteps choose what
// plays from the ghost's distance and the player's pace, and their captions say what a player
// would hear. The silent backend keeps every source's state, so this is what is heard.
#include <gtest/gtest.h>

#include "enemy/ghost_sounds.h"
#include "game_fixture.h"
#include "platform/input/input.h"
#include "platform/physics/components.h"
#include "platform/ui/captions.h"
#include "platform/ui/controls.h"
#include "platform/ui/graphics.h"
#include "platform/ui/layout.h"
#include "platform/ui/touch.h"
#include "player/footsteps.h"

namespace game {
namespace {

using vd::Object;
using vd::Vec3;
namespace captions = vd::ui::captions;

class SoundTest : public test::GameSceneTest {
protected:
    // The ghost held still at `offset` from the player, with no fade due.
    void hold_ghost_at(Vec3 offset) {
        hold_ghost(offset);
        GhostController::shared.curtime = now();
    }
    static vd::audio::AudioSource& source(const char* path) { return *find(path).get<vd::audio::AudioSource>(); }
    static std::string shown() { return find("Canvas/Captions").get<vd::ui::Text>()->text; }
    static bool tap(const char* path) { return vd::ui::tap(*vd::ui::center_of(find(path))).handled; }
};

TEST_F(SoundTest, the_heartbeat_quickens_from_60_a_minute_at_25_units_to_140_at_2) {
    struct Case {
        float d;
        float rate;       // beats a minute
        int beats_in_10s;  // counted over 600 frames; -1: not held there
    } cases[] = {
        // At 2.2 rather than 2: a body settling by a hair must not turn the hold into a catch.
        {40, 0, 0}, {25.5f, 0, 0}, {25, 60, 10}, {13.5f, 100, 17}, {2.2f, 139.3f, 23}, {2, 140, -1}, {1, 140, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.d);
        EXPECT_NEAR(Heartbeat::rate(c.d), c.rate, 0.01f);
        if (c.beats_in_10s < 0) continue;
        auto& heart = *find("RigidBodyFPSController/Heartbeat").get<Heartbeat>();
        hold_ghost_at({0, 0, c.d});
        frames(1);  // a beat due from farther away comes now
        const auto before = heart.beats();
        for (int i = 0; i < 600; ++i) {
            GhostController::shared.curtime = now();
            frames(1);
        }
        EXPECT_NEAR(double(heart.beats() - before), c.beats_in_10s, 1.0);
    }
    // Away from the scene (the pause menu deactivates the ghost), the heart falls silent.
    hold_ghost_at({0, 0, 5});
    player().HideAndShowMenu();
    const auto paused = find("RigidBodyFPSController/Heartbeat").get<Heartbeat>()->beats();
    frames(120);
    EXPECT_EQ(find("RigidBodyFPSController/Heartbeat").get<Heartbeat>()->beats(), paused);
}

TEST_F(SoundTest, captions_name_each_sound_how_near_it_is_and_on_which_side) {
    captions::set_enabled(true);
    struct Case {
        float yaw;    // the player's heading, degrees: 0 faces +z, 90 faces +x
        Vec3 ghost;   // from the player
        const char* whisper;
        const char* heartbeat;
    } cases[] = {
        {0, {-4, 0, 0}, "[whispers, close, left]", "[heartbeat, fast]"},
        {0, {9, 0, 0}, "[whispers, near, right]", "[heartbeat, fast]"},
        {0, {0, 0, 12}, "[whispers, near, ahead]", "[heartbeat, quickening]"},
        {180, {0, 0, 12}, "[whispers, near, behind]", "[heartbeat, quickening]"},
        {90, {0, 0, 20}, "[whispers, far, left]", "[heartbeat, slow]"},
        {270, {4, 0, 2}, "[whispers, close, behind]", "[heartbeat, fast]"},
        {0, {0, 0, 30}, nullptr, nullptr},  // out of hearing: nothing plays, nothing is said
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.yaw << " " << c.ghost.x << "," << c.ghost.z);
        find("RigidBodyFPSController").set_euler_angles({0, c.yaw, 0});
        hold_ghost_at(c.ghost);
        frames(30);  // long enough for the last case's captions to run out
        const auto lines = captions::lines();
        const auto has = [&](const char* line) { return std::find(lines.begin(), lines.end(), line) != lines.end(); };
        EXPECT_EQ(source("Ghost_01/Whisper").playing(), c.whisper != nullptr);
        if (c.whisper) {
            EXPECT_TRUE(has(c.whisper));
            EXPECT_TRUE(has(c.heartbeat));
            EXPECT_NE(shown().find(c.whisper), std::string::npos) << shown();
        } else {
            EXPECT_TRUE(lines.empty());
            EXPECT_EQ(shown(), "");
        }
    }
}

TEST_F(SoundTest, the_whisper_grows_louder_as_the_ghost_comes_and_is_silent_from_25_on_and_after_the_rescue) {
    struct Case {
        float d;
        float at_least, at_most;
    } cases[] = {{26, 0, 0}, {25, 0, 0}, {24, 0.3f, 0.36f}, {23.5f, 0.48f, 0.52f}, {22, 1, 1}, {3, 1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.d);
        hold_ghost_at({0, 0, c.d});
        frames(1);
        EXPECT_GE(source("Ghost_01/Whisper").volume, c.at_least);
        EXPECT_LE(source("Ghost_01/Whisper").volume, c.at_most);
        EXPECT_EQ(source("Ghost_01/Whisper").playing(), c.at_most > 0);
    }
    // The source itself falls off from 3 units, so a nearer ghost is louder still.
    EXPECT_EQ(source("Ghost_01/Whisper").reference_distance, 3.0f);
    EXPECT_TRUE(source("Ghost_01/Whisper").loop);

    // The rescue freezes the ghost 10 units off: it whispers no more and the heart calms.
    player().Win();
    frames(30);
    EXPECT_FALSE(source("Ghost_01/Whisper").playing());
    EXPECT_TRUE(captions::lines().empty());
}

TEST_F(SoundTest, footsteps_sound_only_while_the_player_moves_and_a_run_sounds_apart) {
    captions::set_enabled(true);
    hold_ghost_at({0, 0, 200});  // far off: no heartbeat, no whisper, no catch
    auto& feet = *find("RigidBodyFPSController/Footsteps").get<Footsteps>();
    // Back and forth across the starting cell, so no wall stops the walk.
    const auto pace_about = [&](bool run) {
        vd::input::set_running(run);
        for (int leg = 0; leg < 4; ++leg) {
            vd::input::set_stick({leg % 2 ? -1.0f : 1.0f, 0});
            frames(30);
        }
        vd::input::set_stick({0, 0});
    };
    enum class Do { Stand, Pace, PushAtWall, Ride };
    struct Case {
        const char* what;
        Do action;
        bool run, paused;
        const char* clip;  // null: no steps
        const char* caption;
    } cases[] = {
        {"standing", Do::Stand, false, false, nullptr, nullptr},
        {"walking", Do::Pace, false, false, "Step_Walk", "[footsteps]"},
        {"running", Do::Pace, true, false, "Step_Run", "[footsteps, running]"},
        {"walking into a wall", Do::PushAtWall, false, false, nullptr, nullptr},
        {"lifted and carried at a running pace", Do::Ride, false, false, nullptr, nullptr},
        {"in the pause menu", Do::Pace, false, true, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.paused) player().HideAndShowMenu();
        frames(60);  // the last case's caption runs out
        const Vec3 here = find("RigidBodyFPSController").position();
        Object wall;
        if (c.action == Do::PushAtWall) {
            // A wall a hand's breadth to the player's right.
            wall = vd::world().create("Test wall");
            wall.set_position(here + Vec3(0.9f, 0, 0));
            wall.add<vd::physics::BoxCollider>()->size = {0.5f, 4, 4};
            frames(1);
        }
        const auto before = feet.steps();
        bool captioned = false;
        if (c.action == Do::Pace) pace_about(c.run);
        if (c.action == Do::PushAtWall) {
            vd::input::set_stick({1, 0});
            frames(120);
            vd::input::set_stick({0, 0});
            EXPECT_LT(find("RigidBodyFPSController").position().x - here.x, 0.5f);
        }
        if (c.action == Do::Stand) frames(120);
        if (c.action == Do::Ride) {
            auto* body = find("RigidBodyFPSController").get<vd::physics::RigidBody>();
            body->set_gravity(false);
            body->set_velocity({0, 0, 0});
            for (int i = 0; i < 120; ++i) {
                find("RigidBodyFPSController").set_position(here + Vec3(0, 0.02f * float(i), 0.1f * float(i % 40)));
                frames(1);
            }
            body->set_gravity(true);
            find("RigidBodyFPSController").set_position(here);
        }
        captioned = shown().find("footsteps") != std::string::npos;
        if (wall) vd::world().destroy(wall);
        if (!c.clip) {
            EXPECT_EQ(feet.steps(), before);
            EXPECT_FALSE(captioned);
            continue;
        }
        // 120 frames at 4 or 7 units a second, a stride of 2 or 2.5: 4 or 6 steps.
        EXPECT_GE(feet.steps() - before, 3);
        EXPECT_EQ(feet.running(), c.run);
        EXPECT_EQ(source("RigidBodyFPSController/Footsteps").clip_name(), c.clip);
        EXPECT_NE(shown().find(c.caption), std::string::npos) << shown();
    }
}

TEST_F(SoundTest, captions_are_off_until_the_pause_panel_turns_them_on) {
    hold_ghost_at({-4, 0, 0});
    frames(2);
    // Known but not shown: what would be said is there, the screen says nothing.
    EXPECT_FALSE(captions::enabled());
    EXPECT_FALSE(captions::lines().empty());
    EXPECT_EQ(shown(), "");
    EXPECT_FALSE(find("Canvas/Captions").get<vd::ui::Image>()->enabled());
    EXPECT_EQ(find("Canvas/PausePanel/Captions/Text").get<vd::ui::Text>()->text, "Captions: off");

    ASSERT_TRUE(tap("Canvas/Pause"));
    frames(1);
    ASSERT_TRUE(tap("Canvas/PausePanel/Captions"));
    frames(1);
    EXPECT_EQ(find("Canvas/PausePanel/Captions/Text").get<vd::ui::Text>()->text, "Captions: on");
    ASSERT_TRUE(tap("Canvas/PausePanel/Cancel"));
    hold_ghost_at({-4, 0, 0});
    frames(2);
    EXPECT_NE(shown().find("[whispers, close, left]"), std::string::npos) << shown();
    EXPECT_TRUE(find("Canvas/Captions").get<vd::ui::Image>()->enabled());

    // The choice holds for the rest of the run, across scene loads.
    open("SampleScene");
    frames(1);
    EXPECT_TRUE(captions::enabled());
    EXPECT_EQ(find("Canvas/PausePanel/Captions/Text").get<vd::ui::Text>()->text, "Captions: on");
}

}  // namespace
}  // namespace game
