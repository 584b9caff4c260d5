#pragma once
// MazeGen: carves a fresh maze when the game scene starts and clones one wall object per wall
// under "Maze1".
//
// Layout: cell (x, y) is 10 units square; walls stand at these placements (the wall template's
// box sits off its pivot so that they close every cell, see content/templates/Wall.json):
//   Top     (10x, 2.5, 10y)            rotation (0, 0, 0)
//   Bottom  (10x, 2.5, 10y + 10)       the Top of the cell below: one wall, one object
//   Right   (10x + 10, 2.5, 10y - 5)   a quarter turn about y
//   Left    (10x, 2.5, 10y - 5)        a quarter turn about y
#include <cstdint>

#include "platform/scene/component.h"

namespace game {

class MazeGen : public vd::Behaviour<MazeGen> {
public:
    static constexpr const char* kType = "MazeGen";

    static constexpr std::int32_t kDefaultSize = 100;  // what the game's rules and placements assume
    static constexpr std::int32_t kMaxSize = 1000;     // cells a side; 2,002,000 walls at most

    vd::TemplateRef wall;  // the wall template, set in the scene
    // Cells along x and along z, from the scene's content; benchmarks build 50 x 50 and 200 x 200.
    std::int32_t columns = kDefaultSize;
    std::int32_t rows = kDefaultSize;

    void fields(vd::Fields& f) override {
        f.field("wall", wall);
        f.field("columns", columns);
        f.field("rows", rows);
    }
    // A size below 1 or above kMaxSize is said once and replaced by the default.
    void start() override;

    // Carves an x-columns by y-rows maze and builds its walls. Returns the number of walls made.
    std::int32_t Dispcell(std::int32_t x, std::int32_t y);
};

}  // namespace game
