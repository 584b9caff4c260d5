#pragma once
// MazeDressing: what makes one corridor look unlike the next, laid once the walls stand. Some
// walls get a mark (damp, a crack, scratches, moss at the foot: the wall mesh's `mark`), and a
// rare cell a few candles at the foot of one of its walls, with their light: components added
// to that wall's object, so that no object is made and the scene's state hashes as before.
//
// Dressing only: no collider, no body, nothing the game's rules look at. Its draws come from a
// generator of its own, seeded from the carved maze itself, so the maze's carving and every
// other draw of the game stay exactly as they were, and one seed always dresses its maze the
// same way.
//
// MazeGen calls Dress after building the walls when its object has this component.
#include <cstdint>
#include <vector>

#include "platform/scene/component.h"

namespace MazeGeneration {
class Maze;
}

namespace game {

class MazeDressing : public vd::Behaviour<MazeDressing> {
public:
    static constexpr const char* kType = "MazeDressing";

    std::int32_t marked_percent = 14;     // of the walls
    std::int32_t candles_per_mille = 12;  // of the cells

    void fields(vd::Fields& f) override {
        f.field("marked_percent", marked_percent);
        f.field("candles_per_mille", candles_per_mille);
    }

    // The walls in the order they were built.
    void Dress(const MazeGeneration::Maze& maze, const std::vector<vd::Object>& walls);

    // The seed of the dressing's generator: a hash of every cell of the carved maze.
    static std::uint64_t SeedOf(const MazeGeneration::Maze& maze);
};

}  // namespace game
