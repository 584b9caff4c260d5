#include <gtest/gtest.h>

#include <set>
#include <tuple>

#include "game_fixture.h"
#include "maze/mazegen.h"
#include "platform/app/frame.h"
#include "platform/core/log.h"
#include "platform/scene/resources.h"
#include "platform/scene/world.h"

namespace game {
namespace {

// A wall as the segment it covers on the floor, rounded to tenths: the template's box is 10 long
// along its local x and centred at local (-2.5, 0, -7.5).
struct Segment {
    int x0, z0, x1, z1;
    auto operator<=>(const Segment&) const = default;
};

Segment covered(vd::Object wall) {
    const vd::Vec3 centre = wall.position() + wall.rotation() * vd::Vec3(-2.5f, 0, -7.5f);
    const vd::Vec3 half = wall.rotation() * vd::Vec3(5, 0, 0);
    auto tenth = [](float v) { return int(std::lround(v * 10)); };
    const vd::Vec3 a = centre - half, b = centre + half;
    Segment s{tenth(a.x), tenth(a.z), tenth(b.x), tenth(b.z)};
    if (std::tie(s.x1, s.z1) < std::tie(s.x0, s.z0)) s = {s.x1, s.z1, s.x0, s.z0};
    return s;
}

class MazeGenTest : public ::testing::Test {
protected:
    void SetUp() override { test::start_game_process(); }

    // A scene with "Maze1" and a MazeGen that has the wall template, not yet started.
    MazeGen* make_builder(bool with_template = true, bool with_parent = true) {
        if (with_parent) vd::world().create("Maze1");
        auto* gen = vd::world().create("Builder").add<MazeGen>();
        if (with_template) {
            gen->wall.name = "Wall";
            gen->wall.prefab = vd::resources().template_("Wall");
        }
        return gen;
    }
};

TEST_F(MazeGenTest, the_game_scene_starts_with_10201_walls_under_Maze1_closing_every_cell) {
    ASSERT_TRUE(vd::world().load_now("SampleScene"));
    vd::run_frame();
    const vd::Object maze1 = vd::world().find("Maze1");
    ASSERT_EQ(maze1.child_count(), 10201u);

    std::set<Segment> segments;
    for (std::size_t i = 0; i < maze1.child_count(); ++i) {
        const vd::Object wall = maze1.child(i);
        ASSERT_EQ(wall.name(), "Wall(Clone)");
        EXPECT_FLOAT_EQ(wall.position().y, 2.5f);
        segments.insert(covered(wall));
    }
    // One object per wall: no two stand on the same segment.
    EXPECT_EQ(segments.size(), 10201u);
    // Every segment lies on the cell grid: lines at 10k - 7.5, from one corner to the next.
    for (const Segment& s : segments) {
        EXPECT_EQ(((s.x0 + 75) % 100 + 100) % 100 == 0 || ((s.z0 + 75) % 100 + 100) % 100 == 0, true);
        EXPECT_EQ(std::abs(s.x1 - s.x0) + std::abs(s.z1 - s.z0), 100);
    }
    // The border is closed: all 400 outer segments stand.
    int border = 0;
    for (int k = 0; k < 100; ++k) {
        const int a = 100 * k - 75, b = a + 100;
        border += segments.count({a, -75, b, -75}) + segments.count({a, 9925, b, 9925}) +
                  segments.count({-75, a, -75, b}) + segments.count({9925, a, 9925, b});
    }
    EXPECT_EQ(border, 400);
}

// The layout of the walls as one number, to compare two runs.
std::size_t layout_hash() {
    const vd::Object maze1 = vd::world().find("Maze1");
    std::size_t h = maze1.child_count();
    for (std::size_t i = 0; i < maze1.child_count(); ++i) {
        const Segment s = covered(maze1.child(i));
        for (int v : {s.x0, s.z0, s.x1, s.z1}) h = h * 1000003u ^ std::size_t(v);
    }
    return h;
}

TEST_F(MazeGenTest, a_seed_replays_the_same_maze_and_another_seed_carves_a_new_one) {
    auto run = [](std::uint64_t seed) {
        test::start_game_process(seed);
        vd::world().load_now("SampleScene");
        vd::run_frame();
        return layout_hash();
    };
    const std::size_t first = run(5);
    EXPECT_EQ(run(5), first);
    EXPECT_NE(run(6), first);
}

TEST_F(MazeGenTest, a_maze_one_row_high_keeps_only_its_outline) {
    MazeGen* gen = make_builder();
    EXPECT_EQ(gen->Dispcell(7, 1), 7 + 7 + 1 + 1);
    const vd::Object maze1 = vd::world().find("Maze1");
    std::set<Segment> segments;
    for (std::size_t i = 0; i < maze1.child_count(); ++i) segments.insert(covered(maze1.child(i)));
    for (int x = 0; x < 7; ++x) {
        EXPECT_TRUE(segments.count({100 * x - 75, -75, 100 * x + 25, -75})) << "top of " << x;
        EXPECT_TRUE(segments.count({100 * x - 75, 25, 100 * x + 25, 25})) << "bottom of " << x;
    }
    EXPECT_TRUE(segments.count({-75, -75, -75, 25}));
    EXPECT_TRUE(segments.count({625, -75, 625, 25}));
}

TEST_F(MazeGenTest, a_missing_template_or_Maze1_gives_one_log_line_and_no_walls) {
    struct Case {
        bool with_template, with_parent;
        const char* line;
    } cases[] = {
        {false, true, "MazeGen: no wall template set; the maze stays empty"},
        {true, false, "MazeGen: no active \"Maze1\" in the scene; the maze stays empty"},
    };
    for (const auto& c : cases) {
        test::start_game_process();
        MazeGen* gen = make_builder(c.with_template, c.with_parent);
        vd::LogCapture log;
        const std::size_t before = vd::world().object_count();
        vd::run_frame();  // its start builds the maze
        EXPECT_EQ(log.lines(), std::vector<std::string>{c.line});
        EXPECT_EQ(vd::world().object_count(), before);
        EXPECT_EQ(gen->Dispcell(3, 3), 0);
    }
}

TEST_F(MazeGenTest, the_maze_size_comes_from_its_fields_and_a_size_out_of_range_falls_back_to_100) {
    // A perfect maze of c x r cells keeps c (r + 1) + (c + 1) r - (c r - 1) walls: all but one per
    // passage of its spanning tree.
    struct Case {
        std::int32_t columns, rows;
        std::size_t walls;
        std::vector<std::string> log;
    } cases[] = {
        {5, 3, 24, {}},
        {1, 1, 4, {}},
        {0, 3, 404, {"MazeGen: columns 0 is not between 1 and 1000; using 100"}},
        {5, 1001, 606, {"MazeGen: rows 1001 is not between 1 and 1000; using 100"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.columns << " x " << c.rows);
        test::start_game_process();
        MazeGen* gen = make_builder();
        gen->columns = c.columns;
        gen->rows = c.rows;
        vd::LogCapture log;
        vd::run_frame();  // its start builds the maze
        EXPECT_EQ(log.lines(), c.log);
        EXPECT_EQ(vd::world().find("Maze1").child_count(), c.walls);
    }
}

}  // namespace
}  // namespace game
