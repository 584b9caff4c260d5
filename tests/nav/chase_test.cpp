// The ghost's chase over a fixed script, against the one recorded on the mesh Recast baked for the
// same maze before the maze's grid was baked directly: the ghost must walk the same way, as fast.
#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include "tests/nav/chase_script.h"

namespace vd::nav {
namespace {

// Every second of the chase (every other sample of the trace), and the frame of the catch.
constexpr glm::vec2 kRecordedGhost[] = {
    {497.50f, 497.50f}, {494.89f, 493.84f}, {492.71f, 489.37f}, {491.32f, 484.58f}, {491.13f, 479.59f},
    {490.98f, 474.59f}, {490.83f, 469.59f}, {490.70f, 464.59f}, {490.59f, 459.60f}, {490.63f, 454.60f},
    {493.20f, 450.72f}, {497.59f, 448.33f}, {501.99f, 445.94f}, {506.40f, 443.58f}, {510.90f, 441.41f},
    {514.82f, 443.19f}, {517.43f, 447.46f}, {520.08f, 451.70f}, {523.74f, 454.48f}, {528.73f, 454.77f},
    {533.55f, 454.04f}, {536.22f, 449.84f}, {538.87f, 445.60f}, {541.12f, 441.13f}, {543.08f, 436.54f},
    {544.04f, 431.97f}, {539.99f, 429.10f}, {535.18f, 427.80f}};
constexpr int kRecordedCatch = 1671;

TEST(GhostChase, ghost_should_chase_as_it_did_on_recasts_mesh) {
    const testing::MazeWorld world = testing::make_maze_world(100, 100, 7);
    NavMesh mesh;
    mesh.bake(world.geometry);
    mesh.wait();
    const testing::ChaseTrace trace = testing::run_chase(mesh, world);

    // Within 2% of the recorded catch (34 frames), and never more than a unit and a half off the
    // recorded way: the corners of the two meshes differ by under a voxel.
    EXPECT_NEAR(trace.caught_frame, kRecordedCatch, 34);
    for (std::size_t i = 0; i < std::size(kRecordedGhost) && 2 * i < trace.ghost.size(); ++i)
        EXPECT_LT(glm::distance(trace.ghost[2 * i], kRecordedGhost[i]), 1.5f) << "second " << i;
    EXPECT_GE(trace.ghost.size(), 2 * std::size(kRecordedGhost) - 1);
}

}  // namespace
}  // namespace vd::nav
