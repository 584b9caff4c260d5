#pragma once
// The corners of an agent's corridor and the distance left along them, kept up to date as the ends
// of the corridor move. String pulling a whole corridor costs ~0.2 µs a polygon (~0.6 ms for the
// longest route in the maze); but the shortest path through a corridor changes only near an end
// that moved, so an update pulls a few polygons from that end and splices them onto the corners kept.
#include <DetourNavMesh.h>

#include <cstddef>
#include <glm/vec3.hpp>
#include <vector>

class dtNavMeshQuery;
class dtPathCorridor;
class dtQueryFilter;

namespace vd::nav {

class Route {
  public:
    // The corridor was replaced, not just moved at its ends.
    void invalidate() { valid_ = false; }
    void update(dtPathCorridor& corridor, dtNavMeshQuery& query, const dtQueryFilter& filter);

    float remaining() const { return remaining_; }
    int corners_ahead() const { return ahead_; }

  private:
    void rebuild(const dtPathCorridor& corridor, const dtNavMeshQuery& query);
    bool follow_end(const dtPathCorridor& corridor, const dtNavMeshQuery& query);
    bool follow_start(dtPathCorridor& corridor, dtNavMeshQuery& query, const dtQueryFilter& filter);
    void measure_from(std::size_t first);

    bool valid_ = false;
    std::vector<glm::vec3> corners_;  // from where the agent was at the last rebuild to the target
    std::vector<float> along_;        // distance from corners_[0] to each corner
    glm::vec3 target_{0.0f};
    std::size_t next_ = 0;  // first corner not passed yet
    float remaining_ = 0.0f;
    int ahead_ = 0;
    std::vector<float> scratch_;
    std::vector<dtPolyRef> reversed_;
};

}  // namespace vd::nav
