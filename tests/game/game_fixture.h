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

}  // namespace game::test
