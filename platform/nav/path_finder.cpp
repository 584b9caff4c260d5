#include "platform/nav/path_finder.h"

#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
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
    std::vector<dtPolyRef> corner_refs = std::vector<dtPolyRef>(kMaxCorners);
    std::vector<dtPolyRef> ray = std::vector<dtPolyRef>(256);
    std::vector<int> corner_at;
    struct Splice {
        int from, to, ray, count;
    };
    std::vector<Splice> splices;
    std::vector<dtPolyRef> rays, spliced;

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

    // Whether there is floor all round the vertex `v` of polygon `ref` (no wall meets it): the
    // polygons round it are walked edge to edge until the walk comes back (or meets a wall).
    bool inside(dtPolyRef ref, glm::vec3 v) const {
        const dtNavMesh& nav = *mesh.detour();
        const auto vertex_of = [&](const dtMeshTile* tile, const dtPoly* poly) {
            for (int k = 0; k < poly->vertCount; ++k) {
                const float* at = &tile->verts[3 * poly->verts[k]];
                if (std::abs(at[0] - v.x) < 1e-3f && std::abs(at[2] - v.z) < 1e-3f) return k;
            }
            return -1;
        };
        dtPolyRef here = ref, came_from = 0;
        for (int step = 0; step < 16; ++step) {
            const dtMeshTile* tile = nullptr;
            const dtPoly* poly = nullptr;
            nav.getTileAndPolyByRefUnsafe(here, &tile, &poly);
            const int k = vertex_of(tile, poly);
            if (k < 0) return false;
            dtPolyRef next = 0;
            // Of the two edges meeting at v, leave by the one the walk did not come in by.
            for (const int e : {k, (k + poly->vertCount - 1) % poly->vertCount}) {
                dtPolyRef across = 0;
                if (poly->neis[e] == 0) return false;  // a wall
                if (!(poly->neis[e] & DT_EXT_LINK)) {
                    across = nav.getPolyRefBase(tile) | dtPolyRef(poly->neis[e] - 1);
                } else {
                    for (unsigned l = poly->firstLink; l != DT_NULL_LINK && !across; l = tile->links[l].next) {
                        if (tile->links[l].edge != e) continue;
                        const dtMeshTile* t2 = nullptr;
                        const dtPoly* p2 = nullptr;
                        nav.getTileAndPolyByRefUnsafe(tile->links[l].ref, &t2, &p2);
                        if (vertex_of(t2, p2) >= 0) across = tile->links[l].ref;
                    }
                    if (!across) return false;  // a tile's edge with nothing beyond at v
                }
                if (across != came_from) {
                    next = across;
                    break;
                }
            }
            if (!next) return false;
            if (next == ref) return true;
            came_from = here;
            here = next;
        }
        return false;
    }

    // Where a turn lies at such a vertex and the line between the turns before and after it is
    // clear, the corridor takes the polygons that line crosses instead: one pass from the end, so
    // that a splice does not move the corridor before it, then the corners again if anything
    // changed. `n` corners of the corridor are in corner_buffer and corner_refs.
    bool unbend(Path& path, int n) {
        const auto corner = [&](int i) {
            return glm::vec3(corner_buffer[3 * i], corner_buffer[3 * i + 1], corner_buffer[3 * i + 2]);
        };
        // Where in the corridor each corner's polygon is entered: they come in the corridor's order.
        corner_at.assign(std::size_t(n), -1);
        for (int i = 0, k = 0; i < n; ++i) {
            while (k < int(path.polygons.size()) && path.polygons[std::size_t(k)] != corner_refs[std::size_t(i)]) ++k;
            if (k == int(path.polygons.size())) break;
            corner_at[std::size_t(i)] = k;
        }
        // Splices as (first polygon replaced, one past the last, where the ray's polygons start).
        splices.clear();
        rays.clear();
        int limit = int(path.polygons.size());  // splices stay before the last one found
        for (int i = n - 2; i >= 1; --i) {
            const int entered = corner_at[std::size_t(i)], from = corner_at[std::size_t(i - 1)];
            if (entered <= 0 || from < 0 || from >= entered || entered >= limit) continue;
            const glm::vec3 v = corner(i);
            if (!inside(path.polygons[std::size_t(entered)], v)) continue;
            const glm::vec3 a = corner(i - 1), b = corner(i + 1);
            float t = 0.0f, normal[3];
            int count = 0;
            query->raycast(path.polygons[std::size_t(from)], &a.x, &b.x, &filter, &t, normal, ray.data(), &count,
                           int(ray.size()));
            if (t != FLT_MAX || count == 0) continue;
            // The ray must end in the corridor, after the turn and before the last splice.
            int last = entered;
            while (last < limit && path.polygons[std::size_t(last)] != ray[std::size_t(count - 1)]) ++last;
            if (last == limit) continue;
            splices.push_back({from, last + 1, int(rays.size()), count});
            rays.insert(rays.end(), ray.begin(), ray.begin() + count);
            limit = from;
            --i;  // the turn before is one end of this line
        }
        if (splices.empty()) return false;
        spliced.clear();
        int next = 0;
        for (auto s = splices.rbegin(); s != splices.rend(); ++s) {
            spliced.insert(spliced.end(), path.polygons.begin() + next, path.polygons.begin() + s->from);
            spliced.insert(spliced.end(), rays.begin() + s->ray, rays.begin() + s->ray + s->count);
            next = s->to;
        }
        spliced.insert(spliced.end(), path.polygons.begin() + next, path.polygons.end());
        path.polygons.swap(spliced);
        return true;
    }

    void add_corners(Path& path, glm::vec3 start) {
        if (path.polygons.empty()) return;
        int n = 0;
        query->findStraightPath(&start.x, &path.end.x, path.polygons.data(), int(path.polygons.size()),
                                corner_buffer.data(), nullptr, corner_refs.data(), &n, kMaxCorners);
        if (unbend(path, n)) {
            path.corners = straighten(path.polygons.data(), int(path.polygons.size()), start, path.end);
            return;
        }
        path.corners.clear();
        for (int i = 0; i < n; ++i)
            path.corners.emplace_back(corner_buffer[3 * i], corner_buffer[3 * i + 1], corner_buffer[3 * i + 2]);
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
