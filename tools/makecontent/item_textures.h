#pragma once
// The pictures the game's models sample (platform/render/models.cpp): RGBA, sizes in pixels.
//
//   items  256×256  a 4 × 4 atlas of 64-pixel tiles, bottom row first: wood, steel, gunmetal,
//                   brass; the battery's label, the letter's paper with its writing, the
//                   camera's olive rubber, its lens; the key's red tag, the compass's dial,
//                   black rubber, white paint; the satellite's keypad, its steel panel, dark
//                   glass, plain white (with a green corner)
//   ghost  512×512  its cloth (left half, torn near the hem: alpha 0), its face (top right,
//                   wrapped round the head, sockets with an ember each), its hands' bone
//   glint   64×64   a four-pointed twinkle on transparent
//   beam    16×64   a searchlight's cone, bright at the lamp (bottom row) and thinning out
#include <span>

#include "textures.h"

namespace makecontent {

std::span<const Texture> item_textures();

}  // namespace makecontent
