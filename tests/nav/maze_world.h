/*
 * Builds wall boxes and a floor from a seeded maze, and measures walking distance over the same
 * cells, so that a test can hold a baked mesh against the maze itself. make_maze_world fills the
 * cell flags and the boxes in one pass; cell_distances then reads the flags alone. Both index a
 * cell as x * height + y, which callers undo with / height and % height.
 */
#pragma once
// The game's maze as navigation geometry, for the nav tests and benchmarks: 10-unit cells, walls
// 10 x 5 x 0.5 standing on a floor whose top is y = 0.
#include <cstdint>
#include <deque>
#include <glm/vec3.hpp>
#include <random>
#include <vector>

#include "maze/maze.h"
#include "platform/nav/geometry.h"

namespace vd::nav::testing {

// Cell x spans 10x - 7.5 to 10x + 2.5, so cell 0 is centred on -2.5 and its low wall stands at
// -7.5.
inline glm::vec3 cell_center(int x, int y) {
    return {10.0f * x - 2.5f, 0.0f, 10.0f * y - 2.5f};
}

struct MazeWorld {
    int width = 0;
    int height = 0;
    std::vector<MazeGeneration::CellState> cells;  // x major, as the maze keeps them
    // Without the floor, which a crossing check in the x-z plane would meet everywhere. geometry
    // holds copies, so a box added later must go into both.
    std::vector<Box> walls;
    Geometry geometry;  // the walls and the floor

    MazeGeneration::CellState cell(int x, int y) const { return cells[std::size_t(x * height + y)]; }
};

inline MazeWorld make_maze_world(int width, int height, std::uint32_t seed) {
    using MazeGeneration::CellState;
    std::mt19937 rng(seed);
    const MazeGeneration::Maze maze(width, height, [&rng](std::int32_t bound) {
        // The distribution includes both ends: a bound of 4 draws 0 to 3. Its algorithm is left to
        // the standard library, so one seed may give another maze elsewhere.
        return std::int32_t(std::uniform_int_distribution<std::int32_t>(0, bound - 1)(rng));
    });
    MazeWorld w;
    w.width = width;
    w.height = height;
    const glm::vec3 along_x(5.0f, 2.5f, 0.25f), along_z(0.25f, 2.5f, 5.0f);
    const auto x_wall = [&](int x, int y) {
        w.walls.push_back({{10.0f * x - 2.5f, 2.5f, 10.0f * y - 7.5f}, along_x});
    };
    const auto z_wall = [&](int x, int y) {
        w.walls.push_back({{10.0f * x - 7.5f, 2.5f, 10.0f * y - 2.5f}, along_z});
    };
    for (int x = 0; x < width; ++x)
        for (int y = 0; y < height; ++y) {
            const CellState c = maze(x, y);
            w.cells.push_back(c);
            // A wall shared by two cells is added once, as the Top or Left of the higher one,
            // which relies on both cells' flags agreeing; the last row and column close the far
            // sides.
            if (has(c, CellState::Top)) x_wall(x, y);
            if (has(c, CellState::Left)) z_wall(x, y);
            if (y == height - 1 && has(c, CellState::Bottom)) x_wall(x, y + 1);
            if (x == width - 1 && has(c, CellState::Right)) z_wall(x + 1, y);
        }
    w.geometry.boxes = w.walls;
    w.geometry.boxes.push_back(
        {{5.0f * width - 7.5f, -0.5f, 5.0f * height - 7.5f}, {5.0f * width, 0.5f, 5.0f * height}});
    return w;
}

// Steps along open passages from cell (x, y) to every cell (breadth first), x major.
inline std::vector<int> cell_distances(const MazeWorld& w, int x, int y) {
    using MazeGeneration::CellState;
    // -1 means not yet reached, and stays for a cell that no passage leads to.
    std::vector<int> d(w.cells.size(), -1);
    std::deque<std::pair<int, int>> open{{x, y}};
    d[std::size_t(x * w.height + y)] = 0;
    while (!open.empty()) {
        const auto [cx, cy] = open.front();
        open.pop_front();
        const int here = d[std::size_t(cx * w.height + cy)];
        const struct {
            CellState wall;
            int dx, dy;
        } moves[] = {{CellState::Top, 0, -1},
                     {CellState::Bottom, 0, 1},
                     {CellState::Left, -1, 0},
                     {CellState::Right, 1, 0}};
        for (const auto& m : moves) {
            const int nx = cx + m.dx, ny = cy + m.dy;
            // The bounds matter where a border cell has an open outer side.
            if (has(w.cell(cx, cy), m.wall) || nx < 0 || ny < 0 || nx >= w.width || ny >= w.height) continue;
            int& nd = d[std::size_t(nx * w.height + ny)];
            if (nd < 0) {
                // Set on queueing, not on popping, so no cell is queued twice.
                nd = here + 1;
                open.push_back({nx, ny});
            }
        }
    }
    return d;
}

}  // namespace vd::nav::testing
