// The enemy: chase speed, sound, fading, the catch and the bullet.
#include <gtest/gtest.h>

#include "game_fixture.h"
#include "platform/core/random.h"
#include "platform/nav/components.h"
#include "platform/render/components.h"
#include "platform/ui/graphics.h"

namespace game {
namespace {

using vd::Object;
using vd::Vec3;

class GhostTest : public test::GameSceneTest {
protected:
    // The ghost held still at a distance d from the player along z, at the player's height.
    void hold_ghost_at(float d) { hold_ghost(Vec3(0, 0, d)); }
    Object ghost() { return find("Ghost_01"); }
    GhostController& controller() { return *ghost().get<GhostController>(); }
    std::string clip() { return find("RigidBodyFPSController/MainCamera").get<vd::audio::AudioSource>()->clip_name(); }
};

TEST_F(GhostTest, speed_and_sound_follow_the_distance_with_strict_boundaries) {
    struct Case {
        float d;
        float speed;
        const char* clip_after;  // starting from "Amb_Burn"
        bool renews_curtime;
    } cases[] = {
        {9.99f, 12, "Misc_Ghost", true}, {10.0f, 7, "Amb_Burn", false}, {24.99f, 7, "Amb_Burn", false},
        {25.0f, 5, "Amb_Burn", false},   {40.0f, 5, "Amb_Burn", false},
    };
    for (const Case& c : cases) {
        hold_ghost_at(c.d);
        GhostController::shared.curtime = now() - 5;
        find("RigidBodyFPSController/MainCamera").get<vd::audio::AudioSource>()->set_clip(vd::audio::clip("Amb_Burn"));
        frames(1);
        EXPECT_EQ(ghost().get<vd::nav::NavAgent>()->speed, c.speed) << c.d;
        EXPECT_EQ(clip(), c.clip_after) << c.d;
        EXPECT_EQ(GhostController::shared.curtime == now(), c.renews_curtime) << c.d;
    }
    // Far away again, the whisper gives way to the ambient sound.
    hold_ghost_at(5);
    frames(1);
    hold_ghost_at(30);
    frames(1);
    EXPECT_EQ(clip(), "Amb_Burn");
}

TEST_F(GhostTest, a_catch_at_under_2_plays_100_death_frames_then_loads_gameover) {
    hold_ghost_at(2.0f);
    frames(3);
    EXPECT_FALSE(GhostController::shared.dead);  // exactly 2 is no catch

    vd::LogCapture log;
    hold_ghost_at(1.9f);
    frames(1);  // frame N: the catch and the first death frame
    EXPECT_TRUE(log.contains("Game Over!"));
    EXPECT_TRUE(GhostController::shared.dead);
    EXPECT_EQ(GhostController::shared.dcount, 1);
    EXPECT_FALSE(find("Canvas"));  // goes at the end of that frame
    EXPECT_FALSE(find("RigidBodyFPSController").get<NewBehaviourScript>()->enabled());
    EXPECT_FALSE(player().bannerView.alive());
    const Vec3 p = find("RigidBodyFPSController").position();
    EXPECT_NEAR(ghost().position().x, p.x + 2 - 1.0f / 75, 1e-4f);
    EXPECT_EQ(ghost().position().y, -1.9f);

    frames(99);  // frame N + 99
    EXPECT_EQ(GhostController::shared.dcount, 100);
    EXPECT_EQ(vd::world().scene_name(), "SampleScene");
    frames(1);  // frame N + 100 loads "gameover"
    EXPECT_EQ(vd::world().scene_name(), "gameover");
    EXPECT_FALSE(GhostController::shared.dead);
    EXPECT_EQ(GhostController::shared.dcount, 0);
}

TEST_F(GhostTest, the_fade_starts_after_15_quiet_seconds_and_ends_251_frames_later_in_a_teleport) {
    hold_ghost_at(60);
    GhostController::shared.curtime = 1000;
    set_clock(1015.5);
    frames(1);
    EXPECT_FALSE(controller().istp);  // 15 seconds: not yet
    set_clock(1016.0);
    frames(1);  // the frame that sets istp also writes the first step
    auto* torch = ghost().get_in_children<vd::render::TorchLight>();
    EXPECT_TRUE(controller().istp);
    EXPECT_FLOAT_EQ(torch->intensity, 250.0f / 700.0f);
    EXPECT_EQ(controller().alpha, 249);
    vd::LogCapture log;
    frames(249);  // the 250th fade frame
    EXPECT_FLOAT_EQ(torch->intensity, 1.0f / 700.0f);
    frames(1);  // the 251st: it reaches 0, teleports, and the light is back at 0.3
    EXPECT_FALSE(controller().istp);
    EXPECT_EQ(controller().alpha, 250);
    EXPECT_FLOAT_EQ(torch->intensity, 0.3f);
    bool teleported = false;
    for (const auto& line : log.lines()) teleported |= line.rfind("Teleported to (", 0) == 0;
    EXPECT_TRUE(teleported);
}

TEST_F(GhostTest, teleport_lands_on_the_worked_examples_and_retries_outside_the_maze) {
    struct Case {
        Vec3 player;
        std::initializer_list<std::int32_t> draws;
        Vec3 expected;
    } cases[] = {
        {{500, 0.9f, 500}, {1, 24}, {390, 0.25f, 620}},
        // x 5.7 with a = 1: -119 + 15 = -104, rounded to -100: retried with new draws.
        {{5.7f, 0.9f, 500}, {1, 24, 13, 24}, {15, 0.25f, 620}},
        // Far past the maze (the rescue flight): clamped into it, so a spot exists.
        {{500, 15, 1600}, {1, 10}, {390, 0.25f, 980}},
    };
    for (const Case& c : cases) {
        find("RigidBodyFPSController").set_position(c.player);
        vd::Random::script(c.draws);
        vd::LogCapture log;
        controller().Teleport();
        EXPECT_EQ(ghost().position(), c.expected) << c.player.x << ", " << c.player.z;
        ASSERT_EQ(log.lines().size(), 1u);
    }
}

TEST_F(GhostTest, a_bullet_drives_it_off_for_a_minute) {
    set_clock(2000);
    hold_ghost_at(30);
    Object bullet = vd::world().create("Bullet(Clone)");
    controller().on_contact_begin(bullet);
    EXPECT_TRUE(player().deadghost);
    EXPECT_EQ(player().deadtime, 2000);
    EXPECT_EQ(find("Canvas/Message2").get<vd::ui::Text>()->text, "Vardenhal disappears for one minute");
    controller().on_contact_begin(vd::world().create("Wall(Clone)"));  // anything else is ignored
    frames(1);
    EXPECT_FALSE(ghost().active_self());
    EXPECT_EQ(clip(), "Amb_Burn");
    set_clock(2060.5);
    frames(1);
    EXPECT_FALSE(ghost().active_self());  // 60 seconds: still away
    set_clock(2061);
    frames(1);
    EXPECT_TRUE(ghost().active_self());
    EXPECT_FALSE(player().deadghost);
    EXPECT_EQ(find("Canvas/Message2").get<vd::ui::Text>()->text, "Vardenhal reappears!");
}

TEST_F(GhostTest, the_minute_away_ends_only_once_the_game_is_no_longer_paused) {
    // Paused by the pause button, or by the wait for a rewarded video, which opens the menu.
    for (const bool by_video : {false, true}) {
        SCOPED_TRACE(by_video ? "waiting for a video" : "pause menu");
        set_clock(by_video ? 5000 : 3000);
        hold_ghost_at(30);
        controller().on_contact_begin(vd::world().create("Bullet(Clone)"));
        frames(1);
        ASSERT_FALSE(ghost().active_self());
        by_video ? player().Reward() : player().HideAndShowMenu();
        ASSERT_TRUE(player().pmenu);
        set_clock(player().deadtime + 90);
        frames(5);
        EXPECT_TRUE(player().deadghost);
        EXPECT_FALSE(find("Ghost_01"));
        EXPECT_NE(find("Canvas/Message2").get<vd::ui::Text>()->text, "Vardenhal reappears!");
        player().Cancel();
        frames(1);  // the first frame the game runs again
        EXPECT_FALSE(player().deadghost);
        ASSERT_TRUE(find("Ghost_01"));
        EXPECT_EQ(find("Canvas/Message2").get<vd::ui::Text>()->text, "Vardenhal reappears!");
        if (auto* block = find("Canvas/Block").get<vd::ui::Image>()) block->hit_test = false;
        frames(1);
    }
}

}  // namespace
}  // namespace game
