#pragma once
// How a navigation mesh is baked. The defaults were chosen on the 100 x 100 maze (10-unit cells,
// 0.5-thick walls, a person-sized agent); figures in bench/nav/README.md.
#include <glm/vec3.hpp>

namespace vd::nav {

// How Recast cuts the walkable area into regions before it polygonises them.
enum class Partition {
    Watershed,  // best polygons, slowest (a distance field per tile)
    Monotone,   // fastest, long thin polygons
    Layers,     // non-overlapping layers: close to monotone in speed, fewer slivers
};

struct Settings {
    float cell_size = 1.0f;     // world units per voxel across; the mesh edge snaps to this grid
    float cell_height = 0.2f;   // world units per voxel upwards
    int tile_size = 32;         // voxels per tile side (32 units at the default cell size)
    float agent_radius = 0.5f;  // erosion rounds this up to whole cells: 1 cell at cell size 1.0
    float agent_height = 2.0f;
    float agent_climb = 0.4f;   // highest step walked onto
    float max_slope_degrees = 45.0f;
    Partition partition = Partition::Layers;
    // Voxels a simplified wall outline may stray from the raw one; 1.3 cut the maze's wall ends.
    float max_simplification_error = 0.5f;
    float max_edge_length = 12.0f;  // world units; longer outline edges are split
    float min_region_area = 8.0f;   // world units squared; smaller islands not at a tile edge are dropped
    int threads = 0;                // worker threads; 0 = every core this process may run on
    // Half extents of the box searched for the mesh around a query point.
    glm::vec3 search_extents{2.0f, 4.0f, 2.0f};
};

}  // namespace vd::nav
