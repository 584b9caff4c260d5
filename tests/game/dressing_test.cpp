// The maze's dressing: the same seed dresses its maze the same way, the dressing takes no draw
// from the game's generators, makes no object (the state hash counts objects) and adds nothing
// that collides.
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
    std::size_t objects = 0;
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
    for (std::size_t i = 0; i < maze1.child_count(); ++i) {
        const vd::Object wall = maze1.child(i);
        d.marks.push_back(wall.get<vd::render::Mesh>()->mark);
        if (const auto* light = wall.get<vd::render::TorchLight>()) {
            const vd::Vec3 p = wall.position() + wall.rotation() * light->center;
            d.candles.push_back(std::to_string(int(p.x * 100)) + "," + std::to_string(int(p.z * 100)));
        }
    }
    d.objects = vd::world().object_count();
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
    EXPECT_EQ(dressed.objects, plain.objects) << "no object made";
    EXPECT_TRUE(plain.candles.empty());
}

TEST(MazeDressing, adds_light_and_meshes_but_nothing_that_collides_or_moves) {
    dress(5, true);
    const vd::Object maze1 = vd::world().find("Maze1");
    int lights = 0, candle_meshes = 0;
    for (std::size_t w = 0; w < maze1.child_count(); ++w) {
        const vd::Object wall = maze1.child(w);
        int colliders = 0, meshes = 0;
        for (std::size_t i = 0; i < wall.component_count(); ++i) {
            const std::string type = wall.component(i)->type();
            lights += type == "TorchLight";
            meshes += type == "Mesh";
            colliders += type == "BoxCollider";
            EXPECT_TRUE(type == "TorchLight" || type == "Mesh" || type == "BoxCollider") << type;
        }
        EXPECT_EQ(colliders, 1) << "the wall's own";
        candle_meshes += meshes - 1;
    }
    EXPECT_GT(lights, 40);
    EXPECT_GE(candle_meshes, lights * 4) << "two candles at least a cluster, each a wax and a flame";
    EXPECT_TRUE(vd::render::fixed_in_place(maze1.child(0)));
}

}  // namespace
}  // namespace game
