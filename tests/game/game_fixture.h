#pragma once
// A new process with the game's components, on the built-in content.
#include "app/game.h"
#include "platform/app/process.h"

namespace game::test {

inline void start_game_process(std::uint64_t seed = 1) {
    game::install();
    vd::ProcessOptions options;
    options.seed = seed;
    vd::start_process(options);
}

}  // namespace game::test
