#include "platform/nav/path_finder.h"

#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <glm/geometric.hpp>

#include "platform/nav/navmesh.h"

namespace vd::nav {

static_assert(sizeof(dtPolyRef) == sizeof(std::uint32_t), "the library is built with 32-bit references");

float Path::length() const {
    float sum = 0.0f;
    for (std::size_t i = 1; i < corners.size(); ++i) sum += glm::distance(corners[i - 1], corners[i]);
    return sum;
}

struct PathFinder::Impl {
    const NavMesh& mesh;
    std::uint64_t generation = 0;
    dtNavMeshQuery* query = dtAllocNavMeshQuery();
    dtQueryFilter filter;
    std::vector<dtPolyRef> polygons = std::vector<dtPolyRef>(kMaxPolygons);
    std::vector<float> corner_buffer = std::vector<float>(3 * kMaxCorners);

    bool searching = false;
    dtPolyRef end_ref = 0;
    glm::vec3 from{0.0f}, to{0.0f};
    Path sliced;

    explicit Impl(const NavMesh& m) : mesh(m) {}
    ~Impl() { dtFreeNavMeshQuery(query); }

    bool sync() {
        if (!mesh.detour() || !query) return false;
        if (generation != mesh.generation()) {
            if (dtStatusFailed(query->init(mesh.detour(), kMaxNodes))) return false;
            generation = mesh.generation();
            searching = false;
        }
        return true;
    }

    dtPolyRef locate(glm::vec3 point, glm::vec3& on_mesh) {
        dtPolyRef ref = 0;
        query->findNearestPoly(&point.x, &mesh.settings().search_extents.x, &filter, &ref, &on_mesh.x);
        return ref;
    }

    std::vector<glm::vec3> straighten(const dtPolyRef* path, int count, glm::vec3 start, glm::vec3 end) {
        int n = 0;
        query->findStraightPath(&start.x, &end.x, path, count, corner_buffer.data(), nullptr, nullptr, &n,
                                kMaxCorners);
        std::vector<glm::vec3> out;
        out.reserve(std::size_t(n));
        for (int i = 0; i < n; ++i)
            out.emplace_back(corner_buffer[3 * i], corner_buffer[3 * i + 1], corner_buffer[3 * i + 2]);
        return out;
    }

    // Turns a found corridor into a Path; a corridor that stops short ends at its point nearest `to`.
    Path corridor(dtStatus status, int count, dtPolyRef target, glm::vec3 end) {
        Path path;
        if (dtStatusFailed(status) || count == 0) return path;
        const bool partial = (status & DT_PARTIAL_RESULT) || polygons[count - 1] != target;
        if (partial) query->closestPointOnPoly(polygons[count - 1], &end.x, &end.x, nullptr);
        path.status = partial ? PathStatus::Partial : PathStatus::Complete;
        path.polygons.assign(polygons.begin(), polygons.begin() + count);
        path.end = end;
        return path;
    }

    void add_corners(Path& path, glm::vec3 start) {
        if (!path.polygons.empty())
            path.corners = straighten(path.polygons.data(), int(path.polygons.size()), start, path.end);
    }
};

PathFinder::PathFinder(const NavMesh& mesh) : impl_(std::make_unique<Impl>(mesh)) {}

PathFinder::~PathFinder() = default;

std::optional<glm::vec3> PathFinder::nearest(glm::vec3 point) {
    Impl& m = *impl_;
    glm::vec3 on_mesh;
    if (!m.sync() || !m.locate(point, on_mesh)) return std::nullopt;
    return on_mesh;
}

Path PathFinder::find_path(glm::vec3 from, glm::vec3 to) {
    Impl& m = *impl_;
    if (!m.sync()) return {};
    m.searching = false;
    glm::vec3 start, end;
    const dtPolyRef start_ref = m.locate(from, start);
    const dtPolyRef end_ref = m.locate(to, end);
    if (!start_ref || !end_ref) return {};
    int count = 0;
    const dtStatus status = m.query->findPath(start_ref, end_ref, &start.x, &end.x, &m.filter,
                                              m.polygons.data(), &count, kMaxPolygons);
    Path path = m.corridor(status, count, end_ref, end);
    m.add_corners(path, start);
    return path;
}

PathStatus PathFinder::begin(glm::vec3 from, glm::vec3 to) {
    return begin(0, from, to);
}

PathStatus PathFinder::begin(std::uint32_t start_polygon, glm::vec3 from, glm::vec3 to) {
    Impl& m = *impl_;
    m.searching = false;
    m.sliced = {};
    if (!m.sync()) return PathStatus::Failed;
    dtPolyRef start_ref = start_polygon;
    if (start_ref) {
        m.query->closestPointOnPoly(start_ref, &from.x, &m.from.x, nullptr);
    } else {
        start_ref = m.locate(from, m.from);
    }
    m.end_ref = m.locate(to, m.to);
    if (!start_ref || !m.end_ref) return PathStatus::Failed;
    if (dtStatusFailed(m.query->initSlicedFindPath(start_ref, m.end_ref, &m.from.x, &m.to.x, &m.filter)))
        return PathStatus::Failed;
    m.searching = true;
    m.sliced.status = PathStatus::InProgress;
    return PathStatus::InProgress;
}

PathStatus PathFinder::step(int max_iterations, int* iterations_done) {
    Impl& m = *impl_;
    if (iterations_done) *iterations_done = 0;
    if (!m.searching) return m.sliced.status;
    if (!m.sync()) {  // re-baked under the search
        m.sliced = {};
        return PathStatus::Failed;
    }
    dtStatus status = m.query->updateSlicedFindPath(max_iterations, iterations_done);
    if (dtStatusInProgress(status)) return PathStatus::InProgress;
    int count = 0;
    if (dtStatusSucceed(status))
        status = m.query->finalizeSlicedFindPath(m.polygons.data(), &count, kMaxPolygons);
    m.searching = false;
    m.sliced = m.corridor(status, count, m.end_ref, m.to);
    return m.sliced.status;
}

Path PathFinder::result(WithCorners corners) {
    Impl& m = *impl_;
    if (corners == WithCorners::Yes && m.sync()) m.add_corners(m.sliced, m.from);
    return std::move(m.sliced);
}

std::vector<glm::vec3> PathFinder::corners(const std::uint32_t* polygons, int count, glm::vec3 from,
                                           glm::vec3 to) {
    Impl& m = *impl_;
    if (!m.sync() || count <= 0) return {};
    return m.straighten(polygons, count, from, to);
}

}  // namespace vd::nav
