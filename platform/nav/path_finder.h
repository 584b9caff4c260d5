#pragma once
// Path queries on a NavMesh, from the thread that owns it (the main thread).
//
// On a mesh baked from a maze whose passages make a tree (NavMesh::maze()), a search takes the
// cells' route from the tree, searches only the polygons on it, breadth first, and pulls the
// corners through the portals it crossed: 0.11 ms median across the game's maze against 1.2 ms for
// Detour's A* over the whole mesh. Elsewhere, and where something stands in the route's way, it is
// Detour's A*, whose 2.5 MB of search nodes (65,535 of them: with 2,048, 80-87% of the queries
// across the maze came back partial) every PathFinder holds, so keep one or two, not one per
// caller. It runs one search at a time: find_path() abandons an unfinished sliced search.
#include <cstdint>
#include <glm/vec3.hpp>
#include <memory>
#include <optional>

#include "platform/nav/path.h"

namespace vd::nav {

class NavMesh;

enum class WithCorners { No, Yes };

class PathFinder {
  public:
    static constexpr int kMaxNodes = 65535;    // Detour's largest node pool
    // Corridor length cap for Detour's searches and the agents' corridors: the longest route in the
    // game's 100 x 100 maze (28,500 units) crosses about 8,000 of the grid mesh's polygons. A search
    // by cells has none.
    static constexpr int kMaxPolygons = 16384;
    static constexpr int kMaxCorners = 4096;

    explicit PathFinder(const NavMesh& mesh);
    ~PathFinder();
    PathFinder(const PathFinder&) = delete;
    PathFinder& operator=(const PathFinder&) = delete;

    // The closest point on the mesh within the mesh's search extents of `point`.
    std::optional<glm::vec3> nearest(glm::vec3 point);
    // The whole search at once: between random cells of the game's maze 0.11 ms median, 0.4 ms p99,
    // under 1 ms worst by cells; Detour's A* takes ten times that, so use the sliced search where a
    // frame must not stall. Detour's turns at a vertex with floor all round it are straightened.
    Path find_path(glm::vec3 from, glm::vec3 to);

    // The same search spread over calls: begin(), then step() with an iteration budget (one polygon
    // or node expanded each, ~30 ns by cells) until it stops returning InProgress, then result().
    // Corners cost ~10 ns a polygon by cells, ~0.2 µs for Detour's string pulling: a caller that
    // walks the corridor itself skips them.
    PathStatus begin(glm::vec3 from, glm::vec3 to);
    // As above with the start polygon already known (an agent's corridor); 0 looks it up.
    PathStatus begin(std::uint32_t start_polygon, glm::vec3 from, glm::vec3 to);
    PathStatus step(int max_iterations, int* iterations_done = nullptr);
    Path result(WithCorners corners = WithCorners::Yes);

    // The next corners of a corridor after `from` (inside its first polygon) towards `to` (inside
    // its last), at most `max`, one within a hundredth of a unit of `from` left out; reaches_end
    // when the last of them is `to`. Our own funnel over the first polygons' portals, compiled as
    // the game is: Detour's string pulling, as packaged for ARM64, fuses multiplies and adds and
    // drops or keeps a corner beside the agent otherwise than on x86-64.
    int steering_corners(const std::uint32_t* polygons, int count, glm::vec3 from, glm::vec3 to, glm::vec3* out,
                         int max, bool& reaches_end);

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace vd::nav
