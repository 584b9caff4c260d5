// Navigation as the game sees it: the mesh of the game scene's maze and an agent component.
#include <gtest/gtest.h>

#include "app/game.h"
#include "platform/app/frame.h"
#include "platform/app/process.h"
#include "platform/nav/components.h"
#include "platform/physics/components.h"
#include "platform/scene/world.h"

namespace vd::nav {
namespace {

// Walks an agent through the game scene's maze frame by frame and checks where it ends up. The
// fixture starts a seeded process, loads the scene and runs its starts. The tests then run a frame
// to begin the mesh bake and wait on the nav system before they expect any movement. Neighbouring
// cells are 10 units apart, so cell(50, 50) gives (497.5, 0, 497.5).
Vec3 cell(int x, int y) { return {10.0f * x - 2.5f, 0, 10.0f * y - 2.5f}; }

class NavSceneTest : public ::testing::Test {
protected:
    void SetUp() override {
        game::install();
        ProcessOptions options;
        options.seed = 3;
        start_process(options);
        ASSERT_TRUE(vd::world().load_now("SampleScene"));
        vd::world().run_starts();
    }
    NavAgent* make_agent(Vec3 at) {
        Object ghost = vd::world().create("Ghost");
        ghost.set_position(at);
        auto* agent = ghost.add<NavAgent>();
        agent->set_speed(12);
        agent->acceleration = 40;
        return agent;
    }
};

TEST_F(NavSceneTest, an_agent_is_pending_until_the_bake_is_done_then_walks_the_corridors_to_its_goal) {
    NavAgent* agent = make_agent(cell(50, 50));
    agent->set_destination(cell(60, 58));
    EXPECT_TRUE(agent->path_pending());  // nothing baked yet
    run_frame();                         // the bake starts after the starts
    system()->wait();

    auto* physics = physics::system();
    physics->build_pending();
    Vec3 last = agent->object().position();
    int frames = 0;
    // The cap of 7200 frames makes a stuck agent fail the checks below instead of hanging the
    // test.
    for (; frames < 60 * 120 && glm::distance(agent->object().position(), cell(60, 58)) > 1.0f; ++frames) {
        run_frame();
        const Vec3 now = agent->object().position();
        // Each frame's step stays in the corridors: no wall between where it was and is.
        const Vec3 up(0, 1, 0);
        // Both ends are raised by one unit so that the ray runs above the ground and meets walls,
        // not the floor.
        EXPECT_FALSE(physics->world().cast_ray(last + up, now + up)) << "crossed a wall at frame " << frames;
        last = now;
    }
    EXPECT_FALSE(agent->path_pending());
    EXPECT_LT(glm::distance(agent->object().position(), cell(60, 58)), 1.0f) << "after " << frames << " frames";
    EXPECT_LT(agent->remaining_distance(), 1.0f);
}

TEST_F(NavSceneTest, setting_the_position_warps_the_agent_and_disabling_it_stops_it) {
    NavAgent* agent = make_agent(cell(50, 50));
    run_frame();
    system()->wait();
    // With the bake finished, this frame runs with the mesh in place before the warp is tried.
    run_frame();
    agent->object().set_position(cell(20, 30));
    run_frame();
    EXPECT_LT(glm::distance(agent->object().position(), cell(20, 30)), 0.5f);

    // The goal is 10 units away, so an agent that ignored being disabled would leave the half-unit
    // tolerance within the 60 frames.
    agent->set_destination(cell(21, 30) + Vec3(0, 0, 0));
    agent->set_enabled(false);
    for (int i = 0; i < 60; ++i) run_frame();
    EXPECT_LT(glm::distance(agent->object().position(), cell(20, 30)), 0.5f);  // stood still
}

}  // namespace
}  // namespace vd::nav
