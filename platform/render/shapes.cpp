#include "platform/render/shapes.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vd::render {

// Seen from outside, counter-clockwise: in this left-handed frame the plain cross product of
// such a triangle's edges points inwards, against the vertices' normals.
void add_triangle(Geometry& g, std::uint16_t a, std::uint16_t b, std::uint16_t c) {
    const Vec3 pa = g.vertices[a].position, pb = g.vertices[b].position, pc = g.vertices[c].position;
    const Vec3 outward = g.vertices[a].normal + g.vertices[b].normal + g.vertices[c].normal;
    const Vec3 cross = glm::cross(pb - pa, pc - pa);
    if (glm::dot(cross, outward) > 0) std::swap(b, c);
    g.indices.insert(g.indices.end(), {a, b, c});
}

namespace {

// A square face: `normal` outwards, `up` along the face; right = normal × up for a viewer outside.
void add_face(Geometry& g, Vec3 normal, Vec3 up) {
    const Vec3 right = glm::cross(normal, up);
    const Vec3 centre = normal * 0.5f;
    const auto first = std::uint16_t(g.vertices.size());
    const Vec2 corners[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (Vec2 c : corners) {
        const Vec3 p = centre + right * (c.x - 0.5f) + up * (c.y - 0.5f);
        g.vertices.push_back({p, normal, c, glm::abs(right), glm::abs(up)});
    }
    add_triangle(g, first, std::uint16_t(first + 1), std::uint16_t(first + 2));
    add_triangle(g, first, std::uint16_t(first + 2), std::uint16_t(first + 3));
}

// A grid of rings around y: ring r at height y(r) with radius(r); normals as given.
template <class Ring>
void add_rings(Geometry& g, int slices, int rings, Ring ring) {
    const auto first = std::uint16_t(g.vertices.size());
    for (int r = 0; r < rings; ++r) {
        for (int s = 0; s <= slices; ++s) {
            const float a = 2 * std::numbers::pi_v<float> * float(s) / float(slices);
            Vertex v = ring(r, std::sin(a), std::cos(a));
            v.uv.x = float(s) / float(slices);
            g.vertices.push_back(v);
        }
    }
    add_ring_band(g, first, rings, slices);
}

}  // namespace

void add_ring_band(Geometry& g, std::uint16_t first, int rings, int slices) {
    const int row = slices + 1;
    for (int r = 0; r + 1 < rings; ++r) {
        for (int s = 0; s < slices; ++s) {
            const auto i = std::uint16_t(first + r * row + s);
            const auto up = std::uint16_t(i + row);
            if (g.vertices[i].position != g.vertices[i + 1].position) add_triangle(g, i, std::uint16_t(i + 1), up);
            if (g.vertices[up].position != g.vertices[up + 1].position)
                add_triangle(g, std::uint16_t(i + 1), std::uint16_t(up + 1), up);
        }
    }
}

Shape shape_named(std::string_view name) {
    if (name == "sphere") return Shape::sphere;
    if (name == "capsule") return Shape::capsule;
    if (name == "quad") return Shape::quad;
    return Shape::box;
}

Geometry make_box() {
    Geometry g;
    add_face(g, {0, 0, -1}, {0, 1, 0});
    add_face(g, {0, 0, 1}, {0, 1, 0});
    add_face(g, {-1, 0, 0}, {0, 1, 0});
    add_face(g, {1, 0, 0}, {0, 1, 0});
    add_face(g, {0, 1, 0}, {0, 0, 1});
    add_face(g, {0, -1, 0}, {0, 0, -1});
    return g;
}

Geometry make_sphere(int slices, int stacks) {
    Geometry g;
    add_rings(g, slices, stacks + 1, [&](int r, float sin_a, float cos_a) {
        const float polar = std::numbers::pi_v<float> * float(r) / float(stacks);  // 0 at the bottom
        const Vec3 n(std::sin(polar) * sin_a, -std::cos(polar), std::sin(polar) * cos_a);
        return Vertex{n * 0.5f, n, {0, float(r) / float(stacks)}, Vec3(0), Vec3(0)};
    });
    return g;
}

Geometry make_capsule(float aspect, int slices, int cap_stacks) {
    Geometry g;
    aspect = std::max(aspect, 1.0f);
    // In the unit box the ends are squashed by the aspect; the Mesh's size stretches them round.
    const float end = 0.5f / aspect;  // an end's height
    const int rings = 2 * (cap_stacks + 1);
    add_rings(g, slices, rings, [&](int r, float sin_a, float cos_a) {
        const bool top = r > cap_stacks;
        const int k = top ? r - cap_stacks - 1 : r;  // 0..cap_stacks within its end
        const float polar = std::numbers::pi_v<float> * 0.5f * float(k) / float(cap_stacks) +
                            (top ? std::numbers::pi_v<float> * 0.5f : 0.0f);
        const Vec3 d(std::sin(polar) * sin_a, -std::cos(polar), std::sin(polar) * cos_a);
        const float centre = top ? 0.5f - end : -0.5f + end;
        const Vec3 p(d.x * 0.5f, centre + d.y * end, d.z * 0.5f);
        // A normal that the stretch (see the renderer's normal transform) turns back into d.
        const Vec3 n = glm::normalize(Vec3(d.x, d.y * aspect, d.z));
        return Vertex{p, n, {0, p.y + 0.5f}, Vec3(0), Vec3(0)};
    });
    return g;
}

Geometry make_quad() {
    Geometry g;
    add_face(g, {0, 0, -1}, {0, 1, 0});
    add_face(g, {0, 0, 1}, {0, 1, 0});
    // Both faces lie in the plane z = 0.
    for (auto& v : g.vertices) v.position.z = 0;
    return g;
}

}  // namespace vd::render
