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
constexpr int kEdgePitch = 4;  // voxels; see finish_tile()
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
    // The free voxels below follow Recast's erosion for a radius of one voxel only.
    if (voxels(s).radius != 1) return std::nullopt;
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
        // At most two voxels thick, so that erosion leaves nothing walkable on top.
        const bool wall_like = b.axis_aligned && thin > 0.0f && thin <= s.cell_size && along >= 4.0f * thin &&
                               std::abs(b.min.y - grid.floor) <= s.agent_climb &&
                               b.max.y >= grid.floor + s.agent_height;
        if (wall_like && length == 0.0f) {
            length = along;
            thickness = thin;
        }
        if (!wall_like || std::abs(along - length) > kEps || std::abs(thin - thickness) > kEps) {
            // Something else standing on the floor, too high to step onto and at most two voxels
            // thin (erosion leaves nothing on top): the grid's tiles cut it out of their floor.
            const bool blocker = b.axis_aligned && thin > 0.0f && thin <= s.cell_size &&
                                 b.min.y <= grid.floor + s.agent_climb && b.max.y > grid.floor + s.agent_climb;
            if (!blocker) others.push_back(i);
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
    grid.floor_box = *floor;
    grid.foreign = std::move(others);
    return grid;
}

namespace {

// Voxel range [lo, hi) of the cells a box's extent [a, b] overlaps, as Recast rasterises it.
std::pair<int, int> voxel_range(float a, float b, float origin, float voxel) {
    return {int(std::floor((a - origin) / voxel)), int(std::ceil((b - origin) / voxel))};
}

struct Rect {
    float x0, z0, x1, z1;  // world units
};

// The walkable stretch between two grid lines, cut where Recast cuts it: its voxels are solid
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

// The tile's free voxels as Recast would leave them: floor under it, no wall in it, and (eroded by
// the agent's one-voxel radius) no wall beside it either. Corners diagonal to a wall end stay free.
std::vector<std::uint8_t> free_voxels(const PreparedGeometry& prepared, const Settings& s, int tx, int tz) {
    const CellGrid& g = *prepared.grid;
    const int n = prepared.tile_size, side = n + 2;  // one ring around the tile decides the erosion
    const float x_base = prepared.origin.x + float(tx) * prepared.tile_width - s.cell_size;
    const float z_base = prepared.origin.z + float(tz) * prepared.tile_width - s.cell_size;
    std::vector<std::uint8_t> walkable(std::size_t(side * side), 0);
    const auto fill = [&](const SolidBox& b, std::uint8_t value) {
        auto [x0, x1] = voxel_range(b.min.x, b.max.x, x_base, s.cell_size);
        auto [z0, z1] = voxel_range(b.min.z, b.max.z, z_base, s.cell_size);
        x0 = std::max(x0, 0), z0 = std::max(z0, 0), x1 = std::min(x1, side), z1 = std::min(z1, side);
        for (int z = z0; z < z1; ++z)
            std::fill_n(&walkable[std::size_t(z * side + std::max(0, x0))], std::max(0, x1 - x0), value);
    };
    fill(prepared.boxes[g.floor_box], 1);
    const std::size_t t = std::size_t(tz * prepared.columns + tx);
    for (std::uint32_t k = prepared.tile_start[t]; k < prepared.tile_start[t + 1]; ++k)
        if (prepared.tile_boxes[k] != g.floor_box) fill(prepared.boxes[prepared.tile_boxes[k]], 0);

    std::vector<std::uint8_t> out(std::size_t(n * n), 0);
    const auto at = [&](int x, int z) { return walkable[std::size_t((z + 1) * side + x + 1)] != 0; };
    const bool erode = voxels(s).radius > 0;
    for (int z = 0; z < n; ++z)
        for (int x = 0; x < n; ++x)
            out[std::size_t(z * n + x)] =
                at(x, z) && (!erode || (at(x - 1, z) && at(x + 1, z) && at(x, z - 1) && at(x, z + 1)));
    return out;
}

// Rectangles covering the free voxels of `area` ({x0, z0, x1, z1}): runs along x, stacked while the
// next row repeats them.
void cover(const std::vector<std::uint8_t>& free, int n, const std::array<int, 4>& area,
           std::vector<std::array<int, 4>>& out) {
    std::vector<std::array<int, 4>> open, next;
    for (int z = area[1]; z <= area[3]; ++z) {
        next.clear();
        for (int x = area[0]; z < area[3] && x < area[2];) {
            if (!free[std::size_t(z * n + x)]) {
                ++x;
                continue;
            }
            int end = x + 1;
            while (end < area[2] && free[std::size_t(z * n + end)]) ++end;
            next.push_back({x, z, end, z + 1});
            x = end;
        }
        // Both lists are sorted by x: a run carries on the open rectangle with the same span.
        std::size_t o = 0;
        for (auto& r : next) {
            while (o < open.size() && open[o][0] < r[0]) out.push_back(open[o++]);
            if (o < open.size() && open[o][0] == r[0] && open[o][2] == r[2]) r[1] = open[o++][1];
        }
        while (o < open.size()) out.push_back(open[o++]);
        open.swap(next);
    }
}

// Splits a convex polygon (which may have points in the middle of its sides) into pieces of at
// most DT_VERTS_PER_POLYGON vertices along chords between its vertices: no new vertex, so the
// pieces still meet their neighbours edge for edge.
void split_convex(const std::vector<std::array<int, 3>>& verts, const std::vector<int>& poly,
                  std::vector<std::vector<int>>& out) {
    const int n = int(poly.size());
    if (n <= DT_VERTS_PER_POLYGON) {
        out.push_back(poly);
        return;
    }
    const auto flat = [&](int a, int b) {  // vertices a..b (cyclically) on one line
        const auto& p = verts[std::size_t(poly[std::size_t(a)])];
        const auto& q = verts[std::size_t(poly[std::size_t(b % n)])];
        for (int k = a + 1; k < b; ++k) {
            const auto& r = verts[std::size_t(poly[std::size_t(k % n)])];
            if ((q[0] - p[0]) * (r[2] - p[2]) - (q[2] - p[2]) * (r[0] - p[0]) != 0) return false;
        }
        return true;
    };
    for (int start = 0; start < n; ++start)
        for (int k = std::min(DT_VERTS_PER_POLYGON - 1, n - 2); k >= 2; --k) {
            if (flat(start, start + k) || flat(start + k, start + n)) continue;
            std::vector<int> a, b;
            for (int i = 0; i <= k; ++i) a.push_back(poly[std::size_t((start + i) % n)]);
            for (int i = k; i <= n; ++i) b.push_back(poly[std::size_t((start + i) % n)]);
            out.push_back(std::move(a));
            split_convex(verts, b, out);
            return;
        }
    out.push_back(poly);  // no chord found: left for dtCreateNavMeshData to refuse
}

}  // namespace

bool finish_tile(TilePolygons& tile, int n, const Settings& s, int x, int z, const float bmin[3], const float bmax[3],
                 TileData& out) {
    // The side of the tile an edge lies on: 0 x-, 1 z+, 2 x+, 3 z- (Recast's numbering), or -1.
    const auto side_of = [&](const std::array<int, 3>& a, const std::array<int, 3>& b) {
        if (a[0] == 0 && b[0] == 0) return 0;
        if (a[2] == n && b[2] == n) return 1;
        if (a[0] == n && b[0] == n) return 2;
        if (a[2] == 0 && b[2] == 0) return 3;
        return -1;
    };
    std::map<std::array<int, 3>, int> added;
    const auto vertex = [&](std::array<int, 3> v) {
        const auto [it, fresh] = added.emplace(v, int(tile.verts.size()));
        if (fresh) tile.verts.push_back(v);
        return it->second;
    };
    std::vector<std::vector<int>> pieces;
    std::vector<std::uint8_t> piece_area;
    std::vector<int> poly;
    for (std::size_t p = 0; p < tile.polys.size(); ++p) {
        const std::vector<int>& in = tile.polys[p];
        poly.clear();
        for (std::size_t e = 0; e < in.size(); ++e) {
            const std::array<int, 3> a = tile.verts[std::size_t(in[e])];
            const std::array<int, 3> b = tile.verts[std::size_t(in[(e + 1) % in.size()])];
            poly.push_back(in[e]);
            if (side_of(a, b) < 0 || !tile.cut_sides[std::size_t(side_of(a, b))]) continue;
            const int axis = side_of(a, b) % 2 == 0 ? 2 : 0;  // the coordinate that runs along the side
            const int step = b[std::size_t(axis)] > a[std::size_t(axis)] ? 1 : -1;
            for (int c = a[std::size_t(axis)] + step; c != b[std::size_t(axis)]; c += step) {
                if (c % kEdgePitch != 0) continue;
                std::array<int, 3> v = a;
                v[std::size_t(axis)] = c;
                const float t = float(c - a[std::size_t(axis)]) / float(b[std::size_t(axis)] - a[std::size_t(axis)]);
                v[1] = int(std::lround(float(a[1]) + t * float(b[1] - a[1])));
                poly.push_back(vertex(v));
            }
        }
        split_convex(tile.verts, poly, pieces);
        piece_area.resize(pieces.size(), tile.areas.empty() ? RC_WALKABLE_AREA : tile.areas[p]);
    }
    const int nvp = DT_VERTS_PER_POLYGON;
    if (tile.verts.size() >= kNoNeighbour || pieces.size() >= kPortal) return false;

    std::vector<unsigned short> verts;
    verts.reserve(tile.verts.size() * 3);
    for (const auto& v : tile.verts)
        verts.insert(verts.end(), {(unsigned short)v[0], (unsigned short)v[1], (unsigned short)v[2]});
    std::vector<unsigned short> polys(pieces.size() * 2 * nvp, kNoNeighbour);
    std::map<std::pair<int, int>, std::pair<std::size_t, std::size_t>> open_edges;  // by its two vertices
    for (std::size_t p = 0; p < pieces.size(); ++p) {
        const std::vector<int>& piece = pieces[p];
        unsigned short* out_poly = &polys[p * 2 * nvp];
        for (std::size_t e = 0; e < piece.size(); ++e) {
            out_poly[e] = (unsigned short)piece[e];
            const int a = piece[e], b = piece[(e + 1) % piece.size()];
            unsigned short& neighbour = out_poly[std::size_t(nvp) + e];
            if (const int side = side_of(tile.verts[std::size_t(a)], tile.verts[std::size_t(b)]); side >= 0) {
                neighbour = (unsigned short)(kPortal | side);
                continue;
            }
            // The polygon across this edge walks it the other way round.
            const auto twin = open_edges.find({b, a});
            if (twin == open_edges.end()) {
                open_edges.emplace(std::pair{a, b}, std::pair{p, e});
                continue;
            }
            neighbour = (unsigned short)twin->second.first;
            polys[twin->second.first * 2 * nvp + std::size_t(nvp) + twin->second.second] = (unsigned short)p;
            open_edges.erase(twin);
        }
    }

    std::vector<unsigned short> flags(pieces.size(), kWalkableFlag);
    dtNavMeshCreateParams params{};
    params.walkableHeight = s.agent_height;
    params.walkableRadius = s.agent_radius;
    params.walkableClimb = s.agent_climb;
    params.tileX = x;
    params.tileY = z;
    rcVcopy(params.bmin, bmin);
    rcVcopy(params.bmax, bmax);
    params.cs = s.cell_size;
    params.ch = s.cell_height;
    params.verts = verts.data();
    params.vertCount = int(tile.verts.size());
    params.polys = polys.data();
    params.polyAreas = piece_area.data();
    params.polyFlags = flags.data();
    params.polyCount = int(pieces.size());
    params.nvp = nvp;
    params.buildBvTree = true;
    unsigned char* data = nullptr;
    if (!dtCreateNavMeshData(&params, &data, &out.size)) return false;
    out.data.reset(data);
    out.polygons = params.polyCount;
    return true;
}

TileData build_grid_tile(const PreparedGeometry& prepared, const Settings& s, int tx, int tz) {
    TileData out;
    out.x = tx;
    out.z = tz;
    const CellGrid& g = *prepared.grid;
    const int n = prepared.tile_size;
    const float erosion = float(voxels(s).radius) * s.cell_size;
    const Cuts cx{prepared.origin.x, s.cell_size, erosion};
    const Cuts cz{prepared.origin.z, s.cell_size, erosion};
    const Rect tile{prepared.origin.x + float(tx) * prepared.tile_width,
                    prepared.origin.z + float(tz) * prepared.tile_width,
                    prepared.origin.x + float(tx + 1) * prepared.tile_width,
                    prepared.origin.z + float(tz + 1) * prepared.tile_width};

    // The pieces depend on the grid alone, not on the tile, and each tile keeps what lies in it:
    // across a tile's edge the same piece continues, so sides there meet one to one.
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
    // A cell's rectangle takes in the erosion band before each open side, and the corner where two
    // open sides meet (free: diagonal to the wall's end), so that a passage is the wall's band
    // alone. Four pieces then never meet at a point with floor all round, where a corridor of
    // pieces could pass on either side of it and string pulling would turn there for nothing.
    const auto open_west = [&](int i, int j) { return i > 0 && !g.x_wall(i, j); };
    const auto open_east = [&](int i, int j) { return i + 1 < g.columns && !g.x_wall(i + 1, j); };
    const auto open_south = [&](int i, int j) { return j > 0 && !g.z_wall(i, j); };
    const auto open_north = [&](int i, int j) { return j + 1 < g.rows && !g.z_wall(i, j + 1); };
    const auto band = [&](bool open) { return open ? erosion : 0.0f; };
    // Cells from one outside the tile on each side: what they reach beyond it is cut off anyway.
    const int i_lo = std::max(0, int(std::floor((tile.x0 - g.origin.x) / g.cell)) - 1);
    const int i_hi = std::min(g.columns - 1, int(std::floor((tile.x1 - g.origin.x) / g.cell)) + 1);
    const int j_lo = std::max(0, int(std::floor((tile.z0 - g.origin.y) / g.cell)) - 1);
    const int j_hi = std::min(g.rows - 1, int(std::floor((tile.z1 - g.origin.y) / g.cell)) + 1);
    if (i_lo > i_hi || j_lo > j_hi) return out;
    for (int j = j_lo; j <= j_hi; ++j) {
        const auto [z0, z1] = z_free(j);
        for (int i = i_lo; i <= i_hi; ++i) {
            const auto [x0, x1] = x_free(i);
            if (along_x(i, j) && (i == i_lo || !x_joined(i - 1, j))) {
                int end = i;
                while (end < i_hi && x_joined(end, j)) ++end;
                add({x0 - band(open_west(i, j)), z0, x_free(end).second + band(open_east(end, j)), z1});
            } else if (along_z(i, j) && (j == j_lo || !z_joined(i, j - 1))) {
                int end = j;
                while (end < j_hi && z_joined(i, end)) ++end;
                add({x0, z0 - band(open_south(i, j)), x1, z_free(end).second + band(open_north(i, end))});
            } else if (!along_x(i, j) && !along_z(i, j)) {
                add({x0 - band(open_west(i, j)), z0 - band(open_south(i, j)), x1 + band(open_east(i, j)),
                     z1 + band(open_north(i, j))});
            }
            // The passages to the next cells, unless a straight corridor's rectangle holds them.
            if (open_east(i, j) && !x_joined(i, j)) add({x1 + erosion, z0, x_free(i + 1).first - erosion, z1});
            if (open_north(i, j) && !z_joined(i, j)) add({x0, z1 + erosion, x1, z_free(j + 1).first - erosion});
        }
    }
    // Whether the piece of crossing (ci, cj) at (a, b) lies in a cell's rectangle: a corner piece
    // of a cell open on both of the sides that meet there.
    const auto in_a_cell = [&](int ci, int cj, int a, int b) {
        if (a == 1 || b == 1) return false;
        const int i = a == 0 ? ci - 1 : ci, j = b == 0 ? cj - 1 : cj;
        if (i < 0 || j < 0 || i >= g.columns || j >= g.rows) return false;
        return (a == 0 ? open_east(i, j) : open_west(i, j)) && (b == 0 ? open_north(i, j) : open_south(i, j));
    };

    // Where grid lines cross, Recast leaves free the voxels diagonal to a wall's end (its erosion
    // takes only the four neighbours of a wall voxel), and all of the crossing where no wall meets
    // it. The crossing's 3 x 3 pieces (erosion, wall, erosion on each axis) are each free or not
    // as a whole; the tile's voxels tell which.
    const std::vector<std::uint8_t> free = free_voxels(prepared, s, tx, tz);
    const auto voxel_free = [&](float x, float z) {
        const int vx = int(std::floor((x - tile.x0) / s.cell_size + kEps));
        const int vz = int(std::floor((z - tile.z0) / s.cell_size + kEps));
        return vx >= 0 && vz >= 0 && vx < n && vz < n && free[std::size_t(vz * n + vx)] != 0;
    };
    const auto crossing = [&](const Cuts& c, float line) {
        const float lo = c.before(line - g.half_wall), hi = c.after(line + g.half_wall);
        return std::array<float, 4>{lo, lo + c.erosion, hi - c.erosion, hi};
    };
    for (int j = j_lo; j <= j_hi + 1; ++j) {
        const auto zs = crossing(cz, g.origin.y + float(j) * g.cell);
        for (int i = i_lo; i <= i_hi + 1; ++i) {
            const auto xs = crossing(cx, g.origin.x + float(i) * g.cell);
            for (int b = 0; b < 3; ++b)
                for (int a = 0; a < 3; ++a) {
                    const Rect r{std::max(xs[a], tile.x0), std::max(zs[b], tile.z0), std::min(xs[a + 1], tile.x1),
                                 std::min(zs[b + 1], tile.z1)};
                    if (r.x1 - r.x0 > kEps && r.z1 - r.z0 > kEps && voxel_free(r.x0, r.z0) && !in_a_cell(i, j, a, b))
                        rects.push_back(r);
                }
        }
    }
    if (rects.empty()) return out;

    // Corners of rectangles become vertices (voxels from the tile's corner); a corner that lies in
    // the middle of a neighbour's side joins that side too, so that neighbours share whole edges,
    // as Detour links them.
    const auto q = [&](float v, float base) { return int(std::lround((v - base) / s.cell_size)); };
    std::vector<int> vertex_at(std::size_t((n + 1) * (n + 1)), -1);
    TilePolygons polygons;
    const auto vertex = [&](int x, int z) {
        int& v = vertex_at[std::size_t(z * (n + 1) + x)];
        if (v < 0) {
            v = int(polygons.verts.size());
            polygons.verts.push_back({x, 0, z});
        }
        return v;
    };
    std::vector<std::array<int, 4>> cells;
    cells.reserve(rects.size());
    for (const Rect& r : rects) {
        const std::array<int, 4> c{q(r.x0, tile.x0), q(r.z0, tile.z0), q(r.x1, tile.x0), q(r.z1, tile.z0)};
        if (c[0] < 0 || c[1] < 0 || c[2] > n || c[3] > n || c[0] >= c[2] || c[1] >= c[3]) continue;
        // A piece that something standing in a cell (or anything else) cuts into is covered voxel by
        // voxel instead: rows of free voxels, stacked while they repeat.
        bool whole = true;
        for (int z = c[1]; z < c[3] && whole; ++z)
            for (int x = c[0]; x < c[2] && whole; ++x) whole = free[std::size_t(z * n + x)] != 0;
        if (whole) {
            cells.push_back(c);
        } else {
            cover(free, n, c, cells);
        }
    }
    for (const auto& c : cells) vertex(c[0], c[1]), vertex(c[0], c[3]), vertex(c[2], c[3]), vertex(c[2], c[1]);
    // On the tile's edges, sides are cut wherever a piece of the grid may end across it: a cell's
    // rectangle there reaches past the passage it faces in the next tile by the erosion's band,
    // and a side meeting its neighbour only in part is linked with the part's ends rounded to
    // 1/255 of the side and interpolated in every corridor's corners (by the library, as it was
    // compiled: fused on ARM64, so a seed would walk other corners there). Cut, they meet whole.
    std::vector<int> x_cuts, z_cuts;
    for (int i = i_lo; i <= i_hi; ++i) {
        const auto [x0, x1] = x_free(i);
        for (const float x : {x0 - erosion, x0, x1, x1 + erosion}) x_cuts.push_back(q(x, tile.x0));
    }
    for (int j = j_lo; j <= j_hi; ++j) {
        const auto [z0, z1] = z_free(j);
        for (const float z : {z0 - erosion, z0, z1, z1 + erosion}) z_cuts.push_back(q(z, tile.z0));
    }
    for (const auto& c : cells) {
        if (c[1] == 0 || c[3] == n)
            for (const int x : x_cuts)
                if (x > c[0] && x < c[2]) {
                    if (c[1] == 0) vertex(x, 0);
                    if (c[3] == n) vertex(x, n);
                }
        if (c[0] == 0 || c[2] == n)
            for (const int z : z_cuts)
                if (z > c[1] && z < c[3]) {
                    if (c[0] == 0) vertex(0, z);
                    if (c[2] == n) vertex(n, z);
                }
    }
    for (const auto& r : cells) {
        std::vector<int>& poly = polygons.polys.emplace_back();
        // Clockwise seen from above, as Recast winds them: west, north, east, south sides.
        const int corners[4][2] = {{r[0], r[1]}, {r[0], r[3]}, {r[2], r[3]}, {r[2], r[1]}};
        for (int e = 0; e < 4; ++e) {
            const int* a = corners[e];
            const int* b = corners[(e + 1) % 4];
            const int dx = (b[0] > a[0]) - (b[0] < a[0]), dz = (b[1] > a[1]) - (b[1] < a[1]);
            poly.push_back(vertex_at[std::size_t(a[1] * (n + 1) + a[0])]);
            for (int x = a[0] + dx, z = a[1] + dz; x != b[0] || z != b[1]; x += dx, z += dz)
                if (const int v = vertex_at[std::size_t(z * (n + 1) + x)]; v >= 0) poly.push_back(v);
        }
    }
    // Sides facing a tile that Recast builds: its polygons there are cut every few voxels, and so
    // must these be (see finish_tile()). Grid tiles meet grid tiles one to one.
    const auto recast = [&](int x, int z) {
        return x >= 0 && z >= 0 && x < prepared.columns && z < prepared.rows &&
               prepared.recast_tiles[std::size_t(z * prepared.columns + x)] != 0;
    };
    polygons.cut_sides = {recast(tx - 1, tz), recast(tx, tz + 1), recast(tx + 1, tz), recast(tx, tz - 1)};

    const float x0 = prepared.origin.x + float(tx) * prepared.tile_width;
    const float z0 = prepared.origin.z + float(tz) * prepared.tile_width;
    const float bmin[3] = {x0, g.floor, z0};
    const float bmax[3] = {x0 + prepared.tile_width, g.floor + s.agent_height, z0 + prepared.tile_width};
    out.failed = !finish_tile(polygons, n, s, tx, tz, bmin, bmax, out);
    return out;
}

}  // namespace vd::nav
