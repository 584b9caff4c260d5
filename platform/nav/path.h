#pragma once
// The answer to a path query.
#include <cstdint>
#include <glm/vec3.hpp>
#include <vector>

namespace vd::nav {

enum class PathStatus {
    InProgress,  // a sliced search that needs more steps
    Complete,    // reaches the destination
    Partial,     // the destination is unreachable (or the search ran out of nodes): ends as close as it got
    Failed,      // no mesh yet, or an end point is not within the search extents of the mesh
};

struct Path {
    PathStatus status = PathStatus::Failed;
    std::vector<glm::vec3> corners;       // start, every turn, end; on the mesh surface
    std::vector<std::uint32_t> polygons;  // the corridor of Detour polygon references, start to end
    glm::vec3 end{0.0f};                  // where it ends: the destination, or as close as it got

    // Along the corners, in world units.
    float length() const;
};

}  // namespace vd::nav
