#pragma once
// The game's models, made from simple solids when first drawn: a lathe for round things, an
// extrusion for flat ones, boxes for the rest. A Mesh names one in its `shape`.
//
// Each model is authored in world units inside its `extent` and then squeezed into the unit box
// [-0.5, 0.5]³, as the other shapes are, so a Mesh whose size is the extent shows it at its
// authored size (and its culling box is right). The item models sample the "items" picture, a
// 4 × 4 atlas of painted tiles made by the content tool (tools/makecontent/item_textures.cpp).
//
//   look     solid: drawn with the world, opaque;
//            cloth: translucent, after the opaque world; its vertices sway (a sine of time and
//                   height, weighted by u_axis.x with the phase in u_axis.y) and bob;
//            glow:  unlit and added to what lies behind (a searchlight's beam, an item's glint)
//   glints   a loose one catches the player's light: a small twinkle within a few units
#include <optional>
#include <string_view>

#include "platform/render/shapes.h"

namespace vd::render {

enum class Look { solid, cloth, glow };

struct Model {
    Geometry geometry;  // in the unit box
    Vec3 extent{1};     // world units, as authored
    Look look = Look::solid;
    bool glints = false;
};

// Null for a name that is no model (a plain shape, or unknown). Made once, kept for the process.
const Model* model_named(std::string_view name);

// The twinkle drawn over loose items: a square in the x–y plane facing -z, both sides.
inline constexpr std::string_view kGlintModel = "glint";

}  // namespace vd::render
