#pragma once
// How a navigation mesh is baked. The defaults were chosen on the 100 x 100 maze (10-unit cells,
// 0.5-thick walls, a person-sized agent); the figures are in bench/nav/README.md.
#include <glm/vec3.hpp>

namespace vd::nav {

// How Recast cuts the walkable area into regions before it polygonises them. On the maze all three
// give the same mesh (a tile's connected floor becomes one region); they differ on open floors.
enum class Partition {
    Watershed,  // the best polygons; a distance field per tile: 23% slower than layers
    Monotone,   // 8% faster than layers; long thin slivers on open floors
    Layers,     // non-overlapping layers
};

struct Settings {
    // World units per voxel across. 0.5 bakes 2.1-2.4 times slower for the same corridors and leaves an
    // agent 0.5 units from wall ends instead of 1.0.
    float cell_size = 1.0f;
    float cell_height = 0.2f;  // world units per voxel upwards
    // Voxels per tile side (32 units at cell size 1.0). Through Recast, 64 bakes 2.6-2.8 times slower:
    // polygonising a tile's tangle of corridors grows faster than its area; 24 saves 10% but makes
    // 1,764 tiles for the main thread to add instead of 1,024. A maze's grid rounds it to whole
    // cells (30 for 10-unit cells), see grid.h.
    int tile_size = 32;
    float agent_radius = 0.5f;  // the erosion rounds it up to whole voxels
    float agent_height = 2.0f;
    float agent_climb = 0.4f;  // highest step walked onto
    float max_slope_degrees = 45.0f;
    Partition partition = Partition::Layers;
    // Voxels a simplified outline may stray from the raw one: more gives fewer polygons (1.3: 14,250
    // instead of 19,803) at the cost of clearance at wall ends.
    float max_simplification_error = 0.5f;
    float max_edge_length = 12.0f;  // world units; longer outline edges are split
    float min_region_area = 8.0f;   // world units squared; smaller islands not at a tile edge are dropped
    int threads = 0;                // worker threads; 0 = every core this process may run on
    // Half extents of the box searched for the mesh around a query point.
    glm::vec3 search_extents{2.0f, 4.0f, 2.0f};
};

}  // namespace vd::nav
