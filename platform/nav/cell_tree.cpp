/*
 * Turns a grid of walled cells into parent links and answers route queries by climbing them. One
 * breadth-first pass in of() fills parent, depth and root for each cell; the queries after it only
 * read them. A point becomes a cell number in cell_at(), and route() takes two such numbers,
 * answering false for the -1 of a point off the grid.
 */
#include "platform/nav/cell_tree.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/nav/grid.h"

namespace vd::nav {

std::optional<CellTree> CellTree::of(const CellGrid& grid) {
    CellTree t;
    t.origin_ = grid.origin;
    t.cell_ = grid.cell;
    t.columns_ = grid.columns;
    t.rows_ = grid.rows;
    const int n = grid.columns * grid.rows;
    // CellSpan keeps columns and rows in 16 bits, hence the INT16_MAX limit.
    if (n <= 0 || grid.cell <= 0.0f || grid.columns > INT16_MAX || grid.rows > INT16_MAX) return std::nullopt;
    t.parent_.assign(std::size_t(n), -1);
    t.depth_.assign(std::size_t(n), -1);
    t.root_.assign(std::size_t(n), -1);
    // Breadth first from each cell not reached yet; a side open towards a cell already reached
    // by another way than its parent closes a loop.
    std::vector<int> queue(static_cast<std::size_t>(n));
    for (int start = 0; start < n; ++start) {
        if (t.depth_[std::size_t(start)] >= 0) continue;
        int head = 0, tail = 0;
        queue[std::size_t(tail++)] = start;
        t.depth_[std::size_t(start)] = 0;
        t.root_[std::size_t(start)] = start;
        while (head < tail) {
            const int c = queue[std::size_t(head++)], i = c % grid.columns, j = c / grid.columns;
            const int neighbours[4][2] = {{i - 1, j}, {i + 1, j}, {i, j - 1}, {i, j + 1}};
            const bool open[4] = {i > 0 && !grid.x_wall(i, j), i + 1 < grid.columns && !grid.x_wall(i + 1, j),
                                  j > 0 && !grid.z_wall(i, j), j + 1 < grid.rows && !grid.z_wall(i, j + 1)};
            for (int k = 0; k < 4; ++k) {
                if (!open[k]) continue;
                const int next = neighbours[k][1] * grid.columns + neighbours[k][0];
                // The passage back to the parent is open from this side too; without the skip each
                // passage would count as a loop.
                if (next == t.parent_[std::size_t(c)]) continue;
                // In a 2 x 2 grid without inner walls, cell 0 reaches 1 and 2, 1 reaches 3, then 2
                // meets 3 again: no tree.
                if (t.depth_[std::size_t(next)] >= 0) return std::nullopt;
                t.parent_[std::size_t(next)] = c;
                t.depth_[std::size_t(next)] = t.depth_[std::size_t(c)] + 1;
                t.root_[std::size_t(next)] = start;
                queue[std::size_t(tail++)] = next;
            }
        }
    }
    return t;
}

int CellTree::cell_at(float x, float z) const {
    const float fi = std::floor((x - origin_.x) / cell_), fj = std::floor((z - origin_.y) / cell_);
    // Compared as floats, before the casts, and negated so that NaN also gives -1.
    if (!(fi >= 0.0f && fj >= 0.0f && fi < float(columns_) && fj < float(rows_))) return -1;
    return int(fj) * columns_ + int(fi);
}

CellSpan CellTree::span(float x0, float z0, float x1, float z1) const {
    constexpr float kInside = 1e-3f;  // world units: a polygon ending on a line does not reach past it
    const auto index = [&](float v, float origin, int count) {
        return std::int16_t(std::clamp(int(std::floor((v - origin) / cell_)), 0, count - 1));
    };
    // With cells of 4 from origin 0, x from 4 to 8 gives column 1 alone; without the inset, 8
    // would fall in column 2.
    return {index(x0 + kInside, origin_.x, columns_), index(z0 + kInside, origin_.y, rows_),
            index(x1 - kInside, origin_.x, columns_), index(z1 - kInside, origin_.y, rows_)};
}

bool CellTree::route(int a, int b, std::vector<int>& out) const {
    out.clear();
    // Equal roots guarantee that the climbs below meet before a parent of -1 is used as an index.
    if (a < 0 || b < 0 || a >= cells() || b >= cells() || root_[std::size_t(a)] != root_[std::size_t(b)])
        return false;
    int x = a, y = b;
    while (depth_[std::size_t(x)] > depth_[std::size_t(y)]) x = parent_[std::size_t(x)];
    while (depth_[std::size_t(y)] > depth_[std::size_t(x)]) y = parent_[std::size_t(y)];
    while (x != y) x = parent_[std::size_t(x)], y = parent_[std::size_t(y)];
    const int meet = x;
    for (int c = a; c != meet; c = parent_[std::size_t(c)]) out.push_back(c);
    out.push_back(meet);
    // b's side is climbed from b, so it fills in from the end.
    std::size_t k = out.size() + std::size_t(depth_[std::size_t(b)] - depth_[std::size_t(meet)]);
    // With a at depth 3, b at 2 and the meeting cell at 1, three cells are in and k becomes 4.
    out.resize(k);
    for (int c = b; c != meet; c = parent_[std::size_t(c)]) out[--k] = c;
    return true;
}

}  // namespace vd::nav
