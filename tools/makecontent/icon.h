#pragma once
// The application's icon for desktop menus: a corridor of the maze at night with the ghost's red
// eyes at its end, drawn at each size a desktop asks for (a small icon is drawn, not shrunk).
#include <array>

#include "canvas.h"

namespace makecontent {

constexpr std::array<int, 6> kIconSizes{16, 32, 48, 64, 128, 256};

Image icon(int size);

}  // namespace makecontent
