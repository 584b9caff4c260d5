/*
 * Carves a maze and turns its standing walls into clones of a template under one parent. The start
 * hook replaces out-of-range sizes, then the build walks the cells x by x, recording what it has
 * placed so that a wall shared by two cells is made once. The finished walls go, in build order,
 * to the optional dressing.
 */
#include "maze/mazegen.h"

#include <string>
#include <vector>

#include "maze/dressing.h"
#include "maze/maze.h"
#include "platform/core/log.h"
#include "platform/scene/world.h"

namespace game {
namespace {

using MazeGeneration::CellState;

// Index k of the placed-walls array.
enum Kind { kTop = 0, kBottom = 1, kRight = 2, kLeft = 3 };

// Falls back to the default rather than clamping: 1001 becomes 100, not 1000.
std::int32_t checked(const char* name, std::int32_t value) {
    if (value >= 1 && value <= MazeGen::kMaxSize) return value;
    vd::log_line("MazeGen: " + std::string(name) + " " + std::to_string(value) + " is not between 1 and " +
                 std::to_string(MazeGen::kMaxSize) + "; using " + std::to_string(MazeGen::kDefaultSize));
    return MazeGen::kDefaultSize;
}

std::size_t nodes_in(const vd::PrefabNode& node) {
    std::size_t n = 1;
    for (const vd::PrefabNode& child : node.children) n += nodes_in(child);
    return n;
}

}  // namespace

void MazeGen::start() {
    Dispcell(checked("columns", columns), checked("rows", rows));
}

// Sizes are not checked here: with a template and parent present, one below 1 makes the Maze
// constructor throw.
std::int32_t MazeGen::Dispcell(std::int32_t columns, std::int32_t rows) {
    vd::World& w = vd::world();
    // Without a template or a parent there is nothing to build into: say so once and leave the
    // maze empty rather than fail later.
    if (!wall) {
        vd::log_line("MazeGen: no wall template set; the maze stays empty");
        return 0;
    }
    const vd::Object maze1 = w.find("Maze1");
    if (!maze1) {
        vd::log_line("MazeGen: no active \"Maze1\" in the scene; the maze stays empty");
        return 0;
    }

    const MazeGeneration::Maze maze(columns, rows);
    std::vector<std::int32_t> placed(std::size_t(columns) * rows * 4, 0);
    auto at = [&](std::int32_t x, std::int32_t y, Kind k) -> std::int32_t& {
        return placed[(std::size_t(x) * rows + y) * 4 + k];
    };

    const vd::Quat straight(1, 0, 0, 0);
    const vd::Quat quarter = glm::normalize(vd::Quat(1, 0, 1, 0));  // (x 0, y 1, z 0, w 1)
    std::int32_t made = 0;
    std::vector<vd::Object> walls;
    // The count with no wall opened, an upper bound: 20,200 for 100 x 100. Carving opens one wall
    // per cell but the first, 9,999, which leaves 10,201.
    walls.reserve(std::size_t(columns) * rows * 2 + columns + rows);
    std::size_t per_wall = 0;
    for (const vd::PrefabNode& root : wall.prefab->roots) per_wall += nodes_in(root);
    w.reserve(walls.capacity() * per_wall);
    auto build = [&](std::int32_t x, std::int32_t y, Kind k, vd::Vec3 position, vd::Quat rotation) {
        vd::Object clone = w.instantiate(*wall.prefab, position, rotation);
        clone.set_parent(maze1, true);
        walls.push_back(clone);
        at(x, y, k) = 1;
        ++made;
    };

    for (std::int32_t x = 0; x < columns; ++x) {
        for (std::int32_t y = 0; y < rows; ++y) {
            const CellState cell = maze(x, y);
            const float fx = 10.0f * float(x), fy = 10.0f * float(y);
            // The border test comes first and keeps the neighbour lookup inside the array. Cells
            // above and to the left are already done, so the first cell to reach a shared wall
            // builds it: (0, 0) places its Bottom, and (0, 1) then skips its Top.
            if (MazeGeneration::has(cell, CellState::Top) && (y == 0 || at(x, y - 1, kBottom) != 1))
                build(x, y, kTop, {fx, 2.5f, fy}, straight);
            if (MazeGeneration::has(cell, CellState::Right) && (x == columns - 1 || at(x + 1, y, kLeft) != 1))
                build(x, y, kRight, {fx + 10, 2.5f, fy - 5}, quarter);
            if (MazeGeneration::has(cell, CellState::Bottom) && (y == rows - 1 || at(x, y + 1, kTop) != 1))
                build(x, y, kBottom, {fx, 2.5f, fy + 10}, straight);
            if (MazeGeneration::has(cell, CellState::Left) && (x == 0 || at(x - 1, y, kRight) != 1))
                build(x, y, kLeft, {fx, 2.5f, fy - 5}, quarter);
        }
    }
    // Dress draws a mark for each wall mesh in list order, so changing the build order above would
    // move the marks.
    if (auto* dressing = object().get<MazeDressing>()) dressing->Dress(maze, walls);
    return made;
}

}  // namespace game
