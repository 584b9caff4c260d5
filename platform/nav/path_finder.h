#pragma once
// Path queries on a NavMesh, from the thread that owns it (the main thread).
//
// A PathFinder holds about 2.5 MB of search nodes (65,535 of them: with 2,048, 80-87% of the queries
// across the maze came back partial), so keep one or two, not one per caller. It runs one search at a
// time: find_path() abandons an unfinished sliced search.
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
    // Corridor length cap: the longest route in the game's 100 x 100 maze (28,500 units) crosses
    // 9,213 of the grid mesh's polygons.
    static constexpr int kMaxPolygons = 16384;
    static constexpr int kMaxCorners = 4096;

    explicit PathFinder(const NavMesh& mesh);
    ~PathFinder();
    PathFinder(const PathFinder&) = delete;
    PathFinder& operator=(const PathFinder&) = delete;

    // The closest point on the mesh within the mesh's search extents of `point`.
    std::optional<glm::vec3> nearest(glm::vec3 point);
    // The whole search at once: between random cells of the maze about 1.5 ms median, 3.5 ms p99,
    // up to 8 ms worst; use the sliced search where a frame must not stall. Turns the search made at
    // a vertex with floor all round it are straightened (~20% of the cost).
    Path find_path(glm::vec3 from, glm::vec3 to);

    // The same search spread over calls: begin(), then step() with an iteration budget (one node
    // expanded each) until it stops returning InProgress, then result(). Corners cost ~0.2 µs a
    // polygon of string pulling (~0.5 ms across the maze): a caller that walks the corridor itself
    // skips them.
    PathStatus begin(glm::vec3 from, glm::vec3 to);
    // As above with the start polygon already known (an agent's corridor); 0 looks it up.
    PathStatus begin(std::uint32_t start_polygon, glm::vec3 from, glm::vec3 to);
    PathStatus step(int max_iterations, int* iterations_done = nullptr);
    Path result(WithCorners corners = WithCorners::Yes);

    // The corners of a corridor from `from` (inside its first polygon) to `to` (inside its last).
    std::vector<glm::vec3> corners(const std::uint32_t* polygons, int count, glm::vec3 from, glm::vec3 to);

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace vd::nav
