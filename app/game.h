#pragma once
// The game's side of start-up: its component types and class defaults.
namespace game {

// Makes start_process() register every game component and class reset.
void install();

}  // namespace game
