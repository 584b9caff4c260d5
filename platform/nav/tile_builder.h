#pragma once
// Builds one navigation mesh tile with Recast. Pure given its inputs, so any worker may run it.
#include <array>
#include <cstdint>
#include <glm/vec3.hpp>
#include <memory>
#include <optional>
#include <vector>

#include "platform/nav/geometry.h"
#include "platform/nav/grid.h"
#include "platform/nav/settings.h"

class rcContext;

namespace vd::nav {

struct SolidBox {
    glm::vec3 min{0.0f};  // world bounds
    glm::vec3 max{0.0f};
    bool axis_aligned = false;  // then the bounds are the box and it goes in as spans, not triangles
    std::array<glm::vec3, 8> corners{};
};

// The tile grid and, per tile, the boxes that reach into it (border included).
struct PreparedGeometry {
    glm::vec3 origin{0.0f};  // corner of tile (0, 0)
    float top = 0.0f;        // highest y voxelised
    float tile_width = 0.0f;
    int tile_size = 0;  // voxels a side: Settings::tile_size, or whole cells of a maze's grid
    int columns = 0;  // tiles along x
    int rows = 0;     // tiles along z
    int border = 0;   // voxels around each tile that are voxelised but not meshed
    std::vector<SolidBox> boxes;
    std::vector<std::uint32_t> tile_start;  // tile t's boxes are tile_boxes[tile_start[t], tile_start[t + 1])
    std::vector<std::uint32_t> tile_boxes;
    // The boxes as a maze's grid, when they are one; then only the tiles marked here (reached by a
    // box the grid does not describe) go through Recast.
    std::optional<CellGrid> grid;
    std::vector<std::uint8_t> recast_tiles;

    int tile_count() const { return columns * rows; }
};

// The agent's sizes in voxels, as Recast rounds them.
struct Voxels {
    int height;  // walkable clearance
    int climb;
    int radius;  // the erosion from walls
};
Voxels voxels(const Settings& settings);

PreparedGeometry prepare(const Geometry& geometry, const Settings& settings);

struct FreeTileData {
    void operator()(unsigned char* data) const;
};

struct TileData {
    int x = -1;  // -1: not built yet
    int z = 0;
    std::unique_ptr<unsigned char, FreeTileData> data;  // Detour tile blob; null for an empty tile
    int size = 0;
    int polygons = 0;
    bool failed = false;
};

// Voxelises and polygonises one tile with Recast.
TileData build_tile(const PreparedGeometry& prepared, const Settings& settings, int x, int z,
                    rcContext& context);
// From the grid where the geometry is one and the tile holds nothing else, otherwise with Recast.
TileData build_any_tile(const PreparedGeometry& prepared, const Settings& settings, int x, int z,
                        rcContext& context);

}  // namespace vd::nav
