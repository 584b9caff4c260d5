#include "platform/nav/nav.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/vec2.hpp>

#include "tests/nav/maze_world.h"

namespace vd::nav {
namespace {

using testing::cell_center;
using testing::MazeWorld;

constexpr float kFrame = 1.0f / 60.0f;

// Whether segment ab meets the rectangle [lo, hi] (slab clipping on the x-z plane).
bool segment_hits_rect(glm::vec2 a, glm::vec2 b, glm::vec2 lo, glm::vec2 hi) {
    float t0 = 0.0f, t1 = 1.0f;
    const glm::vec2 d = b - a;
    for (int axis = 0; axis < 2; ++axis) {
        if (std::abs(d[axis]) < 1e-9f) {
            if (a[axis] < lo[axis] || a[axis] > hi[axis]) return false;
            continue;
        }
        float ta = (lo[axis] - a[axis]) / d[axis], tb = (hi[axis] - a[axis]) / d[axis];
        if (ta > tb) std::swap(ta, tb);
        t0 = std::max(t0, ta);
        t1 = std::min(t1, tb);
        if (t0 > t1) return false;
    }
    return true;
}

// Walls shrunk by 5 cm so that a route grazing a wall end does not count as crossing it.
int walls_crossed(const std::vector<Box>& walls, glm::vec3 a, glm::vec3 b) {
    int crossed = 0;
    for (const Box& w : walls) {
        const glm::vec2 c(w.center.x, w.center.z), h(w.half.x - 0.05f, w.half.z - 0.05f);
        crossed += segment_hits_rect({a.x, a.z}, {b.x, b.z}, c - h, c + h);
    }
    return crossed;
}

float flat_distance(glm::vec3 a, glm::vec3 b) {
    return glm::distance(glm::vec2(a.x, a.z), glm::vec2(b.x, b.z));
}

// One baked 100 x 100 maze for the suite: a bake is the slow part.
class MazeNav : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        world_ = new MazeWorld(testing::make_maze_world(100, 100, 7));
        mesh_ = new NavMesh;
        mesh_->bake(world_->geometry);
        mesh_->wait();
    }
    static void TearDownTestSuite() {
        delete mesh_;
        delete world_;
    }

    // A cell `steps` cells of passage away from (x, y).
    static std::pair<int, int> cell_at_distance(int x, int y, int steps) {
        const std::vector<int> d = testing::cell_distances(*world_, x, y);
        const auto it = std::find(d.begin(), d.end(), steps);
        EXPECT_NE(it, d.end());
        const int i = int(it - d.begin());
        return {i / world_->height, i % world_->height};
    }

    // Runs frames until the agent's route is known; false if that takes over a second.
    static bool settle(Agents& agents, AgentId id) {
        for (int frame = 0; frame < 60 && agents.pending(id); ++frame) agents.update(kFrame);
        return !agents.pending(id);
    }

    static MazeWorld* world_;
    static NavMesh* mesh_;
};

MazeWorld* MazeNav::world_ = nullptr;
NavMesh* MazeNav::mesh_ = nullptr;

TEST_F(MazeNav, bake_should_cover_every_tile) {
    const BakeProgress p = mesh_->progress();
    EXPECT_EQ(p.state, BakeState::Ready);
    EXPECT_EQ(p.tiles_done, p.tiles_total);
    EXPECT_EQ(p.tiles_failed, 0);
    EXPECT_GT(p.polygons, 0);
}

TEST_F(MazeNav, path_between_far_cells_should_follow_the_corridors) {
    const glm::vec3 from = cell_center(0, 0), to = cell_center(99, 99);
    ASSERT_GT(walls_crossed(world_->walls, from, to), 0) << "the crossing check must see walls at all";

    PathFinder finder(*mesh_);
    const Path path = finder.find_path(from, to);
    ASSERT_EQ(path.status, PathStatus::Complete);
    ASSERT_GE(path.corners.size(), 2u);
    EXPECT_LT(flat_distance(path.corners.front(), from), 0.5f);
    EXPECT_LT(flat_distance(path.corners.back(), to), 0.5f);
    for (std::size_t i = 1; i < path.corners.size(); ++i)
        EXPECT_EQ(walls_crossed(world_->walls, path.corners[i - 1], path.corners[i]), 0)
            << "segment " << i << " of " << path.corners.size() - 1;
}

TEST_F(MazeNav, sliced_search_should_spread_over_calls_and_match_find_path) {
    const glm::vec3 from = cell_center(0, 0), to = cell_center(99, 99);
    PathFinder finder(*mesh_);
    const Path whole = finder.find_path(from, to);

    ASSERT_EQ(finder.begin(from, to), PathStatus::InProgress);
    int calls = 1;
    while (finder.step(1000) == PathStatus::InProgress) ++calls;
    const Path sliced = finder.result();
    EXPECT_GT(calls, 2);
    EXPECT_EQ(sliced.status, PathStatus::Complete);
    EXPECT_EQ(sliced.polygons.front(), whole.polygons.front());
    EXPECT_EQ(sliced.polygons.back(), whole.polygons.back());
    EXPECT_NEAR(sliced.length(), whole.length(), 0.01f * whole.length());
}

TEST_F(MazeNav, agent_should_reach_a_target_100_cells_of_path_away_as_remaining_distance_falls) {
    const auto [tx, ty] = cell_at_distance(50, 50, 100);
    const glm::vec3 target = cell_center(tx, ty);
    // The ghost's speeds, from nimble to sluggish: a slow turner runs wide and slides along walls.
    for (const auto& [speed, acceleration] : {std::pair{12.0f, 40.0f}, {7.0f, 8.0f}, {5.0f, 4.0f}}) {
        SCOPED_TRACE(speed);
        Agents agents(*mesh_);
        const AgentId ghost =
            agents.add(cell_center(50, 50), {.max_speed = speed, .acceleration = acceleration});
        agents.set_destination(ghost, target);
        ASSERT_TRUE(settle(agents, ghost));
        ASSERT_EQ(agents.path_status(ghost), PathStatus::Complete);

        // 100 cells of 10 units; turns cut inside the corridors, never more than a diagonal's worth.
        float remaining = agents.remaining_distance(ghost);
        EXPECT_GT(remaining, 0.6f * 1000.0f);
        EXPECT_LT(remaining, 1.0f * 1000.0f);
        EXPECT_GT(agents.corner_count(ghost), 10);

        const int limit = int(remaining / speed * 60.0f * 2.5f) + 120;
        int frame = 0;
        for (; frame < limit && agents.remaining_distance(ghost) > 0.05f; ++frame) {
            agents.update(kFrame);
            // No route is shorter than the straight line.
            ASSERT_GE(agents.remaining_distance(ghost), flat_distance(agents.position(ghost), target) - 0.01f)
                << "frame " << frame;
            if (frame % 60 == 59) {
                const float now = agents.remaining_distance(ghost);
                EXPECT_LT(now, remaining) << "frame " << frame;
                remaining = now;
            }
        }
        EXPECT_LT(frame, limit);
        EXPECT_LT(flat_distance(agents.position(ghost), target), 0.1f);
    }
}

// While the player walks, the corridor's far end slides along and the corners are patched, not
// recomputed: the figure must still be that of a fresh search.
TEST_F(MazeNav, remaining_distance_should_match_a_fresh_search_while_chasing) {
    PathFinder finder(*mesh_);
    const auto [px, py] = cell_at_distance(30, 30, 40);
    const Path walk = finder.find_path(cell_center(30, 30), cell_center(px, py));
    Agents agents(*mesh_);
    const AgentId ghost = agents.add(cell_center(30, 30), {.max_speed = 4.0f, .acceleration = 20.0f});

    glm::vec3 player = walk.corners[0] + 0.9f * (walk.corners[1] - walk.corners[0]);
    agents.set_destination(ghost, player);
    ASSERT_TRUE(settle(agents, ghost));
    std::size_t leg = 1;
    int checked = 0;
    for (int frame = 0; leg < walk.corners.size(); ++frame) {
        const glm::vec3 to = walk.corners[leg];
        player += std::min(1.0f, 7.0f / 60.0f / glm::distance(player, to)) * (to - player);
        if (glm::distance(player, to) < 1e-3f) ++leg;
        agents.set_destination(ghost, player);
        agents.update(kFrame);
        ASSERT_FALSE(agents.pending(ghost))
            << "a walking target should not need a new search, frame " << frame;
        if (frame % 30 == 0) {
            const float fresh = finder.find_path(agents.position(ghost), player).length();
            EXPECT_NEAR(agents.remaining_distance(ghost), fresh, 0.01f * fresh + 0.05f) << "frame " << frame;
            ++checked;
        }
    }
    EXPECT_GT(checked, 10);
}

TEST_F(MazeNav, warp_should_move_the_agent_there_and_search_its_route_again) {
    Agents agents(*mesh_);
    const glm::vec3 target = cell_center(60, 60);
    const AgentId ghost = agents.add(cell_center(10, 10), {.max_speed = 7.0f});
    agents.set_destination(ghost, target);
    ASSERT_TRUE(settle(agents, ghost));
    for (int frame = 0; frame < 30; ++frame) agents.update(kFrame);

    const glm::vec3 there = cell_center(80, 20);
    ASSERT_TRUE(agents.warp(ghost, there));
    EXPECT_LT(flat_distance(agents.position(ghost), there), 0.01f);
    EXPECT_TRUE(agents.pending(ghost));
    ASSERT_TRUE(settle(agents, ghost));

    PathFinder finder(*mesh_);
    const float expected = finder.find_path(there, target).length();
    EXPECT_NEAR(agents.remaining_distance(ghost), expected, 0.01f * expected);
}

TEST(NavBake, agents_should_be_pending_until_the_bake_finishes) {
    const MazeWorld world = testing::make_maze_world(20, 20, 3);
    NavMesh mesh;
    mesh.pause();
    mesh.bake(world.geometry, {.threads = 1});
    Agents agents(mesh);
    const glm::vec3 spawn = cell_center(0, 0);
    const AgentId ghost = agents.add(spawn, {.max_speed = 12.0f});
    agents.set_destination(ghost, cell_center(19, 19));

    for (int frame = 0; frame < 30; ++frame) agents.update(kFrame);
    EXPECT_TRUE(agents.pending(ghost));
    EXPECT_EQ(agents.position(ghost), spawn);
    EXPECT_TRUE(std::isinf(agents.remaining_distance(ghost)));
    const BakeProgress held = mesh.progress();
    EXPECT_EQ(held.state, BakeState::Baking);
    EXPECT_EQ(held.tiles_done, 0);
    EXPECT_NE(report(mesh, agents).find("pending"), std::string::npos);

    mesh.resume();
    mesh.wait();
    for (int frame = 0; frame < 60 && agents.pending(ghost); ++frame) agents.update(kFrame);
    EXPECT_FALSE(agents.pending(ghost));
    EXPECT_TRUE(std::isfinite(agents.remaining_distance(ghost)));
    const std::string text = report(mesh, agents);
    EXPECT_NE(text.find("ready"), std::string::npos) << text;
    EXPECT_EQ(text.find("pending"), std::string::npos) << text;
}

// A new bake frees the old mesh: agents must drop their corridors on it and wait for the new one.
TEST(NavBake, rebake_should_make_agents_pending_until_the_new_mesh_is_ready) {
    const MazeWorld world = testing::make_maze_world(20, 20, 3);
    NavMesh mesh;
    mesh.bake(world.geometry);
    mesh.wait();
    Agents agents(mesh);
    const AgentId ghost = agents.add(cell_center(0, 0), {.max_speed = 12.0f});
    agents.set_destination(ghost, cell_center(19, 19));
    for (int frame = 0; frame < 60 && agents.pending(ghost); ++frame) agents.update(kFrame);
    ASSERT_FALSE(agents.pending(ghost));

    mesh.pause();
    mesh.bake(world.geometry);
    EXPECT_TRUE(agents.pending(ghost));
    EXPECT_TRUE(std::isinf(agents.remaining_distance(ghost)));
    mesh.wait();
    for (int frame = 0; frame < 60 && agents.pending(ghost); ++frame) agents.update(kFrame);
    EXPECT_FALSE(agents.pending(ghost));
    EXPECT_TRUE(std::isfinite(agents.remaining_distance(ghost)));
}

// A wall longer than the floor's diagonal cuts it in two at any yaw; 30 and 45 degrees go through the
// triangle rasteriser, 0 and 90 through the axis-aligned span path.
TEST(NavBake, wall_at_any_yaw_should_split_the_floor) {
    for (const float degrees : {0.0f, 30.0f, 45.0f, 90.0f}) {
        SCOPED_TRACE(degrees);
        const glm::quat yaw = glm::angleAxis(glm::radians(degrees), glm::vec3(0, 1, 0));
        Geometry g;
        g.boxes.push_back({{0, -0.5f, 0}, {20, 0.5f, 20}});
        g.boxes.push_back({{0, 2.5f, 0}, {30, 2.5f, 0.25f}, yaw});
        NavMesh mesh;
        mesh.bake(g);
        mesh.wait();
        PathFinder finder(mesh);
        const glm::vec3 across = yaw * glm::vec3(0, 0, 8), along = yaw * glm::vec3(6, 0, 0);
        EXPECT_EQ(finder.find_path(-across + along, -across - along).status, PathStatus::Complete);
        EXPECT_EQ(finder.find_path(-across, across).status, PathStatus::Partial);
    }
}

}  // namespace
}  // namespace vd::nav

namespace vd::nav {
namespace {

// The cell a point lies in (10-unit cells, walls on the lines at 10k - 7.5), x major as the maze
// keeps them.
std::pair<int, int> cell_of(glm::vec3 p) {
    return {int(std::floor((p.x + 7.5f) / 10.0f)), int(std::floor((p.z + 7.5f) / 10.0f))};
}

// Whether the maze has an open passage between neighbouring cells a and b.
bool passage(const testing::MazeWorld& w, std::pair<int, int> a, std::pair<int, int> b) {
    using MazeGeneration::CellState;
    const int dx = b.first - a.first, dy = b.second - a.second;
    if (std::abs(dx) + std::abs(dy) != 1) return false;
    const CellState c = w.cell(a.first, a.second);
    return dx == 1 ? !has(c, CellState::Right) : dx == -1 ? !has(c, CellState::Left)
         : dy == 1 ? !has(c, CellState::Bottom) : !has(c, CellState::Top);
}

struct PathCase {
    const char* name;
    int size;
    std::pair<int, int> from;
    int steps;            // the target: the first cell this many cells of passage away
    glm::vec3 nudge{0};   // added to the target's centre (the same cell: a point beside it)
    bool container = false;  // a 1 x 2.4 x 1 box on the way out of the start cell
};

TEST(NavPaths, paths_should_stay_in_the_corridors_and_follow_the_cells_route) {
    const PathCase cases[] = {
        {"same cell", 100, {10, 10}, 0, {2.0f, 0.0f, 2.0f}},
        {"neighbours", 100, {10, 10}, 1},
        {"opposite corners", 100, {0, 0}, -1},
        {"around the container", 20, {5, 5}, 3, {}, true},
        {"at 200 x 200", 200, {100, 100}, 400},
    };
    for (const PathCase& c : cases) {
        SCOPED_TRACE(c.name);
        testing::MazeWorld w = testing::make_maze_world(c.size, c.size, 7);
        const glm::vec3 from = cell_center(c.from.first, c.from.second);
        std::pair<int, int> target = {c.size - 1, c.size - 1};
        if (c.steps >= 0) {
            const std::vector<int> d = testing::cell_distances(w, c.from.first, c.from.second);
            const auto it = std::find(d.begin(), d.end(), c.steps);
            ASSERT_NE(it, d.end());
            target = {int(it - d.begin()) / w.height, int(it - d.begin()) % w.height};
        }
        const glm::vec3 to = cell_center(target.first, target.second) + c.nudge;
        NavMesh mesh;
        mesh.bake(w.geometry);
        mesh.wait();
        PathFinder finder(mesh);
        Path path = finder.find_path(from, to);
        if (c.container) {
            // The container stands on the first leg of the free route, which must now go round it.
            ASSERT_GE(path.corners.size(), 2u);
            const glm::vec3 a = path.corners[0], b = path.corners[1];
            ASSERT_GT(flat_distance(a, b), 3.0f);
            const glm::vec3 middle = a + 0.5f * (b - a);
            const Box container{{middle.x, 1.2f, middle.z}, {0.5f, 1.2f, 0.5f}};
            ASSERT_EQ(walls_crossed({container}, a, b), 1);
            w.geometry.boxes.push_back(container);
            w.walls.push_back(container);
            mesh.bake(w.geometry);
            mesh.wait();
            path = finder.find_path(from, to);
        }
        ASSERT_EQ(path.status, PathStatus::Complete);
        ASSERT_GE(path.corners.size(), 2u);
        EXPECT_LT(flat_distance(path.corners.front(), from), 0.5f);
        EXPECT_LT(flat_distance(path.corners.back(), to), 0.5f);
        // No segment crosses a wall (or the container), and the cells it passes through, in order,
        // are the maze's route: each step to a neighbour through an open passage, never back.
        std::vector<std::pair<int, int>> cells{cell_of(path.corners.front())};
        for (std::size_t i = 1; i < path.corners.size(); ++i) {
            const glm::vec3 a = path.corners[i - 1], b = path.corners[i];
            EXPECT_EQ(walls_crossed(w.walls, a, b), 0) << "segment " << i;
            const int samples = int(flat_distance(a, b) / 0.05f) + 1;
            for (int k = 1; k <= samples; ++k) {
                const std::pair<int, int> here = cell_of(a + (b - a) * (float(k) / float(samples)));
                if (here == cells.back()) continue;
                EXPECT_TRUE(passage(w, cells.back(), here))
                    << cells.back().first << "," << cells.back().second << " to " << here.first << "," << here.second;
                cells.push_back(here);
            }
        }
        const int route = c.steps >= 0 ? c.steps
                                       : testing::cell_distances(w, c.from.first, c.from.second)
                                             [std::size_t(target.first * w.height + target.second)];
        EXPECT_EQ(int(cells.size()) - 1, route);
        EXPECT_EQ(cells.back(), target);
    }
}


// The cells' route runs through a corridor that a box fills from wall to wall: the search along
// the route finds no way, and the search of the whole mesh answers instead, whole or sliced.
TEST(NavPaths, a_blocked_corridor_should_give_the_partial_path_of_the_whole_mesh) {
    testing::MazeWorld w = testing::make_maze_world(20, 20, 7);
    const std::vector<int> d = testing::cell_distances(w, 5, 5);
    const auto it = std::find(d.begin(), d.end(), 4);
    ASSERT_NE(it, d.end());
    const glm::vec3 from = cell_center(5, 5);
    const glm::vec3 to = cell_center(int(it - d.begin()) / w.height, int(it - d.begin()) % w.height);
    NavMesh mesh;
    mesh.bake(w.geometry);
    mesh.wait();
    PathFinder finder(mesh);
    const Path open = finder.find_path(from, to);
    ASSERT_EQ(open.status, PathStatus::Complete);
    // A 10 x 10 block on the route's first turn fills the corridor there from wall to wall.
    ASSERT_GE(open.corners.size(), 3u);
    const glm::vec3 turn = open.corners[1];
    const glm::vec3 block{std::round((turn.x + 2.5f) / 10.0f) * 10.0f - 2.5f, 1.2f,
                          std::round((turn.z + 2.5f) / 10.0f) * 10.0f - 2.5f};
    w.geometry.boxes.push_back({block, {5.0f, 1.2f, 5.0f}});
    mesh.bake(w.geometry);
    mesh.wait();

    const Path whole = finder.find_path(from, to);
    EXPECT_EQ(whole.status, PathStatus::Partial);
    ASSERT_FALSE(whole.corners.empty());
    EXPECT_GT(flat_distance(whole.corners.back(), to), 5.0f);
    ASSERT_EQ(finder.begin(from, to), PathStatus::InProgress);
    PathStatus status = PathStatus::InProgress;
    for (int call = 0; call < 1000 && status == PathStatus::InProgress; ++call) status = finder.step(64);
    EXPECT_EQ(status, PathStatus::Partial);
    EXPECT_EQ(finder.result().polygons, whole.polygons);
}

}  // namespace
}  // namespace vd::nav
