#pragma once
// A floor divided by thin walls on the lines of a square grid (a maze) bakes without Recast.
//
// find_grid() recognises the layout in the bake's boxes: one floor, and walls that are thin
// axis-aligned boxes exactly one grid cell long, standing on the floor and lying on the grid's
// lines, with the grid's border closed (and an agent radius of one voxel, whose erosion the tiles
// reproduce). Each cell's walkable rectangle, the passages through its open sides and the free
// voxels where grid lines cross then become Detour polygons straight away (build_grid_tile): the
// 100 x 100 maze in 14 ms on two threads against 231 ms through Recast. The free area is Recast's
// own, voxel for voxel: its rasterisation, and its erosion, which leaves the voxels diagonal to a
// wall's end walkable. Recast's contours then cut some corners by up to 0.7 voxels more, which
// these polygons do not. A cell's rectangle reaches to the wall's band on each open side, corners
// included, so no four pieces meet where there is floor all round: a corridor of pieces then
// cannot pass such a point on the wrong side, and its corners need no straightening.
//
// The pieces follow the grid, not the tiles (the tiles are whole cells wide with their edges on
// wall lines), so pieces across a tile's edge meet one to one. Boxes standing in a cell that are
// at most two voxels thin and too high to step onto are cut out of the floor voxel by voxel. Other
// boxes the grid does not describe are `foreign`: the tiles they reach are baked by Recast from
// every box, as before. Anything that is not such a grid at all bakes entirely with Recast.
#include <cstdint>
#include <glm/vec2.hpp>
#include <array>
#include <optional>
#include <vector>

#include "platform/nav/settings.h"

namespace vd::nav {

struct SolidBox;
struct PreparedGeometry;
struct TileData;

struct CellGrid {
    glm::vec2 origin{0.0f};  // x, z where the first grid lines cross
    float cell = 0.0f;       // world units between lines
    float half_wall = 0.0f;  // half the walls' thickness
    float floor = 0.0f;      // y of the walking surface
    std::uint32_t floor_box = 0;
    int columns = 0;         // cells along x
    int rows = 0;            // cells along z
    // A wall on line x = origin.x + i * cell beside row j: x_walls[j * (columns + 1) + i].
    std::vector<std::uint8_t> x_walls;
    // A wall on line z = origin.y + j * cell beside column i: z_walls[j * columns + i].
    std::vector<std::uint8_t> z_walls;
    std::vector<std::uint32_t> foreign;  // indices of the boxes the grid does not describe

    bool x_wall(int i, int j) const { return x_walls[std::size_t(j * (columns + 1) + i)] != 0; }
    bool z_wall(int i, int j) const { return z_walls[std::size_t(j * columns + i)] != 0; }
};

std::optional<CellGrid> find_grid(const std::vector<SolidBox>& boxes, const Settings& settings);

// A tile's convex polygons, vertices in voxels from the tile's corner (x, y, z), as lists of
// vertex indices wound as Recast winds them; areas per polygon (empty: all walkable).
struct TilePolygons {
    std::vector<std::array<int, 3>> verts;
    std::vector<std::vector<int>> polys;
    std::vector<std::uint8_t> areas;
    std::array<bool, 4> cut_sides{true, true, true, true};  // x-, z+, x+, z-: see finish_tile()
};

// Turns them into Detour's tile data (into `out`) for tile (x, z) within the world bounds
// [bmin, bmax], with the agent's sizes and the voxels of `settings`.
// Sides on the tile's edges marked in `cut_sides` are cut every four voxels, at the same places in
// every tile: Detour links a side there to at most four polygons of the next tile and drops the
// rest (one way only), so two tiles that cut them differently must both cut them this finely. Polygons that grow
// over six vertices are split; neighbours are the polygons that share a side's two vertices.
bool finish_tile(TilePolygons& tile, int tile_size, const Settings& settings, int x, int z, const float bmin[3],
                 const float bmax[3], TileData& out);

// The tile's polygons from the grid alone; a tile no cell reaches has no data.
TileData build_grid_tile(const PreparedGeometry& prepared, const Settings& settings, int x, int z);

}  // namespace vd::nav
