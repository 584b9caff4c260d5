#include "platform/nav/route.h"

#include <DetourNavMeshQuery.h>
#include <DetourPathCorridor.h>

#include <algorithm>
#include <glm/geometric.hpp>

#include "platform/nav/path_finder.h"

namespace vd::nav {
namespace {

constexpr int kEndCorners = 4;  // pulled from the target: itself and up to three turns before it

glm::vec3 at(const float* v) {
    return {v[0], v[1], v[2]};
}

// Portal ends are clamped per side of a tile seam, so the same corner can differ in the last bits.
bool same_corner(glm::vec3 a, glm::vec3 b) {
    const float dx = a.x - b.x, dz = a.z - b.z;
    return dx * dx + dz * dz < 1e-6f;
}

}  // namespace

void Route::update(dtPathCorridor& corridor, dtNavMeshQuery& query, const dtQueryFilter& filter) {
    if (corridor.getPathCount() == 0) {
        valid_ = false;
        remaining_ = 0.0f;
        ahead_ = 0;
        return;
    }
    if (!valid_) rebuild(corridor, query);
    if (at(corridor.getTarget()) != target_ && !follow_end(corridor, query)) rebuild(corridor, query);
    if (!follow_start(corridor, query, filter)) {
        rebuild(corridor, query);
        follow_start(corridor, query, filter);
    }
}

void Route::rebuild(const dtPathCorridor& corridor, const dtNavMeshQuery& query) {
    scratch_.resize(3 * PathFinder::kMaxCorners);
    int n = 0;
    query.findStraightPath(corridor.getPos(), corridor.getTarget(), corridor.getPath(),
                           corridor.getPathCount(), scratch_.data(), nullptr, nullptr, &n,
                           PathFinder::kMaxCorners);
    corners_.clear();
    for (int i = 0; i < n; ++i) corners_.push_back(at(&scratch_[3 * i]));
    measure_from(0);
    target_ = at(corridor.getTarget());
    next_ = 0;
    valid_ = true;
}

// Pulls from the new target back towards the agent until it meets a corner already known.
bool Route::follow_end(const dtPathCorridor& corridor, const dtNavMeshQuery& query) {
    const int count = corridor.getPathCount();
    reversed_.assign(corridor.getPath(), corridor.getPath() + count);
    std::reverse(reversed_.begin(), reversed_.end());
    float verts[3 * kEndCorners];
    unsigned char flags[kEndCorners];
    int n = 0;
    query.findStraightPath(corridor.getTarget(), corridor.getPos(), reversed_.data(), count, verts, flags,
                           nullptr, &n, kEndCorners);
    if (n == 0) return false;
    if (flags[n - 1] & DT_STRAIGHTPATH_END) {  // reached the agent: that is the whole route
        corners_.clear();
        for (int i = n - 1; i >= 0; --i) corners_.push_back(at(&verts[3 * i]));
        measure_from(0);
        next_ = 0;
        target_ = at(corridor.getTarget());
        return true;
    }
    // corners_.back() is the old target: only the turns before it can be shared.
    for (int j = 1; j < n; ++j)
        for (std::size_t i = corners_.size() - 1; i-- > next_;) {
            if (!same_corner(corners_[i], at(&verts[3 * j]))) continue;
            corners_.resize(i + 1);
            for (int k = j - 1; k >= 0; --k) corners_.push_back(at(&verts[3 * k]));
            measure_from(i);
            target_ = at(corridor.getTarget());
            return true;
        }
    return false;
}

// The next corner as seen from where the agent is now must be one already known.
bool Route::follow_start(dtPathCorridor& corridor, dtNavMeshQuery& query, const dtQueryFilter& filter) {
    // Three: findCorners drops the agent's own point and a corner it stands on, and one must be left.
    float verts[9];
    unsigned char flags[3];
    dtPolyRef refs[3];
    const int n = corridor.findCorners(verts, flags, refs, 3, &query, &filter);
    const glm::vec3 pos = at(corridor.getPos());
    if (n == 0) {  // standing on the target
        remaining_ = 0.0f;
        ahead_ = 0;
        return true;
    }
    const glm::vec3 corner = at(verts);
    for (std::size_t i = std::max<std::size_t>(next_, 1); i < corners_.size(); ++i) {
        if (!same_corner(corners_[i], corner)) continue;
        next_ = i;
        remaining_ = glm::distance(pos, corner) + along_.back() - along_[i];
        ahead_ = int(corners_.size() - i);
        return true;
    }
    return false;
}

void Route::measure_from(std::size_t first) {
    along_.resize(corners_.size());
    if (corners_.empty()) return;
    if (first == 0) along_[0] = 0.0f;
    for (std::size_t i = std::max<std::size_t>(first, 1); i < corners_.size(); ++i)
        along_[i] = along_[i - 1] + glm::distance(corners_[i - 1], corners_[i]);
}

}  // namespace vd::nav
