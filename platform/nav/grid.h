#pragma once
// A floor divided by thin walls on the lines of a square grid (a maze) bakes without Recast.
//
// find_grid() recognises the layout in the bake's boxes: one floor, and walls that are thin
// axis-aligned boxes exactly one grid cell long, standing on the floor and lying on the grid's
// lines, with the grid's border closed. Each cell's walkable square and the passages through its
// open sides then become Detour polygons straight away (build_grid_tile): about 15 µs a tile
// against 230 µs for voxelising and polygonising it. The squares are cut exactly where Recast's
// voxels and erosion would cut them, so agents walk the same corridors either way.
//
// Boxes the grid does not describe (a container in a cell, a crate) are `foreign`: the tiles
// they reach are baked by Recast from every box, as before. Anything that is not such a grid at
// all (no floor, a wall of another length, an open border) bakes entirely with Recast.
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
}  // namespace vd::nav
struct dtNavMeshCreateParams;
namespace vd::nav {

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

// Turns them into Detour's tile data (into `out`), with the settings and bounds already in `params`.
// Sides on the tile's edges marked in `cut_sides` are cut every four voxels, at the same places in
// every tile: Detour links a side there to at most four polygons of the next tile and drops the
// rest (one way only), so two tiles that cut them differently must both cut them this finely. Polygons that grow
// over six vertices are split; neighbours are the polygons that share a side's two vertices.
bool finish_tile(TilePolygons& tile, int tile_size, dtNavMeshCreateParams params, TileData& out);

// The tile's polygons from the grid alone; a tile no cell reaches has no data.
TileData build_grid_tile(const PreparedGeometry& prepared, const Settings& settings, int x, int z);

}  // namespace vd::nav
