#pragma once
// The maze model: a grid of cells with four walls each, carved into a perfect maze (a spanning tree of
// open passages) by a randomized depth-first walk.
//
// The sequence of draws is part of the contract: a given generator always yields the same maze, so a
// fixed `--seed` replays the same level. Cell (x, y) has x growing to the right and y growing down:
// Top faces y - 1, Bottom faces y + 1.
#include <array>
#include <concepts>
#include <cstdint>
#include <functional>
#include <iterator>
#include <ranges>
#include <type_traits>
#include <vector>

#include "platform/core/random.h"

namespace MazeGeneration {

// Walls still standing around a cell, plus whether the carving walk has reached it.
enum class CellState : std::int32_t {
    Top = 1,
    Right = 2,
    Bottom = 4,
    Left = 8,
    Visited = 128,
    Initial = Top | Right | Bottom | Left,
};

constexpr CellState operator|(CellState a, CellState b) {
    return CellState(std::int32_t(a) | std::int32_t(b));
}
constexpr CellState operator&(CellState a, CellState b) {
    return CellState(std::int32_t(a) & std::int32_t(b));
}
constexpr CellState operator~(CellState a) { return CellState(~std::int32_t(a)); }
constexpr CellState& operator|=(CellState& a, CellState b) { return a = a | b; }
constexpr CellState& operator&=(CellState& a, CellState b) { return a = a & b; }

// True when every bit of `flags` is set in `state`.
constexpr bool has(CellState state, CellState flags) { return (state & flags) == flags; }

struct Point {
    std::int32_t X = 0;
    std::int32_t Y = 0;

    constexpr Point() = default;
    constexpr Point(std::int32_t x, std::int32_t y) : X(x), Y(y) {}

    friend constexpr bool operator==(Point, Point) = default;
};

// Opening the wall `Wall` of the current cell leads into `Neighbour`.
struct RemoveWallAction {
    Point Neighbour;
    CellState Wall = CellState::Top;

    friend constexpr bool operator==(const RemoveWallAction&, const RemoveWallAction&) = default;
};

// The at most four moves out of one cell; held inline so the carving walk never allocates per cell.
class Neighbours {
public:
    void push(RemoveWallAction action) { items_[count_++] = action; }

    std::int32_t size() const { return count_; }
    RemoveWallAction& operator[](std::int32_t i) { return items_[i]; }
    const RemoveWallAction& operator[](std::int32_t i) const { return items_[i]; }

    RemoveWallAction* begin() { return items_.data(); }
    RemoveWallAction* end() { return items_.data() + count_; }
    const RemoveWallAction* begin() const { return items_.data(); }
    const RemoveWallAction* end() const { return items_.data() + count_; }

private:
    std::array<RemoveWallAction, 4> items_{};
    std::int32_t count_ = 0;
};

// Anything that draws a uniform integer in [0, n) from next(n), as vd::Generator does.
template <class R>
concept RandomSource = requires(R& rng, std::int32_t n) {
    { rng.next(n) } -> std::convertible_to<std::int32_t>;
};

namespace Extensions {

// The wall on the far side: Top <-> Bottom, Right <-> Left.
constexpr CellState OppositeWall(CellState wall) {
    const std::int32_t w = std::int32_t(wall);
    return CellState(((w >> 2) | (w << 2)) & 15);
}

namespace detail {
// A source that can be copied and permuted in place is its own scratch buffer (no heap for
// Neighbours); anything else is copied into a vector.
template <class R>
concept InPlace = std::ranges::random_access_range<R> && std::ranges::sized_range<R> && std::copyable<R> &&
                  std::ranges::output_range<R&, std::ranges::range_value_t<R>>;

template <class R>
struct Buffer {
    using type = std::vector<std::ranges::range_value_t<R>>;
};
template <InPlace R>
struct Buffer<R> {
    using type = R;
};
}  // namespace detail

// A lazy Fisher-Yates pass over `Source`. Making it draws nothing; each begin() copies the source as
// it is now, and every element handed out costs one draw: the k-th of n has bound n - k + 1, down to a
// final draw with bound 1. An lvalue source is held by reference, an rvalue by value.
template <std::ranges::input_range Source, RandomSource Rng>
class Shuffled {
    using Buffer = typename detail::Buffer<std::remove_cvref_t<Source>>::type;

public:
    using value_type = std::ranges::range_value_t<Source>;

    class iterator {
    public:
        using value_type = Shuffled::value_type;
        using difference_type = std::ptrdiff_t;

        iterator() = default;

        const value_type& operator*() const { return e_[j_]; }
        const value_type* operator->() const { return &e_[j_]; }

        iterator& operator++() {
            e_[j_] = e_[i_];
            --i_;
            draw();
            return *this;
        }
        void operator++(int) { ++*this; }

        friend bool operator==(const iterator& it, std::default_sentinel_t) { return it.i_ < 0; }

    private:
        friend class Shuffled;

        iterator(const std::remove_reference_t<Source>& source, Rng& rng) : rng_(&rng) {
            if constexpr (detail::InPlace<std::remove_cvref_t<Source>>) {
                e_ = source;
            } else {
                e_.assign(std::ranges::begin(source), std::ranges::end(source));
            }
            i_ = std::int32_t(std::ranges::size(e_)) - 1;
            draw();
        }

        void draw() {
            if (i_ >= 0) j_ = std::int32_t(rng_->next(i_ + 1));
        }

        Buffer e_{};
        Rng* rng_ = nullptr;
        std::int32_t i_ = -1;  // last index still in play
        std::int32_t j_ = 0;   // index of the element handed out
    };

    Shuffled(Source&& source, Rng& rng) : source_(std::forward<Source>(source)), rng_(&rng) {}

    iterator begin() const { return iterator(source_, *rng_); }
    std::default_sentinel_t end() const { return {}; }

private:
    Source source_;
    Rng* rng_;
};

template <std::ranges::input_range Source, RandomSource Rng>
Shuffled<Source, Rng> Shuffle(Source&& source, Rng& rng) {
    return Shuffled<Source, Rng>(std::forward<Source>(source), rng);
}

}  // namespace Extensions

class Maze {
public:
    // A replacement for the generator's next(n): returns a value in [0, bound).
    using Draw = std::function<std::int32_t(std::int32_t bound)>;

    // Carves a width x height maze (both at least 1) from a default-seeded generator.
    Maze(std::int32_t width, std::int32_t height);
    // Carves with `draw` in place of the generator, making the same draws in the same order; for
    // tests that script or record them.
    Maze(std::int32_t width, std::int32_t height, Draw draw);

    CellState& operator()(std::int32_t x, std::int32_t y) { return _cells[index(x, y)]; }
    CellState operator()(std::int32_t x, std::int32_t y) const { return _cells[index(x, y)]; }
    std::int32_t width() const { return _width; }
    std::int32_t height() const { return _height; }

    // In order Left, Top, Right, Bottom, skipping those off the grid; cell states are not consulted.
    Neighbours GetNeighbours(Point p) const;

private:
    std::size_t index(std::int32_t x, std::int32_t y) const;

    template <RandomSource Rng>
    void carve(Rng& rng);
    template <RandomSource Rng>
    void VisitCell(std::int32_t x, std::int32_t y, Rng& rng);

    std::vector<CellState> _cells;  // x major: (x, y) at x * height + y
    std::int32_t _width;
    std::int32_t _height;
    vd::Generator _rng;
};

inline Neighbours Maze::GetNeighbours(Point p) const {
    Neighbours out;
    if (p.X > 0) out.push({{p.X - 1, p.Y}, CellState::Left});
    if (p.Y > 0) out.push({{p.X, p.Y - 1}, CellState::Top});
    if (p.X < _width - 1) out.push({{p.X + 1, p.Y}, CellState::Right});
    if (p.Y < _height - 1) out.push({{p.X, p.Y + 1}, CellState::Bottom});
    return out;
}

}  // namespace MazeGeneration
