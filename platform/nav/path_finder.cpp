#include "platform/nav/path_finder.h"

#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <glm/geometric.hpp>

#include "platform/nav/cell_tree.h"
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

    // The search by a maze's cells: the route of cells first, from the tree, then breadth first
    // over the polygons that overlap it. Those are a chain but for a polygon or two where a side
    // passage opens, so it reaches a few more polygons than the corridor holds, where Detour's A*
    // over the whole mesh reaches most of what lies nearer than the target.
    struct Portal {
        glm::vec3 left, right;  // as seen going through it
    };
    const MazeIndex* maze = nullptr;
    bool by_cells = false;      // the running search
    bool cells_found = false;   // `sliced` came from it, and came_from and came_by lead along it
    std::vector<int> route;
    std::vector<std::uint32_t> on_route;  // per cell: == stamp when on this search's route
    std::vector<std::uint32_t> reached;   // per polygon in the index's numbering: == stamp once reached
    std::vector<dtPolyRef> came_from;     // per polygon reached
    std::vector<std::uint32_t> came_by;   // per polygon reached: which link of came_from's
    std::vector<dtPolyRef> frontier;
    std::size_t head = 0;
    std::uint32_t stamp = 0;
    dtPolyRef start_ref = 0;
    std::vector<Portal> portals;
    std::vector<glm::vec3> steering;
    std::vector<int> steering_emitted;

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

    std::uint32_t index(dtPolyRef ref) const {
        const dtNavMesh& nav = *mesh.detour();
        return maze->first[nav.decodePolyIdTile(ref)] + nav.decodePolyIdPoly(ref);
    }

    // Every cell of a polygon from the grid must be on the route (a passage to a side turning is
    // not), any one of a polygon from Recast.
    bool on_the_route(const CellSpan& s) const {
        for (int j = s.j0; j <= s.j1; ++j)
            for (int i = s.i0; i <= s.i1; ++i)
                if ((on_route[std::size_t(j * maze->tree.columns() + i)] == stamp) == s.loose) return s.loose;
        return !s.loose;
    }

    // Starts the search by cells when the mesh has a maze's tree and both ends lie in its cells.
    bool begin_cells(dtPolyRef start, dtPolyRef end) {
        by_cells = cells_found = false;
        maze = mesh.ready() ? mesh.maze() : nullptr;
        if (!maze) return false;
        const CellTree& tree = maze->tree;
        if (!tree.route(tree.cell_at(from.x, from.z), tree.cell_at(to.x, to.z), route)) return false;
        if (on_route.size() != std::size_t(tree.cells()) || reached.size() != maze->spans.size() || ++stamp == 0) {
            on_route.assign(std::size_t(tree.cells()), 0);
            reached.assign(maze->spans.size(), 0);
            came_from.resize(maze->spans.size());
            came_by.resize(maze->spans.size());
            stamp = 1;
        }
        for (const int c : route) on_route[std::size_t(c)] = stamp;
        start_ref = start;
        end_ref = end;
        reached[index(start)] = stamp;
        frontier.assign(1, start);
        head = 0;
        by_cells = true;
        return true;
    }

    // Up to `budget` polygons expanded; Complete once the end polygon is reached, Failed when the
    // polygons along the route do not join (something stands in the way: the caller searches the
    // whole mesh instead).
    PathStatus step_cells(int budget, int& done) {
        const dtNavMesh& nav = *mesh.detour();
        done = 0;
        bool found = start_ref == end_ref;
        while (!found && head < frontier.size() && done < budget) {
            const dtPolyRef ref = frontier[head++];
            ++done;
            const dtMeshTile* tile = nullptr;
            const dtPoly* poly = nullptr;
            nav.getTileAndPolyByRefUnsafe(ref, &tile, &poly);
            const bool passable = (poly->flags & filter.getIncludeFlags()) && !(poly->flags & filter.getExcludeFlags());
            if (ref != start_ref && !passable) continue;
            for (unsigned l = poly->firstLink; l != DT_NULL_LINK; l = tile->links[l].next) {
                const dtPolyRef next = tile->links[l].ref;
                if (!next) continue;
                const std::uint32_t k = index(next);
                if (reached[k] == stamp || (next != end_ref && !on_the_route(maze->spans[k]))) continue;
                reached[k] = stamp;
                came_from[k] = ref;
                came_by[k] = l;
                if (next == end_ref) {
                    found = true;
                    break;
                }
                frontier.push_back(next);
            }
        }
        if (!found) return head < frontier.size() ? PathStatus::InProgress : PathStatus::Failed;
        by_cells = false;
        cells_found = true;
        // The corridor, read back from the end.
        std::size_t count = 1;
        for (dtPolyRef p = end_ref; p != start_ref; p = came_from[index(p)]) ++count;
        sliced = {};
        sliced.status = PathStatus::Complete;
        sliced.end = to;
        sliced.polygons.resize(count);
        std::size_t at = count;
        for (dtPolyRef p = end_ref;; p = came_from[index(p)]) {
            sliced.polygons[--at] = p;
            if (p == start_ref) break;
        }
        return PathStatus::Complete;
    }

    // The corners of the corridor just found by cells, through the portals it was found by.
    void cell_corners(Path& path, glm::vec3 start) {
        portals.resize(path.polygons.size() - 1);
        for (std::size_t i = 1; i < path.polygons.size(); ++i) {
            const std::uint32_t k = index(path.polygons[i]);
            portals[i - 1] = portal(came_from[k], came_by[k]);
        }
        funnel(start, path.end, path.corners);
    }

    // The edge (or, across a tile's edge, the part of it) that link `l` of polygon `from` crosses.
    Portal portal(dtPolyRef from_ref, unsigned l) const {
        const dtMeshTile* tile = nullptr;
        const dtPoly* poly = nullptr;
        mesh.detour()->getTileAndPolyByRefUnsafe(from_ref, &tile, &poly);
        return portal(tile, poly, l);
    }
    static Portal portal(const dtMeshTile* tile, const dtPoly* poly, unsigned l) {
        const dtLink& link = tile->links[l];
        const float* v0 = &tile->verts[3 * poly->verts[link.edge]];
        const float* v1 = &tile->verts[3 * poly->verts[(link.edge + 1) % poly->vertCount]];
        const glm::vec3 a(v0[0], v0[1], v0[2]), b(v1[0], v1[1], v1[2]);
        if (link.side != 0xff && (link.bmin != 0 || link.bmax != 255))
            return {a + (b - a) * (float(link.bmin) / 255.0f), a + (b - a) * (float(link.bmax) / 255.0f)};
        return {a, b};
    }

    // The shortest way from `start` to `end` through the portals: the funnel, pulled tight
    // (Mononen's "simple stupid funnel"), ~10 ns a portal against ~0.2 µs a polygon for Detour's
    // string pulling, which looks up each portal again.
    void funnel(glm::vec3 start, glm::vec3 end, std::vector<glm::vec3>& out) {
        funnel(start, end, int(portals.size()), out, nullptr);
    }
    // Through the first `n` portals only, then to `end`; `emitted`, when given, gets for each
    // corner the portal whose turn decided it (n: the last stretch to `end`).
    void funnel(glm::vec3 start, glm::vec3 end, int n, std::vector<glm::vec3>& out, std::vector<int>* emitted) {
        // Twice the signed area of a, b, c seen from above, in the sense Detour's portals are wound.
        const auto area = [](glm::vec3 a, glm::vec3 b, glm::vec3 c) {
            return (c.x - a.x) * (b.z - a.z) - (b.x - a.x) * (c.z - a.z);
        };
        // Within 1/16384 of a unit, as Detour tells points apart: the same vertex read from two
        // tiles' data can differ in its last bits.
        const auto same = [](glm::vec3 a, glm::vec3 b) {
            constexpr float kSame = 1.0f / 16384.0f;
            return glm::dot(b - a, b - a) < kSame * kSame;
        };
        out.assign(1, start);
        if (emitted) emitted->assign(1, -1);
        int i = 0;
        // An apex at the end of the next portals too (a wall's end) is met again: one corner.
        const auto corner = [&](glm::vec3 p) {
            if (same(out.back(), p)) return;
            out.push_back(p);
            if (emitted) emitted->push_back(i);
        };
        glm::vec3 apex = start, left = start, right = start;
        int left_at = -1, right_at = -1;
        for (; i <= n; ++i) {
            const glm::vec3 l = i < n ? portals[std::size_t(i)].left : end;
            const glm::vec3 r = i < n ? portals[std::size_t(i)].right : end;
            if (area(apex, right, r) <= 0.0f) {
                if (same(apex, right) || area(apex, left, r) > 0.0f) {
                    right = r;
                    right_at = i;
                } else {  // the right side crossed the left: the left end is a corner
                    apex = right = left;
                    right_at = left_at;
                    corner(apex);
                    i = left_at;
                    continue;
                }
            }
            if (area(apex, left, l) >= 0.0f) {
                if (same(apex, left) || area(apex, right, l) < 0.0f) {
                    left = l;
                    left_at = i;
                } else {
                    apex = left = right;
                    left_at = right_at;
                    corner(apex);
                    i = right_at;
                    continue;
                }
            }
        }
        i = n;
        corner(end);
    }

    // The corridor's next corners for an agent to steer by, through the portals of its first
    // polygons only: a corner decided before the last portal looked at is the whole corridor's.
    int steering_corners(const dtPolyRef* path, int count, glm::vec3 from, glm::vec3 to, glm::vec3* out, int max,
                         bool& reaches_end) {
        constexpr float kOwnPoint = 0.01f;  // units: a corner this close to the agent is passed
        reaches_end = false;
        if (count <= 0 || max <= 0) return 0;
        portals.clear();
        for (int looked = std::min(count - 1, 32);; looked = std::min(count - 1, looked * 4)) {
            for (int i = int(portals.size()); i < looked; ++i)
                portals.push_back(portal_between(path[i], path[i + 1]));
            const bool whole = looked == count - 1;
            const glm::vec3 end = whole ? to : 0.5f * (portals.back().left + portals.back().right);
            funnel(from, end, looked, steering, &steering_emitted);
            int n = 0;
            for (std::size_t c = 1; c < steering.size() && n < max; ++c) {
                if (!whole && steering_emitted[c] >= looked) break;
                const glm::vec3 d = steering[c] - from;
                if (n == 0 && d.x * d.x + d.z * d.z <= kOwnPoint * kOwnPoint) continue;
                out[n++] = steering[c];
                reaches_end = whole && c + 1 == steering.size();
            }
            if (whole || n == max) return n;
        }
    }

    // The portal between neighbours a and b, found among a's links.
    Portal portal_between(dtPolyRef a, dtPolyRef b) const {
        const dtMeshTile* tile = nullptr;
        const dtPoly* poly = nullptr;
        mesh.detour()->getTileAndPolyByRefUnsafe(a, &tile, &poly);
        for (unsigned l = poly->firstLink; l != DT_NULL_LINK; l = tile->links[l].next)
            if (tile->links[l].ref == b) return portal(tile, poly, l);
        return {};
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

    PathStatus begin_detour(dtPolyRef start_ref);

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
    m.from = start;
    m.to = end;
    if (m.begin_cells(start_ref, end_ref)) {
        int done = 0;
        if (m.step_cells(INT_MAX, done) == PathStatus::Complete) return result(WithCorners::Yes);
    }
    m.cells_found = false;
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
    m.searching = true;
    m.sliced.status = PathStatus::InProgress;
    if (m.begin_cells(start_ref, m.end_ref)) return PathStatus::InProgress;
    return m.begin_detour(start_ref);
}

PathStatus PathFinder::Impl::begin_detour(dtPolyRef start_ref) {
    Impl& m = *this;
    m.by_cells = m.cells_found = false;
    m.searching = false;
    if (dtStatusFailed(m.query->initSlicedFindPath(start_ref, m.end_ref, &m.from.x, &m.to.x, &m.filter))) {
        m.sliced = {};
        return PathStatus::Failed;
    }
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
    int spent = 0;
    if (m.by_cells) {
        const PathStatus status = m.step_cells(max_iterations, spent);
        if (iterations_done) *iterations_done = spent;
        if (status == PathStatus::Complete) m.searching = false;
        if (status != PathStatus::Failed) return status;
        if (m.begin_detour(m.start_ref) == PathStatus::Failed) return PathStatus::Failed;
        max_iterations -= spent;
        if (max_iterations <= 0) return PathStatus::InProgress;
    }
    dtStatus status = m.query->updateSlicedFindPath(max_iterations, iterations_done);
    if (iterations_done) *iterations_done += spent;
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
    if (corners == WithCorners::Yes && m.sync()) {
        if (m.cells_found)
            m.cell_corners(m.sliced, m.from);
        else
            m.add_corners(m.sliced, m.from);
    }
    m.cells_found = false;
    return std::move(m.sliced);
}

int PathFinder::steering_corners(const std::uint32_t* polygons, int count, glm::vec3 from, glm::vec3 to,
                                 glm::vec3* out, int max, bool& reaches_end) {
    Impl& m = *impl_;
    reaches_end = false;
    if (!m.sync()) return 0;
    return m.steering_corners(polygons, count, from, to, out, max, reaches_end);
}

}  // namespace vd::nav
