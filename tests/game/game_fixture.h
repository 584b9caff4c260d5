#pragma once
// A new process with the game's components on the built-in content, and helpers to drive it.
#include <gtest/gtest.h>

#include "app/game.h"
#include "enemy/ghost_controller.h"
#include "platform/ads/ads.h"
#include "platform/app/frame.h"
#include "platform/app/process.h"
#include "platform/audio/system.h"
#include "platform/core/clock.h"
#include "platform/core/log.h"
#include "platform/nav/components.h"
#include "platform/scene/world.h"
#include "player/new_behaviour_script.h"

namespace game::test {

inline void start_game_process(std::uint64_t seed = 1) { game::start_automated(seed); }

class GameTest : public ::testing::Test {
protected:
    void SetUp() override { start_game_process(); }

    // Loads a scene and runs its starts, as the executable does for its opening scene.
    void open(const char* scene) {
        ASSERT_TRUE(vd::world().load_now(scene));
        vd::world().run_starts();
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) vd::run_frame();
    }
    static vd::Object find(std::string_view path) { return vd::world().find(path); }
    static NewBehaviourScript& player() { return *NewBehaviourScript::current(); }
    static NewBehaviourScript::Shared& shared() { return NewBehaviourScript::shared; }
    static std::int64_t now() { return vd::clock().unix_seconds(); }
    static void set_clock(double unix_seconds) { vd::virtual_clock()->set_seconds(unix_seconds); }
};

// The game scene, started and one frame in, with the ghost to be held where a test wants it.
class GameSceneTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        open("SampleScene");
        frames(1);
        player_at = find("RigidBodyFPSController").position();
    }
    // The ghost held still (its agent off) at `offset` from where the player started.
    void hold_ghost(vd::Vec3 offset) {
        find("Ghost_01").get<vd::nav::NavAgent>()->set_enabled(false);
        find("Ghost_01").set_position(player_at + offset);
    }
    vd::Vec3 player_at;
};

}  // namespace game::test
