#pragma once
// A maze's cells joined by their open sides, when that makes a tree (a perfect maze): the route
// between two cells is then unique, and climbing from both towards the root until they meet finds
// it in steps of its own length, where a search of the cell graph visits half the maze.
//
// A bake from such a grid keeps a MazeIndex beside the Detour mesh: the tree, and for each polygon
// the block of cells it overlaps. A path query finds the cells' route first and then searches only
// the polygons on it (path_finder.cpp).
#include <cstdint>
#include <glm/vec2.hpp>
#include <optional>
#include <vector>

namespace vd::nav {

struct CellGrid;

// The cells [i0, i1] x [j0, j1] a polygon overlaps, grid columns along x and rows along z.
struct CellSpan {
    std::int16_t i0 = 0, j0 = 0, i1 = -1, j1 = -1;
    // Made by Recast (around something the grid does not describe): its outline follows no cell,
    // so it is on a route when any of its cells is, not only when all are.
    bool loose = false;
};

class CellTree {
  public:
    // None where the open sides close a loop: routes would not be unique, and the cells' route
    // might not be the shortest way.
    static std::optional<CellTree> of(const CellGrid& grid);

    int cells() const { return int(parent_.size()); }
    int columns() const { return columns_; }
    // The cell (j * columns + i) holding the point x, z; -1 off the grid.
    int cell_at(float x, float z) const;
    // The cells a rectangle of the floor overlaps (a hair inside its edges), clamped to the grid.
    CellSpan span(float x0, float z0, float x1, float z1) const;
    // The cells from a to b, both included, each the neighbour of the one before; false (and
    // `out` empty) when no passage joins them.
    bool route(int a, int b, std::vector<int>& out) const;

  private:
    glm::vec2 origin_{0.0f};
    float cell_ = 1.0f;
    int columns_ = 0, rows_ = 0;
    std::vector<int> parent_;  // -1 at a root, one root for each set of joined cells
    std::vector<int> depth_;
    std::vector<int> root_;
};

struct MazeIndex {
    CellTree tree;
    // Tile t's polygons (by their index in the tile) have spans[first[t] + index].
    std::vector<std::uint32_t> first;
    std::vector<CellSpan> spans;
    std::vector<std::uint8_t> recast_tiles;  // by tile index: built by Recast, not from the grid
};

}  // namespace vd::nav
