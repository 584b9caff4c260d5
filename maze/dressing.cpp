#include "maze/dressing.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <utility>

#include "maze/maze.h"
#include "platform/core/random.h"
#include "platform/render/components.h"
#include "platform/scene/world.h"

namespace game {
namespace {

using MazeGeneration::CellState;

constexpr std::int32_t kMarks = 4;  // cells of the wall's "marks" picture
constexpr float kHalfWall = 0.25f;  // half a wall's thickness

// A cluster of candles standing at `foot` (world), the wall behind them along `along`: a light
// and a wax and a flame mesh a candle, added to the wall's own object. No object is made: the
// scene's objects are the game's state (its hash counts them), the dressing is not.
void light_candles(vd::Object wall, vd::Generator& rng, vd::Vec3 foot, vd::Vec3 along) {
    const vd::Quat to_wall = glm::inverse(wall.rotation());
    const auto local = [&](vd::Vec3 world) { return to_wall * (world - wall.position()); };
    auto* light = wall.add<vd::render::TorchLight>();
    light->color = {1.0f, 0.6f, 0.25f, 1};
    light->intensity = 0.8f;
    light->range = 7;
    light->flicker = 0.3f;
    light->center = local(foot + vd::Vec3(0, 0.35f, 0));
    const vd::Vec3 out = glm::cross(along, vd::Vec3(0, 1, 0));  // away from the wall
    const int count = 2 + rng.next(3);
    for (int i = 0; i < count; ++i) {
        const float height = 0.12f + 0.04f * float(rng.next(6));  // 0.12 to 0.32
        const float side = (float(i) - float(count - 1) * 0.5f) * 0.13f + 0.01f * float(rng.next(5));
        const vd::Vec3 at = foot + along * side + out * (0.03f * float(rng.next(4)));
        auto* wax = wall.add<vd::render::Mesh>();
        wax->shape = "capsule";
        wax->center = local(at + vd::Vec3(0, height * 0.5f, 0));
        wax->size = {0.075f, height, 0.075f};
        wax->color = {0.84f, 0.79f, 0.66f, 1};
        auto* fire = wall.add<vd::render::Mesh>();
        fire->shape = "sphere";
        fire->center = local(at + vd::Vec3(0, height + 0.045f, 0));
        fire->size = {0.04f, 0.085f, 0.04f};
        fire->color = {1.0f, 0.72f, 0.35f, 1};
        fire->emission = 3;
    }
}

// A wall's place: the middle of the segment it covers on the floor, in tenths of a unit (the
// template's box is 10 long along its local x and centred at local (-2.5, 0, -7.5)).
std::pair<int, int> middle_of(vd::Object wall) {
    const vd::Vec3 m = wall.position() + wall.rotation() * vd::Vec3(-2.5f, 0, -7.5f);
    return {int(std::lround(m.x * 10)), int(std::lround(m.z * 10))};
}

}  // namespace

std::uint64_t MazeDressing::SeedOf(const MazeGeneration::Maze& maze) {
    std::uint64_t h = 1469598103934665603ull;  // FNV-1a over the cells, x major
    for (std::int32_t x = 0; x < maze.width(); ++x)
        for (std::int32_t y = 0; y < maze.height(); ++y) h = (h ^ std::uint64_t(std::int32_t(maze(x, y)))) * 1099511628211ull;
    return h;
}

void MazeDressing::Dress(const MazeGeneration::Maze& maze, const std::vector<vd::Object>& walls) {
    vd::Generator rng(SeedOf(maze));
    // Hashed, and packed into one number: a tree of 10,201 places cost a millisecond here.
    const auto key = [](std::pair<int, int> place) {
        return (std::uint64_t(std::uint32_t(place.first)) << 32) | std::uint32_t(place.second);
    };
    std::unordered_map<std::uint64_t, vd::Object> by_place;
    by_place.reserve(walls.size());
    for (const vd::Object& wall : walls) {
        auto* mesh = wall.get<vd::render::Mesh>();
        if (!mesh) continue;
        mesh->mark = rng.next(100) < marked_percent ? 1 + rng.next(kMarks) : 0;
        by_place.emplace(key(middle_of(wall)), wall);
    }

    // Candles against one standing wall of a rare cell, somewhere along it.
    struct Side {
        CellState wall;
        vd::Vec3 offset;  // from the cell's centre to the wall's face
        vd::Vec3 along;
    };
    const std::array<Side, 4> sides{{
        {CellState::Top, {0, 0, -5 + kHalfWall}, {1, 0, 0}},
        {CellState::Bottom, {0, 0, 5 - kHalfWall}, {-1, 0, 0}},
        {CellState::Left, {-5 + kHalfWall, 0, 0}, {0, 0, -1}},
        {CellState::Right, {5 - kHalfWall, 0, 0}, {0, 0, 1}},
    }};
    for (std::int32_t x = 0; x < maze.width(); ++x)
        for (std::int32_t y = 0; y < maze.height(); ++y) {
            if (rng.next(1000) >= candles_per_mille) continue;
            std::array<const Side*, 4> standing{};
            int n = 0;
            for (const Side& s : sides)
                if (MazeGeneration::has(maze(x, y), s.wall)) standing[std::size_t(n++)] = &s;
            if (n == 0) continue;
            const Side& s = *standing[std::size_t(rng.next(n))];
            const vd::Vec3 centre(10.0f * float(x) - 2.5f, 0, 10.0f * float(y) - 2.5f);
            const float along = float(rng.next(9) - 4) * 0.8f;
            // A hand's width off the wall's face.
            const vd::Vec3 foot = centre + s.offset - glm::normalize(s.offset) * 0.18f + s.along * along;
            const vd::Vec3 middle = centre + glm::normalize(s.offset) * 5.0f;
            const auto wall = by_place.find(key({int(std::lround(middle.x * 10)), int(std::lround(middle.z * 10))}));
            if (wall != by_place.end()) light_candles(wall->second, rng, foot, s.along);
        }
}

}  // namespace game
