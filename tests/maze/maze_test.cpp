/*
 * Checks the maze carver and the lazy shuffle, from a single wall up to whole grids. Randomness is
 * made visible by giving Maze a callback that logs its draws, or by giving Shuffle a source with
 * fixed answers. Small helpers then read properties off finished grids: closed border, passages
 * counted, cells reached. The log of a real maze also feeds a separate recursive carver, which
 * must ask for the same bounds in the same order and end with the same cells, so a changed draw
 * order shows even when the maze is still valid.
 */
#include "maze/maze.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <stdexcept>
#include <vector>

#include "platform/core/random.h"

namespace MazeGeneration {
namespace {

using Extensions::OppositeWall;
using Extensions::Shuffle;

// Signed, so that a negative width can be put to the constructor as well.
struct Size {
    std::int32_t width;
    std::int32_t height;
};

// The two lists run in parallel: entry i of each belongs to the same draw, which is what lets
// Reference check a bound before it hands out the value.
struct Draws {
    std::vector<std::int32_t> bounds;
    std::vector<std::int32_t> values;
};

// A seeded generator that logs every bound asked for and every value handed out.
Maze::Draw recording(vd::Generator& gen, Draws& log) {
    // Both captures are references, so the generator and the log must outlive the returned
    // callback; the tests declare them before the maze.
    return [&gen, &log](std::int32_t bound) {
        const std::int32_t v = gen.next(bound);
        log.bounds.push_back(bound);
        log.values.push_back(v);
        return v;
    };
}

// A RandomSource answering a fixed value (clamped to the bound) and logging the bounds.
struct Scripted {
    std::int32_t value = 0;
    std::vector<std::int32_t> bounds;
    std::int32_t next(std::int32_t bound) {
        bounds.push_back(bound);
        // With value 1000 and bound 3 this gives 2, the last index; with value 0 it gives the
        // first.
        return std::min(value, bound - 1);
    }
};

// The walls of (x, y) on the outer edge of the grid.
CellState border(Size s, std::int32_t x, std::int32_t y) {
    CellState walls{};
    if (x == 0) walls |= CellState::Left;
    if (x == s.width - 1) walls |= CellState::Right;
    if (y == 0) walls |= CellState::Top;
    if (y == s.height - 1) walls |= CellState::Bottom;
    return walls;
}

// Each call walks the range from a new begin(), so draining a shuffled range twice makes two
// separate passes with their own draws.
template <class Range>
auto drain(const Range& range) {
    std::vector<std::ranges::range_value_t<Range>> out;
    for (const auto& v : range) out.push_back(v);
    return out;
}

// Looks at this cell's side of the wall only; CarvesASpanningTreeInsideClosedBorder checks that
// the neighbour's side agrees.
bool open(const Maze& m, std::int32_t x, std::int32_t y, CellState wall) { return !has(m(x, y), wall); }

std::int32_t opened_inner_walls(const Maze& m) {
    std::int32_t count = 0;
    for (std::int32_t x = 0; x < m.width(); ++x) {
        for (std::int32_t y = 0; y < m.height(); ++y) {
            // Counting only right and bottom walls meets each shared wall once, from its left or
            // upper cell.
            if (x + 1 < m.width() && open(m, x, y, CellState::Right)) ++count;
            if (y + 1 < m.height() && open(m, x, y, CellState::Bottom)) ++count;
        }
    }
    return count;
}

// Cells reachable from (0, 0) through open walls.
std::int32_t reachable(const Maze& m) {
    std::vector<bool> seen(std::size_t(m.width() * m.height()));
    std::deque<Point> queue{{0, 0}};
    seen[0] = true;
    std::int32_t count = 0;
    while (!queue.empty()) {
        const Point p = queue.front();
        queue.pop_front();
        ++count;
        for (const RemoveWallAction& a : m.GetNeighbours(p)) {
            const std::size_t i = std::size_t(a.Neighbour.X * m.height() + a.Neighbour.Y);
            if (open(m, p.X, p.Y, a.Wall) && !seen[i]) {
                // Marked when queued, not when taken out, so a cell reached from two sides is
                // still counted once.
                seen[i] = true;
                queue.push_back(a.Neighbour);
            }
        }
    }
    return count;
}

// Column by column, so cell (x, y) lands at x * height + y, the same layout as Reference uses; the
// two vectors are compared directly.
std::vector<std::int32_t> cells(const Maze& m) {
    std::vector<std::int32_t> out;
    for (std::int32_t x = 0; x < m.width(); ++x) {
        for (std::int32_t y = 0; y < m.height(); ++y) out.push_back(std::int32_t(m(x, y)));
    }
    return out;
}

TEST(CellState, OppositeWallFacesBack) {
    const struct {
        CellState wall, opposite;
    } cases[] = {{CellState::Top, CellState::Bottom},
                 {CellState::Bottom, CellState::Top},
                 {CellState::Left, CellState::Right},
                 {CellState::Right, CellState::Left}};
    for (const auto& c : cases) EXPECT_EQ(OppositeWall(c.wall), c.opposite) << int(c.wall);
}

// The order is left, top, right, bottom, with walls on the grid's edge left out. A draw picks by
// position in this list, so another order would carve another maze from the same seed.
TEST(Maze, GetNeighboursKeepsToTheGridInFixedOrder) {
    using enum CellState;
    const Maze m(4, 3);
    const struct {
        Point cell;
        std::vector<RemoveWallAction> expected;
    } cases[] = {
        {{0, 0}, {{{1, 0}, Right}, {{0, 1}, Bottom}}},
        {{1, 1}, {{{0, 1}, Left}, {{1, 0}, Top}, {{2, 1}, Right}, {{1, 2}, Bottom}}},
        {{2, 0}, {{{1, 0}, Left}, {{3, 0}, Right}, {{2, 1}, Bottom}}},
        {{3, 2}, {{{2, 2}, Left}, {{3, 1}, Top}}},
    };
    for (const auto& c : cases) {
        const Neighbours n = m.GetNeighbours(c.cell);
        EXPECT_EQ(std::vector<RemoveWallAction>(n.begin(), n.end()), c.expected) << c.cell.X << "," << c.cell.Y;
    }
    EXPECT_EQ(Maze(1, 1).GetNeighbours({0, 0}).size(), 0);
}

// Drawing 0 takes the first entry and moves the last remaining one into its place. From left, top,
// right, bottom: left goes out and bottom moves to the front, then bottom goes out and right moves
// up, then right, then top.
TEST(Shuffle, AlwaysZeroOffersNeighboursInSwapOrder) {
    using enum CellState;
    const Maze m(3, 3);
    const struct {
        Point cell;
        std::vector<CellState> offered;
    } cases[] = {
        {{1, 1}, {Left, Bottom, Right, Top}},
        {{1, 0}, {Left, Bottom, Right}},
    };
    for (const auto& c : cases) {
        Scripted zero;
        std::vector<CellState> offered;
        for (const RemoveWallAction& a : Shuffle(m.GetNeighbours(c.cell), zero)) offered.push_back(a.Wall);
        EXPECT_EQ(offered, c.offered) << c.cell.X << "," << c.cell.Y;
    }
}

// begin() makes the first draw and each ++ one more, with the bound falling by one. The range
// refers to the source rather than copying it, so a new begin() sees the changed contents, and an
// empty source draws nothing.
TEST(Shuffle, DrawsOnlyOnRequestAndRereadsTheSource) {
    std::vector<int> source{1, 2, 3};
    Scripted last{.value = 1000, .bounds = {}};
    auto shuffled = Shuffle(source, last);
    EXPECT_TRUE(last.bounds.empty());

    auto it = shuffled.begin();
    EXPECT_EQ(last.bounds, (std::vector<std::int32_t>{3}));
    EXPECT_EQ(*it, 3);
    ++it;
    EXPECT_EQ(last.bounds, (std::vector<std::int32_t>{3, 2}));

    source = {4, 5, 6, 7};
    last.bounds.clear();
    EXPECT_EQ(drain(shuffled), (std::vector<int>{7, 6, 5, 4}));
    EXPECT_EQ(last.bounds, (std::vector<std::int32_t>{4, 3, 2, 1}));

    source.clear();
    last.bounds.clear();
    EXPECT_TRUE(shuffled.begin() == shuffled.end());
    EXPECT_TRUE(last.bounds.empty());
}

TEST(Shuffle, HandsOutAPermutation) {
    const std::vector<int> source{0, 1, 2, 3, 4, 5};
    vd::Generator gen(17);
    auto shuffled = Shuffle(source, gen);
    std::vector<std::vector<int>> seen;
    for (int pass = 0; pass < 200; ++pass) {
        std::vector<int> out = drain(shuffled);
        seen.push_back(out);
        std::ranges::sort(out);
        ASSERT_EQ(out, source) << "pass " << pass;
    }
    // unique() drops only adjacent repeats, so the passes are sorted first. Six items have 720
    // orders, and 200 passes must show more than 100 of them.
    std::ranges::sort(seen);
    EXPECT_GT(std::ranges::distance(seen.begin(), std::ranges::unique(seen).begin()), 100);
}

TEST(Maze, RejectsEmptyGrid) {
    const Size cases[] = {{0, 5}, {5, 0}, {-1, 3}};
    for (const Size s : cases) EXPECT_THROW(Maze(s.width, s.height), std::invalid_argument);
}

// Both start coordinates are drawn even where there is no choice. The result 143 is 128 for
// visited plus 15 for all four walls.
TEST(Maze, SingleCellDrawsStartTwiceAndStaysClosed) {
    vd::Generator gen(3);
    Draws log;
    const Maze m(1, 1, recording(gen, log));
    EXPECT_EQ(log.bounds, (std::vector<std::int32_t>{1, 1}));
    EXPECT_EQ(std::int32_t(m(0, 0)), 143);
}

// The generator is not seeded because the draws cannot matter: connecting cells in a line means
// opening each wall between them. In 2x1 the left cell loses only its right wall.
TEST(Maze, ThinMazeIsAStraightCorridor) {
    const Size cases[] = {{2, 1}, {9, 1}, {40, 1}, {1, 9}};
    for (const Size s : cases) {
        const Maze m(s.width, s.height);
        for (std::int32_t x = 0; x < s.width; ++x) {
            for (std::int32_t y = 0; y < s.height; ++y) {
                EXPECT_EQ(m(x, y), CellState::Visited | border(s, x, y)) << s.width << "x" << s.height << " at " << x << "," << y;
            }
        }
    }
}

TEST(Maze, CarvesASpanningTreeInsideClosedBorder) {
    const Size cases[] = {{100, 100}, {2, 2}, {13, 5}};
    for (const Size s : cases) {
        SCOPED_TRACE(::testing::Message() << s.width << "x" << s.height);
        const Maze m(s.width, s.height);
        for (std::int32_t x = 0; x < s.width; ++x) {
            for (std::int32_t y = 0; y < s.height; ++y) {
                const CellState c = m(x, y);
                ASSERT_EQ(c & ~(CellState::Initial | CellState::Visited), CellState{}) << x << "," << y;
                ASSERT_TRUE(has(c, CellState::Visited)) << x << "," << y;
                // Inside the grid border() is empty, so this asks something only of cells on the
                // edge.
                ASSERT_TRUE(has(c, border(s, x, y))) << x << "," << y;
                if (x + 1 < s.width) {
                    ASSERT_EQ(has(c, CellState::Right), has(m(x + 1, y), CellState::Left)) << x << "," << y;
                }
                if (y + 1 < s.height) {
                    ASSERT_EQ(has(c, CellState::Bottom), has(m(x, y + 1), CellState::Top)) << x << "," << y;
                }
            }
        }
        // Connected with exactly one fewer passage than cells: a tree.
        EXPECT_EQ(opened_inner_walls(m), s.width * s.height - 1);
        // The passage count alone could also come from a loop in one part and a cut-off cell
        // elsewhere; reaching all cells rules that out.
        EXPECT_EQ(reachable(m), s.width * s.height);
    }
}

// Two draws choose the start, then each cell draws once per neighbour, visited or not. A 5x3 grid
// has 12 + 10 = 22 inner walls, each seen from two cells: 2 + 44 = 46.
TEST(Maze, DrawsOncePerNeighbourOfEveryCell) {
    const struct {
        Size size;
        std::size_t draws;
    } cases[] = {{{1, 1}, 2}, {{1, 7}, 14}, {{2, 2}, 10}, {{5, 3}, 46}, {{100, 100}, 39602}};
    for (const auto& c : cases) {
        vd::Generator gen(7);
        Draws log;
        const Maze m(c.size.width, c.size.height, recording(gen, log));
        ASSERT_EQ(log.bounds.size(), c.draws) << c.size.width << "x" << c.size.height;
        EXPECT_EQ(log.bounds[0], c.size.width);
        EXPECT_EQ(log.bounds[1], c.size.height);
    }
}

// Seeding again with the same number brings the second maze to the same start, so equal cells show
// that passing a callback changes nothing in the carving.
TEST(Maze, DefaultGeneratorMakesTheScriptedDraws) {
    vd::Random::seed(2024);
    const Maze first(20, 15);
    vd::Random::seed(2024);
    vd::Generator gen;  // the same default seed the maze above drew from
    Draws log;
    const Maze scripted(20, 15, recording(gen, log));
    EXPECT_EQ(cells(first), cells(scripted));
}

// Straightforward recursive carving with its own inline Fisher-Yates, replaying the draws logged from a
// Maze. Any draw asked with another bound than the logged one means the draw order differs.
class Reference {
public:
    // Column first, then row, as Maze draws them. The log is held by reference and must outlive
    // this object.
    Reference(std::int32_t width, std::int32_t height, const Draws& log)
        : width_(width), height_(height), cells_(std::size_t(width * height), 15), log_(log) {
        const std::int32_t x = next(width);
        const std::int32_t y = next(height);
        visit(x, y);
    }

    bool bounds_match = true;
    std::size_t used = 0;

    const std::vector<std::int32_t>& result() const { return cells_; }

private:
    struct Move {
        std::int32_t x, y, wall;
    };

    std::int32_t next(std::int32_t bound) {
        // On a mismatch `used` stays put and so names the first draw that differs. The 0 returned
        // is still a valid index, and the cleared flag ends the loops in visit().
        if (used >= log_.bounds.size() || log_.bounds[used] != bound) {
            bounds_match = false;
            return 0;
        }
        return log_.values[used++];
    }

    std::int32_t& at(std::int32_t x, std::int32_t y) { return cells_[std::size_t(x * height_ + y)]; }

    // Carves depth first: the move list belongs to this call, so the remaining moves are tried
    // after the recursion returns. The list is built in the order of GetNeighbours, with 8 for
    // left, 1 top, 2 right and 4 bottom.
    void visit(std::int32_t x, std::int32_t y) {
        at(x, y) |= 128;
        std::vector<Move> e;
        if (x > 0) e.push_back({x - 1, y, 8});
        if (y > 0) e.push_back({x, y - 1, 1});
        if (x < width_ - 1) e.push_back({x + 1, y, 2});
        if (y < height_ - 1) e.push_back({x, y + 1, 4});
        for (std::int32_t i = std::int32_t(e.size()) - 1; i >= 0 && bounds_match; --i) {
            const std::int32_t j = next(i + 1);
            const Move m = e[std::size_t(j)];
            // The chosen move is already copied, so its slot can take the last unused one; the
            // moves still to come stay in the first i slots.
            e[std::size_t(j)] = e[std::size_t(i)];
            // Tested after the draw, since a visited neighbour uses up a draw too, and only now
            // because the recursion may have visited it since the list was built.
            if (at(m.x, m.y) & 128) continue;
            at(x, y) &= ~m.wall;
            // Shifting by two both ways turns a wall into its opposite within four bits: left 8
            // gives 2 | 32, masked to 2, which is right; bottom 4 gives 1 | 16, masked to 1, which
            // is top.
            at(m.x, m.y) &= ~(((m.wall >> 2) | (m.wall << 2)) & 15);
            visit(m.x, m.y);
        }
    }

    std::int32_t width_, height_;
    std::vector<std::int32_t> cells_;
    const Draws& log_;
};

// The unequal sides 12 and 9 make swapped start draws show up as a wrong bound.
TEST(Maze, MatchesRecursiveCarvingDrawForDraw) {
    for (const std::uint64_t seed : {1u, 2u, 3u, 99u, 12345u}) {
        vd::Generator gen(seed);
        Draws log;
        const Maze m(12, 9, recording(gen, log));
        const Reference ref(12, 9, log);
        EXPECT_TRUE(ref.bounds_match) << "seed " << seed << ", draw " << ref.used;
        // Matching bounds alone would miss extra draws at the end of the maze's log.
        EXPECT_EQ(ref.used, log.bounds.size()) << "seed " << seed;
        EXPECT_EQ(cells(m), ref.result()) << "seed " << seed;
    }
}

}  // namespace
}  // namespace MazeGeneration
