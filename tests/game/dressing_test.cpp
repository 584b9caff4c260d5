// The maze's dressing: the same seed dresses its maze the same way, the dressing takes no draw
// from the game's generators, and it adds nothing that collides.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game_fixture.h"
#include "maze/dressing.h"
#include "maze/mazegen.h"
#include "platform/app/frame.h"
#include "platform/core/random.h"
#include "platform/render/components.h"
#include "platform/scene/resources.h"
#include "platform/scene/world.h"

namespace game {
namespace {

// What a dressed maze looks like, as numbers: each wall's mark, each candle's place.
struct Dressed {
    std::vector<int> marks;
    std::vector<std::string> candles;
    std::vector<std::int32_t> next_draws;  // the game's own draws after the scene's start
    bool operator==(const Dressed&) const = default;
};

Dressed dress(std::uint64_t seed, bool dressing) {
    test::start_game_process(seed);
    vd::world().create("Maze1");
    vd::Object builder = vd::world().create("MazeBuilder");
    auto* gen = builder.add<MazeGen>();
    gen->wall.name = "Wall";
    gen->wall.prefab = vd::resources().template_("Wall");
    if (dressing) builder.add<MazeDressing>();
    vd::run_frame();  // its start builds the maze
    Dressed d;
    const vd::Object maze1 = vd::world().find("Maze1");
    for (std::size_t i = 0; i < maze1.child_count(); ++i) d.marks.push_back(maze1.child(i).get<vd::render::Mesh>()->mark);
    for (std::size_t i = 0; i < builder.child_count(); ++i) {
        const vd::Vec3 p = builder.child(i).position();
        d.candles.push_back(std::to_string(int(p.x * 100)) + "," + std::to_string(int(p.z * 100)));
    }
    for (int i = 0; i < 8; ++i) d.next_draws.push_back(vd::Random::range(0, 1 << 30));
    vd::Generator after;  // the next generator's seed comes from the process sequence
    d.next_draws.push_back(after.next(1 << 30));
    return d;
}

TEST(MazeDressing, a_seed_dresses_its_maze_the_same_way_and_another_seed_otherwise) {
    const Dressed first = dress(5, true);
    EXPECT_EQ(dress(5, true), first);
    const Dressed other = dress(6, true);
    EXPECT_NE(other.marks, first.marks);
    EXPECT_NE(other.candles, first.candles);

    // Some walls of each mark, most of them plain; a rare cell has candles.
    std::vector<int> kinds(5, 0);
    for (int m : first.marks) {
        ASSERT_GE(m, 0);
        ASSERT_LE(m, 4);
        ++kinds[std::size_t(m)];
    }
    for (int m = 1; m <= 4; ++m) EXPECT_GT(kinds[std::size_t(m)], 100) << "mark " << m;
    EXPECT_GT(kinds[0], int(first.marks.size()) * 3 / 4);
    EXPECT_GT(first.candles.size(), 40u);
    EXPECT_LT(first.candles.size(), 400u);
}

TEST(MazeDressing, takes_no_draw_from_the_games_generators_and_leaves_the_maze_as_carved) {
    const Dressed plain = dress(5, false), dressed = dress(5, true);
    EXPECT_EQ(dressed.next_draws, plain.next_draws);
    EXPECT_EQ(dressed.marks.size(), plain.marks.size()) << "the same walls";
    EXPECT_TRUE(plain.candles.empty());
}

TEST(MazeDressing, adds_light_and_meshes_but_nothing_that_collides_or_moves) {
    dress(5, true);
    const vd::Object builder = vd::world().find("MazeBuilder");
    ASSERT_GT(builder.child_count(), 0u);
    std::vector<vd::Object> todo{builder};
    int lights = 0, meshes = 0;
    while (!todo.empty()) {
        const vd::Object o = todo.back();
        todo.pop_back();
        for (std::size_t i = 0; i < o.component_count(); ++i) {
            const std::string type = o.component(i)->type();
            lights += type == "TorchLight";
            meshes += type == "Mesh";
            EXPECT_TRUE(type == "TorchLight" || type == "Mesh" || type == "MazeGen" || type == "MazeDressing") << type;
        }
        for (std::size_t i = 0; i < o.child_count(); ++i) todo.push_back(o.child(i));
    }
    EXPECT_EQ(std::size_t(lights), builder.child_count()) << "one light a cluster";
    EXPECT_GE(meshes, lights * 4) << "two candles at least a cluster, each a wax and a flame";
    for (std::size_t i = 0; i < builder.child_count(); ++i) EXPECT_TRUE(vd::render::fixed_in_place(builder.child(i)));
}

}  // namespace
}  // namespace game
