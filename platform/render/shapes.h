#pragma once
// The geometry of the simple shapes a Mesh names, each fitting the unit box [-0.5, 0.5]³ (the
// Mesh's size then stretches it). Faces wind counter-clockwise seen from outside in the world's
// own frame (x right, y up, z forward).
//
//   box       6 faces, 12 triangles
//   sphere    a latitude-longitude sphere
//   capsule   a cylinder with hemispherical ends; `aspect` is its height over its width, so
//             that stretching the unit box by the Mesh's size keeps the ends round
//   quad      a square in the x–y plane facing -z (towards a camera looking forward), both sides
//
// A vertex carries, besides position, normal and texture coordinate, the local axes along which
// its texture's u and v run, so that a texture repeats once per few world units on big faces.
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/math/vec.h"

namespace vd::render {

struct Vertex {
    Vec3 position;
    Vec3 normal;
    Vec2 uv;
    Vec3 u_axis;  // a unit local axis, or zero where the texture is stretched once over the shape
    Vec3 v_axis;
};

struct Geometry {
    std::vector<Vertex> vertices;
    std::vector<std::uint16_t> indices;  // triangles
    std::size_t triangles() const { return indices.size() / 3; }
};

// Appends the triangle wound counter-clockwise as seen along its vertices' normals, from outside.
void add_triangle(Geometry& g, std::uint16_t a, std::uint16_t b, std::uint16_t c);
// Joins `rings` rows of `slices + 1` vertices each, stored from `first` on, into a band of
// triangles between each row and the next; the degenerate ones (at a pole) are skipped.
void add_ring_band(Geometry& g, std::uint16_t first, int rings, int slices);

enum class Shape { box, sphere, capsule, quad };

// The shape a Mesh's name selects; anything else (a model not made yet) draws as a box.
Shape shape_named(std::string_view name);

Geometry make_box();
Geometry make_sphere(int slices = 16, int stacks = 10);
Geometry make_capsule(float aspect, int slices = 16, int cap_stacks = 5);
Geometry make_quad();

}  // namespace vd::render
