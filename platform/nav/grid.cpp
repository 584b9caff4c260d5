#include "platform/nav/grid.h"

#include <DetourAlloc.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <Recast.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <map>

#include "platform/nav/tile_builder.h"

namespace vd::nav {
namespace {

constexpr float kEps = 1e-3f;  // world units: what counts as the same line or length
constexpr unsigned short kWalkableFlag = 1;
constexpr unsigned short kNoNeighbour = 0xffff;
constexpr unsigned short kPortal = 0x8000;  // | side: 0 x-, 1 z+, 2 x+, 3 z-

// Where `value` falls among lines `step` apart through `origin`: the line's index, or nothing
// when it is off every line.
std::optional<int> line_index(float value, float origin, float step) {
    const float at = (value - origin) / step;
    const float nearest = std::round(at);
    if (std::abs(at - nearest) * step > kEps || std::abs(nearest) > float(INT_MAX / 2)) return std::nullopt;
    return int(nearest);
}

struct Wall {
    bool along_x = false;  // lies on a line of constant z
    float line = 0.0f;     // that line's coordinate
    float start = 0.0f;    // where it begins along the line
};

}  // namespace

std::optional<CellGrid> find_grid(const std::vector<SolidBox>& boxes, const Settings& s) {
    // The floor: the widest axis-aligned box.
    std::optional<std::uint32_t> floor;
    float floor_area = 0.0f;
    for (std::uint32_t i = 0; i < boxes.size(); ++i) {
        const SolidBox& b = boxes[i];
        const float area = (b.max.x - b.min.x) * (b.max.z - b.min.z);
        if (b.axis_aligned && area > floor_area) {
            floor = i;
            floor_area = area;
        }
    }
    if (!floor) return std::nullopt;
    CellGrid grid;
    grid.floor = boxes[*floor].max.y;

    // Walls: thin boxes standing on the floor, taller than the agent, all of one length and
    // thickness (those of the first one met).
    std::vector<Wall> walls;
    std::vector<std::uint32_t> others;
    float length = 0.0f, thickness = 0.0f;
    for (std::uint32_t i = 0; i < boxes.size(); ++i) {
        if (i == *floor) continue;
        const SolidBox& b = boxes[i];
        const float dx = b.max.x - b.min.x, dz = b.max.z - b.min.z;
        const float thin = std::min(dx, dz), along = std::max(dx, dz);
        const bool wall_like = b.axis_aligned && thin > 0.0f && along >= 4.0f * thin &&
                               std::abs(b.min.y - grid.floor) <= s.agent_climb &&
                               b.max.y >= grid.floor + s.agent_height;
        if (wall_like && length == 0.0f) {
            length = along;
            thickness = thin;
        }
        if (!wall_like || std::abs(along - length) > kEps || std::abs(thin - thickness) > kEps) {
            others.push_back(i);
            continue;
        }
        const bool along_x = dx > dz;
        walls.push_back({along_x, along_x ? 0.5f * (b.min.z + b.max.z) : 0.5f * (b.min.x + b.max.x),
                         along_x ? b.min.x : b.min.z});
    }
    if (walls.empty()) return std::nullopt;
    grid.cell = length;
    grid.half_wall = 0.5f * thickness;

    // The lines through the first wall; every other wall must lie on them and span one cell.
    const Wall& first = walls.front();
    const float ox = first.along_x ? first.start : first.line;
    const float oz = first.along_x ? first.line : first.start;
    struct Edge {
        bool along_x;
        int i, j;
    };
    std::vector<Edge> edges;
    edges.reserve(walls.size());
    int i0 = INT_MAX, j0 = INT_MAX, i1 = INT_MIN, j1 = INT_MIN;
    for (const Wall& w : walls) {
        const auto a = line_index(w.along_x ? w.start : w.line, ox, grid.cell);
        const auto b = line_index(w.along_x ? w.line : w.start, oz, grid.cell);
        if (!a || !b) return std::nullopt;  // a wall off the lines: no grid to speak of
        edges.push_back({w.along_x, *a, *b});
        i0 = std::min(i0, *a);
        j0 = std::min(j0, *b);
        i1 = std::max(i1, *a + (w.along_x ? 1 : 0));
        j1 = std::max(j1, *b + (w.along_x ? 0 : 1));
    }
    grid.columns = i1 - i0;
    grid.rows = j1 - j0;
    if (grid.columns <= 0 || grid.rows <= 0 || std::int64_t(grid.columns) * grid.rows > (1 << 24))
        return std::nullopt;
    grid.origin = {ox + float(i0) * grid.cell, oz + float(j0) * grid.cell};
    grid.x_walls.assign(std::size_t(grid.columns + 1) * std::size_t(grid.rows), 0);
    grid.z_walls.assign(std::size_t(grid.columns) * std::size_t(grid.rows + 1), 0);
    for (const Edge& e : edges) {
        const int i = e.i - i0, j = e.j - j0;
        if (e.along_x)
            grid.z_walls[std::size_t(j * grid.columns + i)] = 1;
        else
            grid.x_walls[std::size_t(j * (grid.columns + 1) + i)] = 1;
    }

    // A border with a gap would let agents out onto floor the grid knows nothing of.
    for (int i = 0; i < grid.columns; ++i)
        if (!grid.z_wall(i, 0) || !grid.z_wall(i, grid.rows)) return std::nullopt;
    for (int j = 0; j < grid.rows; ++j)
        if (!grid.x_wall(0, j) || !grid.x_wall(grid.columns, j)) return std::nullopt;
    const SolidBox& f = boxes[*floor];
    const glm::vec2 far = grid.origin + grid.cell * glm::vec2(float(grid.columns), float(grid.rows));
    if (f.min.x > grid.origin.x || f.min.z > grid.origin.y || f.max.x < far.x || f.max.z < far.y)
        return std::nullopt;
    grid.foreign = std::move(others);
    return grid;
}

namespace {

struct Rect {
    float x0, z0, x1, z1;
};

// The walkable stretch between two grid lines, cut where Recast would: its voxels are solid
// wherever a wall touches them, and the agent's radius erodes whole voxels beyond.
struct Cuts {
    float voxel_origin;
    float voxel;
    float erosion;

    float after(float wall_face) const {
        return voxel_origin + std::ceil((wall_face - voxel_origin) / voxel - kEps) * voxel + erosion;
    }
    float before(float wall_face) const {
        return voxel_origin + std::floor((wall_face - voxel_origin) / voxel + kEps) * voxel - erosion;
    }
};

}  // namespace

TileData build_grid_tile(const PreparedGeometry& prepared, const Settings& s, int tx, int tz) {
    TileData out;
    out.x = tx;
    out.z = tz;
    const CellGrid& g = *prepared.grid;
    const float erosion = float(voxels(s).radius) * s.cell_size;
    const Cuts cx{prepared.origin.x, s.cell_size, erosion};
    const Cuts cz{prepared.origin.z, s.cell_size, erosion};
    const Rect tile{prepared.origin.x + float(tx) * prepared.tile_width, prepared.origin.z + float(tz) * prepared.tile_width,
                    prepared.origin.x + float(tx + 1) * prepared.tile_width,
                    prepared.origin.z + float(tz + 1) * prepared.tile_width};

    // The free stretch of cell column i along x, and of row j along z.
    const auto x_free = [&](int i) {
        const float line = g.origin.x + float(i) * g.cell;
        return std::pair{cx.after(line + g.half_wall), cx.before(line + g.cell - g.half_wall)};
    };
    const auto z_free = [&](int j) {
        const float line = g.origin.y + float(j) * g.cell;
        return std::pair{cz.after(line + g.half_wall), cz.before(line + g.cell - g.half_wall)};
    };

    std::vector<Rect> rects;
    const auto add = [&](Rect r) {
        r = {std::max(r.x0, tile.x0), std::max(r.z0, tile.z0), std::min(r.x1, tile.x1), std::min(r.z1, tile.z1)};
        if (r.x1 - r.x0 > kEps && r.z1 - r.z0 > kEps) rects.push_back(r);
    };
    // A corridor straight along x (its cells closed on both z sides) or along z is one rectangle
    // from end to end, passages included: a third of the polygons, for searches and string
    // pulling alike. Turns, junctions and the passages that meet them stay pieces of their own.
    const auto along_x = [&](int i, int j) { return g.z_wall(i, j) && g.z_wall(i, j + 1); };
    const auto along_z = [&](int i, int j) { return g.x_wall(i, j) && g.x_wall(i + 1, j); };
    const auto x_joined = [&](int i, int j) {  // cells i and i + 1 of row j are one rectangle
        return i + 1 < g.columns && !g.x_wall(i + 1, j) && along_x(i, j) && along_x(i + 1, j);
    };
    const auto z_joined = [&](int i, int j) {
        return j + 1 < g.rows && !g.z_wall(i, j + 1) && along_z(i, j) && along_z(i, j + 1);
    };
    const int i_lo = std::max(0, int(std::floor((tile.x0 - g.origin.x) / g.cell)) - 1);
    const int i_hi = std::min(g.columns - 1, int(std::floor((tile.x1 - g.origin.x) / g.cell)) + 1);
    const int j_lo = std::max(0, int(std::floor((tile.z0 - g.origin.y) / g.cell)) - 1);
    const int j_hi = std::min(g.rows - 1, int(std::floor((tile.z1 - g.origin.y) / g.cell)) + 1);
    for (int j = j_lo; j <= j_hi; ++j) {
        const auto [z0, z1] = z_free(j);
        for (int i = i_lo; i <= i_hi; ++i) {
            const auto [x0, x1] = x_free(i);
            const bool starts_run = i == i_lo || !x_joined(i - 1, j);
            if (along_x(i, j) && starts_run) {
                int end = i;
                while (end < i_hi && x_joined(end, j)) ++end;
                add({x0, z0, x_free(end).second, z1});
            } else if (along_z(i, j) && (j == j_lo || !z_joined(i, j - 1))) {
                int end = j;
                while (end < j_hi && z_joined(i, end)) ++end;
                add({x0, z0, x1, z_free(end).second});
            } else if (!along_x(i, j) && !along_z(i, j)) {
                add({x0, z0, x1, z1});
            }
            if (i + 1 < g.columns && !g.x_wall(i + 1, j) && !x_joined(i, j))
                add({x1, z0, x_free(i + 1).first, z1});
            if (j + 1 < g.rows && !g.z_wall(i, j + 1) && !z_joined(i, j)) add({x0, z1, x1, z_free(j + 1).first});
        }
    }
    if (rects.empty()) return out;

    // Vertices in voxel units from the tile's corner; corners shared by rectangles are one vertex.
    const auto q = [&](float v, float base) { return (unsigned short)std::lround((v - base) / s.cell_size); };
    std::vector<unsigned short> verts;
    std::map<std::pair<unsigned short, unsigned short>, unsigned short> index;
    const auto vertex = [&](float x, float z) {
        const std::pair key{q(x, tile.x0), q(z, tile.z0)};
        const auto [it, fresh] = index.emplace(key, (unsigned short)(verts.size() / 3));
        if (fresh) verts.insert(verts.end(), {key.first, 0, key.second});
        return it->second;
    };

    // Clockwise seen from above, as Recast winds them: west, north, east, south edges.
    const int nvp = DT_VERTS_PER_POLYGON;
    std::vector<unsigned short> polys(rects.size() * 2 * nvp, kNoNeighbour);
    std::map<std::array<unsigned short, 2>, std::pair<std::size_t, int>> open_edges;  // by its two vertices
    for (std::size_t p = 0; p < rects.size(); ++p) {
        const Rect& r = rects[p];
        unsigned short* poly = &polys[p * 2 * nvp];
        poly[0] = vertex(r.x0, r.z0);
        poly[1] = vertex(r.x0, r.z1);
        poly[2] = vertex(r.x1, r.z1);
        poly[3] = vertex(r.x1, r.z0);
        const bool on_tile_edge[4] = {std::abs(r.x0 - tile.x0) < kEps, std::abs(r.z1 - tile.z1) < kEps,
                                      std::abs(r.x1 - tile.x1) < kEps, std::abs(r.z0 - tile.z0) < kEps};
        for (int e = 0; e < 4; ++e) {
            unsigned short& neighbour = poly[nvp + e];
            if (on_tile_edge[e]) {
                neighbour = (unsigned short)(kPortal | e);
                continue;
            }
            const unsigned short a = poly[e], b = poly[(e + 1) % 4];
            // The rectangle across this edge walks it the other way round.
            const auto twin = open_edges.find({b, a});
            if (twin == open_edges.end()) {
                open_edges.emplace(std::array{a, b}, std::pair{p, e});
                continue;
            }
            neighbour = (unsigned short)twin->second.first;
            polys[twin->second.first * 2 * nvp + nvp + std::size_t(twin->second.second)] = (unsigned short)p;
            open_edges.erase(twin);
        }
    }

    std::vector<unsigned short> flags(rects.size(), kWalkableFlag);
    std::vector<unsigned char> areas(rects.size(), RC_WALKABLE_AREA);
    dtNavMeshCreateParams p{};
    p.verts = verts.data();
    p.vertCount = int(verts.size() / 3);
    p.polys = polys.data();
    p.polyAreas = areas.data();
    p.polyFlags = flags.data();
    p.polyCount = int(rects.size());
    p.nvp = nvp;
    p.walkableHeight = s.agent_height;
    p.walkableRadius = s.agent_radius;
    p.walkableClimb = s.agent_climb;
    p.tileX = tx;
    p.tileY = tz;
    p.bmin[0] = tile.x0;
    p.bmin[1] = g.floor;
    p.bmin[2] = tile.z0;
    p.bmax[0] = tile.x1;
    p.bmax[1] = g.floor + s.agent_height;
    p.bmax[2] = tile.z1;
    p.cs = s.cell_size;
    p.ch = s.cell_height;
    p.buildBvTree = true;
    unsigned char* data = nullptr;
    if (!dtCreateNavMeshData(&p, &data, &out.size)) {
        out.failed = true;
        return out;
    }
    out.data.reset(data);
    out.polygons = p.polyCount;
    return out;
}

}  // namespace vd::nav
