#pragma once
// A fixed chase for comparing how the ghost walks on one navigation mesh and on another: on the
// 100 x 100 maze of seed 7 the player runs away along the cells' passages (centre to centre, so the
// script does not depend on the mesh) while a ghost with the game's settings follows from ten cells
// behind. The trace samples the ghost every half second until it catches the player.
#include <algorithm>
#include <glm/geometric.hpp>
#include <glm/vec2.hpp>
#include <vector>

#include "platform/nav/nav.h"
#include "tests/nav/maze_world.h"

namespace vd::nav::testing {

struct ChaseTrace {
    std::vector<glm::vec2> ghost;  // x, z every 30 frames
    int caught_frame = -1;         // the first frame within a unit of the player; -1: never
};

// The cells from (x, y) to the cell `steps` cells of passage away, in order.
inline std::vector<std::pair<int, int>> cell_route(const MazeWorld& w, int x, int y, int steps) {
    const std::vector<int> from_start = cell_distances(w, x, y);
    const auto far = std::find(from_start.begin(), from_start.end(), steps);
    if (far == from_start.end()) return {};
    int cx = int(far - from_start.begin()) / w.height, cy = int(far - from_start.begin()) % w.height;
    // Walk back from the far cell, always to a neighbour one step nearer the start.
    std::vector<std::pair<int, int>> route{{cx, cy}};
    const std::vector<int> to_far = cell_distances(w, cx, cy);
    for (int d = steps; d > 0; --d) {
        const int moves[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
        for (const auto& m : moves) {
            const int nx = cx + m[0], ny = cy + m[1];
            if (nx < 0 || ny < 0 || nx >= w.width || ny >= w.height) continue;
            const std::size_t i = std::size_t(nx * w.height + ny);
            if (from_start[i] == d - 1 && to_far[i] == steps - d + 1) {
                cx = nx, cy = ny;
                break;
            }
        }
        route.emplace_back(cx, cy);
    }
    std::reverse(route.begin(), route.end());
    return route;
}

inline ChaseTrace run_chase(NavMesh& mesh, const MazeWorld& w) {
    constexpr float kFrame = 1.0f / 60.0f;
    constexpr float kPlayerSpeed = 3.5f;  // walking; the ghost runs at 5
    const std::vector<std::pair<int, int>> route = cell_route(w, 50, 50, 70);
    ChaseTrace trace;
    if (route.size() < 12) return trace;
    Agents agents(mesh);
    const AgentId ghost = agents.add(cell_center(route[0].first, route[0].second),
                                     {.radius = 0.5f, .height = 2.0f, .max_speed = 5.0f, .acceleration = 20.0f});
    std::size_t next = 11;  // the player starts ten cells ahead
    glm::vec3 player = cell_center(route[10].first, route[10].second);
    for (int frame = 0; frame < 60 * 120; ++frame) {
        float step = kPlayerSpeed * kFrame;
        while (next < route.size() && step > 0.0f) {
            const glm::vec3 to = cell_center(route[next].first, route[next].second);
            const float left = glm::distance(player, to);
            if (left <= step) {
                player = to;
                step -= left;
                ++next;
            } else {
                player += (to - player) * (step / left);
                step = 0.0f;
            }
        }
        agents.set_destination(ghost, player);
        agents.update(kFrame);
        const glm::vec3 at = agents.position(ghost);
        if (frame % 30 == 0) trace.ghost.emplace_back(at.x, at.z);
        if (glm::distance(glm::vec2(at.x, at.z), glm::vec2(player.x, player.z)) < 1.0f) {
            trace.caught_frame = frame;
            break;
        }
    }
    return trace;
}

}  // namespace vd::nav::testing
