#include "maze/maze.h"

#include <cassert>
#include <stdexcept>

namespace MazeGeneration {
namespace {

using Extensions::OppositeWall;

std::size_t cell_count(std::int32_t width, std::int32_t height) {
    if (width < 1 || height < 1) throw std::invalid_argument("maze needs at least one cell each way");
    return std::size_t(width) * std::size_t(height);
}

struct FunctionDraw {
    const Maze::Draw& draw;
    std::int32_t next(std::int32_t bound) { return draw(bound); }
};

}  // namespace

Maze::Maze(std::int32_t width, std::int32_t height)
    : _cells(cell_count(width, height), CellState::Initial), _width(width), _height(height) {
    carve(_rng);
}

// The fixed seed keeps this constructor from consuming a seed of the process sequence, so a seeded run
// is not shifted by a scripted maze.
Maze::Maze(std::int32_t width, std::int32_t height, Draw draw)
    : _cells(cell_count(width, height), CellState::Initial), _width(width), _height(height), _rng(0) {
    FunctionDraw source{draw};
    carve(source);
}

std::size_t Maze::index(std::int32_t x, std::int32_t y) const {
    assert(x >= 0 && x < _width && y >= 0 && y < _height);
    return std::size_t(x) * std::size_t(_height) + std::size_t(y);
}

template <RandomSource Rng>
void Maze::carve(Rng& rng) {
    const std::int32_t x = rng.next(_width);
    const std::int32_t y = rng.next(_height);
    VisitCell(x, y, rng);
}

// Depth-first, but with an explicit stack: the walk can be width * height cells deep. Each pending
// cell keeps its own shuffle, and it advances only once the child it opened into is finished, so the
// draws come in exactly the order of the recursive walk.
template <RandomSource Rng>
void Maze::VisitCell(std::int32_t x, std::int32_t y, Rng& rng) {
    using Candidates = typename Extensions::Shuffled<Neighbours, Rng>::iterator;
    struct Pending {
        Point cell;
        Candidates next;
    };
    std::vector<Pending> stack;
    // About half the cells deep on a 100 x 100 grid; reserving the worst case spares the regrowth
    // copies at 80 bytes a frame.
    stack.reserve(_cells.size());

    const auto visit = [&](Point p) {
        (*this)(p.X, p.Y) |= CellState::Visited;
        stack.push_back({p, Extensions::Shuffle(GetNeighbours(p), rng).begin()});
    };

    visit({x, y});
    while (!stack.empty()) {
        Pending& top = stack.back();
        if (top.next == std::default_sentinel) {
            stack.pop_back();
            if (!stack.empty()) ++stack.back().next;
            continue;
        }
        const RemoveWallAction candidate = *top.next;
        const Point n = candidate.Neighbour;
        if (has((*this)(n.X, n.Y), CellState::Visited)) {
            ++top.next;
            continue;
        }
        (*this)(top.cell.X, top.cell.Y) &= ~candidate.Wall;
        (*this)(n.X, n.Y) &= ~OppositeWall(candidate.Wall);
        visit(n);  // may reallocate the stack: `top` is dead from here
    }
}

}  // namespace MazeGeneration
