#pragma once
#include <cstdint>

// The game's side of start-up: its component types and class defaults.
namespace game {

// Makes start_process() register every game component and class reset.
void install();

// A new process for tests and soaks: seeded, silent, and an ad network that answers at once.
void start_automated(std::uint64_t seed);

}  // namespace game
