/*
 * Turns boxes into Detour tiles in two stages. prepare() runs first, over the whole geometry: it
 * fixes the origin, tile size and border and lists for each tile the boxes that reach it. The
 * builders then only read that result, so tiles can be built in any order; build_any_tile() picks
 * the grid or Recast for each. build_tile() takes a tile's boxes through voxels, regions and
 * contours to polygons, which finish_tile() packs. Both stages need the same Settings, since the
 * border and tile size are counted in voxels.
 */
#include "platform/nav/tile_builder.h"

#include <DetourAlloc.h>
#include <DetourNavMesh.h>
#include <Recast.h>

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/mat3x3.hpp>

namespace vd::nav {
namespace {

constexpr float kMergeRegionArea = 400.0f;  // world units squared; smaller regions join a neighbour
// The most vertices a Detour polygon can hold, so Recast must not merge polygons beyond it.
constexpr int kVertsPerPoly = DT_VERTS_PER_POLYGON;
constexpr unsigned short kWalkableFlag = 1;  // Detour's default filter skips polygons with no flag

// True when each entry is within 1e-5 of 0 or ±1, so the box's axes land on world axes. A quarter
// turn passes; a turn of one degree (sine 0.017) does not.
bool is_axis_permutation(const glm::mat3& r) {
    constexpr float eps = 1e-5f;
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < 3; ++i) {
            const float v = std::abs(r[c][i]);
            if (v > eps && v < 1.0f - eps) return false;
        }
    return true;
}

SolidBox solid(const Box& box) {
    SolidBox out;
    // Normalised first, as a quaternion of another length would not give a pure rotation and would
    // distort the corners.
    const glm::mat3 r = glm::mat3_cast(glm::normalize(box.rotation));
    out.min = glm::vec3(INFINITY);
    out.max = glm::vec3(-INFINITY);
    for (int i = 0; i < 8; ++i) {
        // The bits of i choose the signs: corner 5 is +x, -y, +z. The face table in
        // add_triangles() depends on this numbering.
        const glm::vec3 sign((i & 1) ? 1.0f : -1.0f, (i & 2) ? 1.0f : -1.0f, (i & 4) ? 1.0f : -1.0f);
        out.corners[i] = box.center + r * (sign * box.half);
        out.min = glm::min(out.min, out.corners[i]);
        out.max = glm::max(out.max, out.corners[i]);
    }
    out.axis_aligned = is_axis_permutation(r);
    return out;
}

// Voxel range [lo, hi] of cells overlapping [a, b] on a grid starting at `origin`; empty when lo > hi.
void cell_range(float a, float b, float origin, float cell, int count, int& lo, int& hi) {
    // With origin 0 and cell 1, [2, 4] gives 2 to 3: a box ending on a grid line does not claim
    // the next cell. Clamping leaves lo > hi for a box beyond the grid, and the callers' loops
    // then do nothing.
    lo = std::max(0, int(std::floor((a - origin) / cell)));
    hi = std::min(count - 1, int(std::ceil((b - origin) / cell)) - 1);
}

bool add_spans(rcContext& ctx, rcHeightfield& hf, const SolidBox& box, int merge_threshold) {
    const float bottom = box.min.y - hf.bmin[1];
    const float top = box.max.y - hf.bmin[1];
    // A box wholly above or below the tile adds nothing, which is no failure.
    if (top < 0.0f || bottom > hf.bmax[1] - hf.bmin[1]) return true;
    // Rounded outwards: at 0.2 per voxel, heights 0 to 0.5 become 0 to 3. The lower limit smin + 1
    // gives a flat box one voxel of thickness.
    const int smin = std::clamp(int(std::floor(bottom / hf.ch)), 0, RC_SPAN_MAX_HEIGHT);
    const int smax = std::clamp(int(std::ceil(top / hf.ch)), smin + 1, RC_SPAN_MAX_HEIGHT);
    int x0, x1, z0, z1;
    cell_range(box.min.x, box.max.x, hf.bmin[0], hf.cs, hf.width, x0, x1);
    cell_range(box.min.z, box.max.z, hf.bmin[2], hf.cs, hf.height, z0, z1);
    for (int z = z0; z <= z1; ++z)
        for (int x = x0; x <= x1; ++x)
            if (!rcAddSpan(&ctx, hf, x, z, (unsigned short)smin, (unsigned short)smax, RC_WALKABLE_AREA,
                           merge_threshold))
                return false;
    return true;
}

bool add_triangles(rcContext& ctx, rcHeightfield& hf, const SolidBox& box, float walkable_cos,
                   int merge_threshold) {
    // Corner i has bit 0 for +x, bit 1 for +y, bit 2 for +z (box axes).
    static constexpr int faces[6][4] = {{0, 2, 6, 4}, {1, 5, 7, 3}, {0, 4, 5, 1},
                                        {2, 3, 7, 6}, {0, 1, 3, 2}, {4, 6, 7, 5}};
    glm::vec3 center(0.0f);
    for (const glm::vec3& c : box.corners) center += c * 0.125f;
    for (const auto& f : faces) {
        for (int t = 0; t < 2; ++t) {
            // The quad is split along its diagonal from f[0]: corners 0, 1, 2, then 0, 2, 3.
            glm::vec3 a = box.corners[f[0]], b = box.corners[f[1 + t]], c = box.corners[f[2 + t]];
            glm::vec3 n = glm::cross(b - a, c - a);
            // The normal is made to point away from the centre whatever the table's winding;
            // otherwise an underside could count as floor.
            if (glm::dot(n, (a + b + c) / 3.0f - center) < 0.0f) {
                std::swap(b, c);
                n = -n;
            }
            const float len = glm::length(n);
            if (len <= 0.0f) continue;  // a flat box's degenerate side
            // Compares cosines, so steeper means smaller: with a 45 degree limit (0.707) a face
            // tilted 30 degrees (0.866) is walkable and one at 60 (0.5) is not.
            const unsigned char area = n.y / len > walkable_cos ? RC_WALKABLE_AREA : RC_NULL_AREA;
            if (!rcRasterizeTriangle(&ctx, &a.x, &b.x, &c.x, area, hf, merge_threshold)) return false;
        }
    }
    return true;
}

// Recast's objects, freed however the build ends.
struct Scratch {
    rcHeightfield* solid = rcAllocHeightfield();
    rcCompactHeightfield* compact = rcAllocCompactHeightfield();
    rcContourSet* contours = rcAllocContourSet();
    rcPolyMesh* mesh = rcAllocPolyMesh();
    // Recast's free functions accept null, so neither a failed allocation nor an earlier
    // drop_solid() needs a check.
    ~Scratch() {
        rcFreeHeightField(solid);
        rcFreeCompactHeightfield(compact);
        rcFreeContourSet(contours);
        rcFreePolyMesh(mesh);
    }
    // Lets the voxels go once the compact field is built, lowering the peak memory; the null keeps
    // the destructor from freeing them twice.
    void drop_solid() {
        rcFreeHeightField(solid);
        solid = nullptr;
    }
};

bool partition(rcContext& ctx, rcCompactHeightfield& chf, const Settings& s, int border) {
    // Recast counts region areas in voxels: the default 8 square units are 8 voxels at cell size
    // 1.0 but 32 at 0.5.
    const float cell_area = s.cell_size * s.cell_size;
    const int min_area = int(s.min_region_area / cell_area);
    const int merge_area = int(kMergeRegionArea / cell_area);
    switch (s.partition) {
        case Partition::Watershed:
            // The watershed reads the distance field, so that must be built first.
            return rcBuildDistanceField(&ctx, chf) && rcBuildRegions(&ctx, chf, border, min_area, merge_area);
        case Partition::Monotone:
            return rcBuildRegionsMonotone(&ctx, chf, border, min_area, merge_area);
        case Partition::Layers:
            return rcBuildLayerRegions(&ctx, chf, border, min_area);
    }
    return false;
}

}  // namespace

Voxels voxels(const Settings& s) {
    // Height and radius round up and climb rounds down, so rounding never lets the agent through a
    // tighter place or up a higher step. The defaults give 10, 2 and 1.
    return {int(std::ceil(s.agent_height / s.cell_height)), int(std::floor(s.agent_climb / s.cell_height)),
            int(std::ceil(s.agent_radius / s.cell_size))};
}

void FreeTileData::operator()(unsigned char* data) const {
    dtFree(data);
}

PreparedGeometry prepare(const Geometry& geometry, const Settings& settings) {
    PreparedGeometry out;
    out.boxes.reserve(geometry.boxes.size());
    glm::vec3 lo(INFINITY), hi(-INFINITY);
    for (const Box& box : geometry.boxes) {
        out.boxes.push_back(solid(box));
        lo = glm::min(lo, out.boxes.back().min);
        hi = glm::max(hi, out.boxes.back().max);
    }
    // The geometry's own bounds win only if they have extent on all three axes; otherwise the
    // boxes' bounds stand.
    if (glm::all(glm::lessThan(geometry.min, geometry.max))) {
        lo = geometry.min;
        hi = geometry.max;
    }
    // Leaves zero columns and rows, so tile_count() is 0; going on would compute with infinite
    // bounds.
    if (out.boxes.empty()) return out;

    out.origin = lo;
    out.top = hi.y;
    out.tile_size = settings.tile_size;
    out.grid = find_grid(out.boxes, settings);
    const float cell_voxels = out.grid ? out.grid->cell / settings.cell_size : 0.0f;
    // Tiles can follow the grid only if a cell is a whole number of voxels: 10 units at cell size
    // 1.0 qualify, at 0.3 (33.3 voxels) they do not, and the configured tile size and origin stay.
    if (out.grid && cell_voxels >= 1.0f && std::abs(cell_voxels - std::round(cell_voxels)) < 1e-4f) {
        // Tiles a whole number of cells wide, their edges on the walls' lines: across an edge only
        // passages continue, each one piece to one piece. Edges through the middle of cells left
        // a strip of every cell square in the next tile, a ladder of links along which searches
        // crossed wherever the polygons' midpoints said, not where the shortest way does.
        const int cells = std::max(1, int(std::lround(float(settings.tile_size) / cell_voxels)));
        // 32 voxels over 10-voxel cells round to 3 cells, so 30 voxels; a cell much wider than a
        // tile still gets one whole cell.
        out.tile_size = cells * int(std::lround(cell_voxels));
        const float width = float(out.tile_size) * settings.cell_size;
        const auto edge_below = [&](float line, float bound) {
            const float first = line - out.grid->half_wall;  // a wall's face: the voxels fall as before
            // The highest tile edge not above `bound`, whole tiles away from the face: with width
            // 30 and the face at -0.25, a bound of -5 gives -30.25.
            return first - std::ceil((first - bound) / width) * width;
        };
        out.origin.x = edge_below(out.grid->origin.x, lo.x);
        // The grid's origin is two-dimensional; its y is world z.
        out.origin.z = edge_below(out.grid->origin.y, lo.z);
    }
    out.tile_width = float(out.tile_size) * settings.cell_size;
    // Counted from the origin as moved above, so the far side stays covered.
    out.columns = std::max(1, int(std::ceil((hi.x - out.origin.x) / out.tile_width)));
    out.rows = std::max(1, int(std::ceil((hi.z - out.origin.z) / out.tile_width)));
    // Erosion also eats inwards from the edge of the voxelised square; a border wider than the
    // radius keeps that out of the tile itself.
    out.border = voxels(settings).radius + 3;

    // Counting pass then fill pass: one flat index instead of a vector per tile.
    const float margin = float(out.border) * settings.cell_size;
    // Widened by the border, so a box can belong to several tiles: with width 32 and margin 4, one
    // from 30 to 31 is in tiles 0 and 1. Both passes must use this same range, or the fill would
    // overrun its slots.
    const auto tiles_of = [&](const SolidBox& b, int& x0, int& x1, int& z0, int& z1) {
        x0 = std::max(0, int(std::floor((b.min.x - margin - out.origin.x) / out.tile_width)));
        x1 = std::min(out.columns - 1, int(std::floor((b.max.x + margin - out.origin.x) / out.tile_width)));
        z0 = std::max(0, int(std::floor((b.min.z - margin - out.origin.z) / out.tile_width)));
        z1 = std::min(out.rows - 1, int(std::floor((b.max.z + margin - out.origin.z) / out.tile_width)));
    };
    // Counts go one slot late so that the running sum turns them into starts: counts 2, 0, 3 are
    // stored as 0, 2, 0, 3 and become 0, 2, 2, 5.
    out.tile_start.assign(std::size_t(out.tile_count()) + 1, 0);
    for (const SolidBox& b : out.boxes) {
        int x0, x1, z0, z1;
        tiles_of(b, x0, x1, z0, z1);
        for (int z = z0; z <= z1; ++z)
            for (int x = x0; x <= x1; ++x) ++out.tile_start[std::size_t(z * out.columns + x) + 1];
    }
    for (std::size_t t = 1; t < out.tile_start.size(); ++t) out.tile_start[t] += out.tile_start[t - 1];
    out.tile_boxes.resize(out.tile_start.back());
    // Write positions, advanced as boxes are placed while tile_start keeps the starts. Each tile's
    // boxes end up in ascending order.
    std::vector<std::uint32_t> fill(out.tile_start.begin(), out.tile_start.end() - 1);
    for (std::uint32_t i = 0; i < out.boxes.size(); ++i) {
        int x0, x1, z0, z1;
        tiles_of(out.boxes[i], x0, x1, z0, z1);
        for (int z = z0; z <= z1; ++z)
            for (int x = x0; x <= x1; ++x) out.tile_boxes[fill[std::size_t(z * out.columns + x)]++] = i;
    }

    if (out.grid) {
        // Tiles are marked through their box lists, so a foreign box that reaches only a tile's
        // border sends that tile to Recast too.
        std::vector<std::uint8_t> foreign(out.boxes.size(), 0);
        for (std::uint32_t i : out.grid->foreign) foreign[i] = 1;
        out.recast_tiles.assign(std::size_t(out.tile_count()), 0);
        for (int t = 0; t < out.tile_count(); ++t)
            for (std::uint32_t k = out.tile_start[std::size_t(t)]; k < out.tile_start[std::size_t(t) + 1]; ++k)
                if (foreign[out.tile_boxes[k]]) out.recast_tiles[std::size_t(t)] = 1;
    }
    return out;
}

TileData build_any_tile(const PreparedGeometry& prepared, const Settings& settings, int x, int z,
                        rcContext& context) {
    // The grid is tested first because recast_tiles is empty without one.
    if (prepared.grid && !prepared.recast_tiles[std::size_t(z * prepared.columns + x)])
        return build_grid_tile(prepared, settings, x, z);
    return build_tile(prepared, settings, x, z, context);
}

TileData build_tile(const PreparedGeometry& prepared, const Settings& s, int x, int z, rcContext& ctx) {
    TileData out;
    out.x = x;
    out.z = z;
    const Voxels vx = voxels(s);
    // The border lies on both sides: 32 voxels with a border of 4 make 40, and bmin starts one
    // margin before the tile.
    const int size = prepared.tile_size + 2 * prepared.border;
    const float margin = float(prepared.border) * s.cell_size;
    const float bmin[3] = {prepared.origin.x + float(x) * prepared.tile_width - margin, prepared.origin.y,
                           prepared.origin.z + float(z) * prepared.tile_width - margin};
    const float bmax[3] = {bmin[0] + float(size) * s.cell_size, prepared.top,
                           bmin[2] + float(size) * s.cell_size};

    Scratch r;
    // Set in advance so that every early return below reports failure.
    out.failed = true;
    if (!r.solid || !r.compact || !r.contours || !r.mesh) return out;
    if (!rcCreateHeightfield(&ctx, *r.solid, size, size, bmin, bmax, s.cell_size, s.cell_height)) return out;

    const float walkable_cos = std::cos(glm::radians(s.max_slope_degrees));
    const std::size_t tile = std::size_t(z * prepared.columns + x);
    for (std::uint32_t i = prepared.tile_start[tile]; i < prepared.tile_start[tile + 1]; ++i) {
        const SolidBox& box = prepared.boxes[prepared.tile_boxes[i]];
        const bool ok = box.axis_aligned ? add_spans(ctx, *r.solid, box, vx.climb)
                                         : add_triangles(ctx, *r.solid, box, walkable_cos, vx.climb);
        if (!ok) return out;
    }

    // This filter can make spans walkable again, so it runs before the two that rule out ledges
    // and low clearance, or it would undo their work.
    rcFilterLowHangingWalkableObstacles(&ctx, vx.climb, *r.solid);
    rcFilterLedgeSpans(&ctx, vx.height, vx.climb, *r.solid);
    rcFilterWalkableLowHeightSpans(&ctx, vx.height, *r.solid);
    if (!rcBuildCompactHeightfield(&ctx, vx.height, vx.climb, *r.solid, *r.compact)) return out;
    r.drop_solid();
    // Done before partitioning, so the regions and outlines already keep the agent's radius from
    // walls.
    if (vx.radius > 0 && !rcErodeWalkableArea(&ctx, vx.radius, *r.compact)) return out;
    if (!partition(ctx, *r.compact, s, prepared.border)) return out;
    if (!rcBuildContours(&ctx, *r.compact, s.max_simplification_error, int(s.max_edge_length / s.cell_size),
                         *r.contours))
        return out;
    if (!rcBuildPolyMesh(&ctx, *r.contours, kVertsPerPoly, *r.mesh)) return out;

    out.failed = false;
    const rcPolyMesh& pm = *r.mesh;
    // A tile without floor is a success with no data.
    if (pm.npolys == 0) return out;

    // No detail mesh: the floor is flat, and Detour then triangulates each polygon itself
    // (a detail pass with sample distance 0 hung and took 24 GB).
    TilePolygons polygons;
    polygons.verts.reserve(std::size_t(pm.nverts));
    // Vertices are voxel counts from pm.bmin, which Recast has already moved in past the border.
    for (int i = 0; i < pm.nverts; ++i) polygons.verts.push_back({pm.verts[3 * i], pm.verts[3 * i + 1], pm.verts[3 * i + 2]});
    for (int i = 0; i < pm.npolys; ++i) {
        std::vector<int>& poly = polygons.polys.emplace_back();
        // Each polygon takes 2 * nvp entries, vertices and then neighbours; only the vertices are
        // copied, up to the null index that pads short polygons.
        for (int j = 0; j < pm.nvp && pm.polys[i * 2 * pm.nvp + j] != RC_MESH_NULL_IDX; ++j)
            poly.push_back(pm.polys[i * 2 * pm.nvp + j]);
        polygons.areas.push_back(pm.areas[i]);
    }
    out.failed = !finish_tile(polygons, prepared.tile_size, s, x, z, pm.bmin, pm.bmax, out);
    return out;
}

}  // namespace vd::nav
