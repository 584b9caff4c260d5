#pragma once
// The game's pictures, drawn: RGBA, sizes in pixels.
//
//   hand       128×128  a grabbing hand on transparent
//   hand-drop  128×128  an open hand over a downward arrow, on transparent
//   compass    256×256  a compass rose, north in red and marked N
//   ircam      256×256  a green night-vision overlay: scanlines, grain, vignette
//   bullet      64×64   a cartridge, tip up, on transparent
//   crate      128×128  a wooden crate side
//   floor       512×512   worn flagstones, tiling over 6 × 6 world units: a relief picture
//                         (slopes, shade, warmth; see "walls and floor" in textures.cpp)
//   wall        512×512   brick in running bond over 2.4 × 2.0 world units, a relief picture
//   wall-marks 1024×512   four marks of a whole wall face each: damp, a crack, scratches, moss
//   blood      256×256  a red splatter on transparent
//   menu       512×256  a dark misty background
#include <span>

#include "canvas.h"

namespace makecontent {

struct Texture {
    const char* name;
    Image (*make)();
};

std::span<const Texture> textures();

}  // namespace makecontent
