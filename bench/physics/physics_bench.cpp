// The physics service on the game's world: 10,201 maze walls built either way, then steps with
// the bodies of a game in play.
//
//   Walls/Setup/<build>   world, floor and walls, then the first two steps (counters, ms)
//   Walls/Step/<build>    one step; counters median_us and p99_us over all steps measured, and
//                         the touching pairs and contact begins of an average step
//
// The build names a WallBuild and, for compounds, the tile side in units (0: one compound).
#include <algorithm>
#include <chrono>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "tests/physics/scene.h"

namespace vd::physics {
namespace {

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

const std::vector<Wall>& maze() {
    static const std::vector<Wall> walls = scene::maze_walls();
    return walls;
}

WallsDef walls_def(const benchmark::State& state) {
    WallsDef def;
    def.walls = maze();
    def.build = state.range(0) == 0 ? WallBuild::Objects : WallBuild::Compound;
    def.tile = static_cast<float>(state.range(1));
    return def;
}

void add_maze(World& world, const WallsDef& def) {
    scene::add_floor(world, 1, 500.0f, {492.5f, 0.0f, 492.5f});
    world.create_walls(def);
}

void Setup(benchmark::State& state) {
    const WallsDef def = walls_def(state);
    double first = 0, second = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        {
            World world;
            add_maze(world, def);
            state.SetIterationTime(ms_since(start) / 1000.0);
            world.create(character_def({497.5f, 0.9f, 497.5f}));
            world.step();
            first += world.stats().step_ms;
            world.step();
            second += world.stats().step_ms;
        }
    }
    state.counters["first_step_ms"] = first / static_cast<double>(state.iterations());
    state.counters["second_step_ms"] = second / static_cast<double>(state.iterations());
}

// A game in play around the middle of the maze: a player walking with a stick that turns every
// second, a ghost circling it, six items and four breakable boxes, one item dropped every two
// seconds, five bullets in flight (each gone at its first contact or after a second), an aircraft.
class Game {
public:
    explicit Game(const WallsDef& def) {
        add_maze(world_, def);
        BodyDef player = character_def(centre_ + glm::vec3(0, 0.9f, 0));
        player.layer = player_layer;
        player_ = world_.create(player);
        BodyDef ghost;
        ghost.type = Type::Kinematic;
        ghost.shape = Shape::capsule(0.5f, 2.0f);
        ghost.position = centre_ + glm::vec3(3, 1, 0);
        ghost_ = world_.create(ghost);
        for (int i = 0; i < 10; ++i) {
            BodyDef item = scene::item_def(centre_ + glm::vec3(-3 + 0.7f * i, 0.25f, 2), 10 + i);
            if (i >= 6) item.shape = Shape::box(glm::vec3(0.4f));
            items_.push_back(world_.create(item));
        }
        BodyDef aircraft;
        aircraft.type = Type::Kinematic;
        aircraft.shape = Shape::box({3, 1, 5});
        aircraft.position = {500, 30, 0};
        aircraft.velocity = {0, 0, 10};
        world_.create(aircraft);
        for (int i = 0; i < 120; ++i) frame();
    }

    // The game's side of a frame, then the step; returns the step's time, ms.
    double frame() {
        ++frame_;
        if (frame_ % 60 == 0) {
            const float a = std::uniform_real_distribution<float>(0, 6.2832f)(rng_);
            stick_ = 4.0f * glm::vec3(std::cos(a), 0, std::sin(a));
        }
        world_.walk(player_, stick_);
        const glm::vec3 at = world_.transform(player_).position;
        const float t = static_cast<float>(frame_) / 60.0f;
        world_.move_to(ghost_, at + glm::vec3(3 * std::cos(t), 0.1f, 3 * std::sin(t)), {1, 0, 0, 0});
        if (frame_ % 120 == 0) {
            const BodyId item = items_[(frame_ / 120) % 6];
            world_.set_transform(item, at + glm::vec3(0, 1.5f, 0.8f), {1, 0, 0, 0});
            world_.set_velocity(item, {0, 0, 2});
        }
        while (bullets_.size() < 5) {
            const float a = std::uniform_real_distribution<float>(0, 6.2832f)(rng_);
            const glm::vec3 dir{std::cos(a), 0, std::sin(a)};
            BodyDef bullet = scene::bullet_def(at + 0.6f * dir, dir, 1000 + frame_);
            bullet.layer = bullet_layer;
            bullet.mask = ~(player_layer | bullet_layer);
            bullets_.push_back({world_.create(bullet), frame_});
        }

        world_.step();

        for (const Contact& c : world_.contact_begins()) {
            for (auto& b : bullets_) {
                if (b.body == c.a || b.body == c.b) b.born = -1000;
            }
        }
        std::erase_if(bullets_, [&](const Bullet& b) {
            const bool gone = frame_ - b.born > 60;
            if (gone) world_.destroy(b.body);
            return gone;
        });
        return world_.stats().step_ms;
    }

    Stats stats() const { return world_.stats(); }

private:
    static constexpr std::uint32_t player_layer = 2, bullet_layer = 4;
    struct Bullet {
        BodyId body;
        int born;
    };
    World world_;
    glm::vec3 centre_{497.5f, 0.0f, 497.5f};  // of cell (50, 50)
    BodyId player_, ghost_;
    std::vector<BodyId> items_;
    std::vector<Bullet> bullets_;
    glm::vec3 stick_{4, 0, 0};
    std::mt19937 rng_{11};
    int frame_ = 0;
};

void Step(benchmark::State& state) {
    Game game(walls_def(state));
    std::vector<double> samples;
    double touching = 0, begins = 0;
    for (auto _ : state) {
        const double ms = game.frame();
        samples.push_back(ms);
        state.SetIterationTime(ms / 1000.0);
        touching += game.stats().touching;
        begins += game.stats().begins;
    }
    // What the steps had to do: collider pairs touching, and contact begins, on average.
    state.counters["touching"] = touching / static_cast<double>(samples.size());
    state.counters["begins"] = begins / static_cast<double>(samples.size());
    std::sort(samples.begin(), samples.end());
    state.counters["median_us"] = 1000.0 * samples[samples.size() / 2];
    state.counters["p99_us"] = 1000.0 * samples[samples.size() * 99 / 100];
    state.counters["max_us"] = 1000.0 * samples.back();
}

// {0, 0}: one object per wall; {1, tile}: compounds of square tiles (0: one for the whole maze).
void Builds(benchmark::internal::Benchmark* b) {
    b->ArgNames({"compound", "tile"});
    b->Args({0, 0});
    for (const int tile : {0, 200, 100, 50, 25}) b->Args({1, tile});
    b->UseManualTime()->Unit(benchmark::kMillisecond);
}

BENCHMARK(Setup)->Name("Walls/Setup")->Apply(Builds)->Iterations(10);
BENCHMARK(Step)->Name("Walls/Step")->Apply(Builds)->Iterations(6000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vd::physics
