#include "platform/render/models.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <numbers>
#include <string>
#include <vector>

#include <glm/ext/matrix_transform.hpp>

namespace vd::render {
namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// The items atlas: 4 × 4 tiles, v = 0 at the bottom row; the tiles' names as painted.
enum Tile {
    wood, steel, gunmetal, brass, label, paper, rubber_olive, lens, tag, dial, black, white, keypad, panel, glass,
    plain, full  // full: the whole picture (a model with a picture of its own)
};

struct Rect {
    Vec2 min, max;
};

Rect tile_rect(Tile t) {
    if (t == full) return {{0, 0}, {1, 1}};
    // Inset by 6 texels of 256 so that the coarser mip levels (a small item far off) do not
    // bleed in the neighbours.
    const float inset = 6.0f / 256;
    const Vec2 min(float(int(t) % 4) * 0.25f, float(int(t) / 4) * 0.25f);
    return {min + inset, min + 0.25f - inset};
}

class Builder {
public:
    Geometry g;

    void use(Tile t) { rect_ = tile_rect(t); }
    void use(Rect r) { rect_ = r; }
    void sway(float weight, float phase) { sway_ = {weight, phase}; }

    std::uint16_t vertex(Vec3 p, Vec3 n, Vec2 uv, Vec2 sway = Vec2(-1)) {
        const Vec2 s = sway.x < 0 ? sway_ : sway;
        g.vertices.push_back({p, glm::normalize(n), rect_.min + (rect_.max - rect_.min) * uv, Vec3(s, 0), Vec3(0)});
        return std::uint16_t(g.vertices.size() - 1);
    }
    void quad(std::uint16_t a, std::uint16_t b, std::uint16_t c, std::uint16_t d) {
        add_triangle(g, a, b, c);
        add_triangle(g, a, c, d);
    }

    // A box turned by `place` (rotation and translation).
    void box(Vec3 centre, Vec3 half, const glm::mat4& place = glm::mat4(1)) {
        const Vec3 axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
        const glm::mat3 turn(place);
        for (int a = 0; a < 3; ++a)
            for (float side : {-1.0f, 1.0f}) {
                const Vec3 n = axes[a] * side;
                const Vec3 u = axes[(a + 1) % 3], v = axes[(a + 2) % 3];
                const auto corner = [&](float su, float sv) {
                    const Vec3 local = centre + half * (n + u * su + v * sv);
                    return vertex(Vec3(place * Vec4(local, 1)), turn * n, {su * 0.5f + 0.5f, sv * 0.5f + 0.5f});
                };
                quad(corner(-1, -1), corner(1, -1), corner(1, 1), corner(-1, 1));
            }
    }

    // A surface of revolution about local y: `profile` holds (radius, height) from one end to
    // the other; from angle a0 to a1 (radians, 0 along +z). u runs around, v along the profile.
    // With `planar` the uv is the top view instead (a dial seen from above).
    void lathe(const std::vector<Vec2>& profile, int slices, const glm::mat4& place = glm::mat4(1), float a0 = -kPi,
               float a1 = kPi, bool planar = false, const std::function<Vec2(int ring, float a)>& sway = {}) {
        const glm::mat3 turn(place);
        const auto first = std::uint16_t(g.vertices.size());
        float rmax = 0;
        for (Vec2 p : profile) rmax = std::max(rmax, p.x);
        const int rings = int(profile.size());
        for (int r = 0; r < rings; ++r) {
            const Vec2 before = profile[std::size_t(std::max(r - 1, 0))];
            const Vec2 after = profile[std::size_t(std::min(r + 1, rings - 1))];
            const Vec2 t = after - before;
            // A profile that goes round the solid counter-clockwise (outwards along the bottom, up
            // the side, inwards over the top) has its outside on its right.
            const Vec2 n2 = glm::length(t) > 0 ? Vec2(t.y, -t.x) : Vec2(1, 0);
            for (int s = 0; s <= slices; ++s) {
                const float a = a0 + (a1 - a0) * float(s) / float(slices);
                const Vec3 p(std::sin(a) * profile[std::size_t(r)].x, profile[std::size_t(r)].y, std::cos(a) * profile[std::size_t(r)].x);
                const Vec3 n(std::sin(a) * n2.x, n2.y, std::cos(a) * n2.x);
                const Vec2 uv = planar ? Vec2(p.x / rmax * 0.5f + 0.5f, p.z / rmax * 0.5f + 0.5f)
                                       : Vec2(float(s) / float(slices), float(r) / float(rings - 1));
                vertex(Vec3(place * Vec4(p, 1)), turn * n, uv, sway ? sway(r, a) : Vec2(-1));
            }
        }
        add_ring_band(g, first, rings, slices);
    }

    // A closed cylinder-like tube from a to b, radius ra at a and rb at b.
    void tube(Vec3 a, Vec3 b, float ra, float rb, int slices, bool caps = true) {
        const Vec3 axis = b - a;
        const float length = glm::length(axis);
        const Vec3 y = axis / length;
        const Vec3 helper = std::fabs(y.y) < 0.9f ? Vec3(0, 1, 0) : Vec3(1, 0, 0);
        const Vec3 x = glm::normalize(glm::cross(helper, y));
        const Vec3 z = glm::cross(x, y);
        glm::mat4 place(Vec4(x, 0), Vec4(y, 0), Vec4(z, 0), Vec4(a, 1));
        std::vector<Vec2> profile;
        if (caps) profile.push_back({0, 0});
        profile.push_back({ra, 0});
        profile.push_back({rb, length});
        if (caps) profile.push_back({0, length});
        lathe(profile, slices, place);
    }

    // A flat outline in the x–y plane (counter-clockwise), `depth` thick along z, centred on
    // z = 0, then placed. Faces take the tile as seen from +z; the sides a strip of it.
    void extrude(std::vector<Vec2> outline, float depth, const glm::mat4& place = glm::mat4(1)) {
        float area = 0;
        for (std::size_t i = 0; i < outline.size(); ++i) area += cross2(outline[i], outline[(i + 1) % outline.size()]);
        if (area < 0) std::reverse(outline.begin(), outline.end());
        const glm::mat3 turn(place);
        Vec2 lo(1e9f), hi(-1e9f);
        for (Vec2 p : outline) lo = glm::min(lo, p), hi = glm::max(hi, p);
        const auto uv_of = [&](Vec2 p) { return (p - lo) / glm::max(hi - lo, Vec2(1e-6f)); };
        const auto at = [&](Vec2 p, float z) { return Vec3(place * Vec4(p, z, 1)); };
        for (float side : {-1.0f, 1.0f}) {
            const auto first = std::uint16_t(g.vertices.size());
            for (Vec2 p : outline) vertex(at(p, side * depth * 0.5f), turn * Vec3(0, 0, side), uv_of(p));
            for (auto [a, b, c] : ear_clip(outline))
                add_triangle(g, std::uint16_t(first + a), std::uint16_t(first + b), std::uint16_t(first + c));
        }
        float perimeter = 0, run = 0;
        for (std::size_t i = 0; i < outline.size(); ++i) perimeter += glm::distance(outline[i], outline[(i + 1) % outline.size()]);
        for (std::size_t i = 0; i < outline.size(); ++i) {
            const Vec2 p = outline[i], q = outline[(i + 1) % outline.size()];
            const Vec2 d = glm::normalize(q - p);
            const Vec3 n = turn * Vec3(d.y, -d.x, 0);  // outwards of a counter-clockwise outline
            const float u0 = run / perimeter, u1 = (run += glm::distance(p, q)) / perimeter;
            quad(vertex(at(p, -depth * 0.5f), n, {u0, 0}), vertex(at(q, -depth * 0.5f), n, {u1, 0}),
                 vertex(at(q, depth * 0.5f), n, {u1, 0.15f}), vertex(at(p, depth * 0.5f), n, {u0, 0.15f}));
        }
    }

    // Into the unit box: positions divided by the extent, normals multiplied by it (the inverse
    // transpose of that squeeze), so that the Mesh's size stretching it back restores both.
    Geometry squeezed(Vec3 extent) {
        for (Vertex& v : g.vertices) {
            v.position /= extent;
            v.normal = glm::normalize(v.normal * extent);
        }
        return std::move(g);
    }

private:
    struct Triangle {
        int a, b, c;
    };
    static float cross2(Vec2 a, Vec2 b) { return a.x * b.y - a.y * b.x; }
    // A simple polygon, counter-clockwise, into triangles: cut off one convex corner holding no
    // other corner at a time. Quadratic, for outlines of a few dozen corners.
    static std::vector<Triangle> ear_clip(const std::vector<Vec2>& p) {
        std::vector<int> left(p.size());
        for (std::size_t i = 0; i < p.size(); ++i) left[i] = int(i);
        std::vector<Triangle> out;
        int guard = int(p.size() * p.size());
        while (left.size() > 3 && guard-- > 0) {
            const std::size_t n = left.size();
            for (std::size_t i = 0; i < n; ++i) {
                const int a = left[(i + n - 1) % n], b = left[i], c = left[(i + 1) % n];
                if (cross2(p[std::size_t(b)] - p[std::size_t(a)], p[std::size_t(c)] - p[std::size_t(b)]) <= 0) continue;
                bool empty = true;
                for (int k : left) {
                    if (k == a || k == b || k == c) continue;
                    const Vec2 q = p[std::size_t(k)];
                    if (cross2(p[std::size_t(b)] - p[std::size_t(a)], q - p[std::size_t(a)]) > 0 &&
                        cross2(p[std::size_t(c)] - p[std::size_t(b)], q - p[std::size_t(b)]) > 0 &&
                        cross2(p[std::size_t(a)] - p[std::size_t(c)], q - p[std::size_t(c)]) > 0) {
                        empty = false;
                        break;
                    }
                }
                if (!empty) continue;
                out.push_back({a, b, c});
                left.erase(left.begin() + std::ptrdiff_t(i));
                break;
            }
        }
        if (left.size() == 3) out.push_back({left[0], left[1], left[2]});
        return out;
    }

    Rect rect_ = tile_rect(plain);
    Vec2 sway_{0, 0};
};

glm::mat4 turned(Vec3 p, float degrees, Vec3 axis) {
    return glm::rotate(glm::translate(glm::mat4(1), p), glm::radians(degrees), axis);
}

// ---------------------------------------------------------------- items

Model letter() {
    Builder b;
    // A few folded sheets, the top one written on.
    b.use(paper);
    b.box({0, 0, 0}, {0.15f, 0.01f, 0.2f});
    return {b.squeezed({0.3f, 0.02f, 0.4f}), {0.3f, 0.02f, 0.4f}, Look::solid, true};
}

Model axe() {
    Builder b;
    b.use(wood);
    b.tube({0, -0.35f, 0}, {0, 0.3f, 0}, 0.02f, 0.024f, 8);
    b.use(black);
    b.tube({0, -0.35f, 0}, {0, -0.22f, 0}, 0.026f, 0.025f, 8);  // the grip's tape
    // The head in the z–y plane: the blade forwards (+z), flaring to its edge; the poll behind.
    b.use(steel);
    b.extrude({{-0.07f, 0.22f}, {0.03f, 0.23f}, {0.13f, 0.17f}, {0.15f, 0.26f}, {0.14f, 0.35f}, {0.03f, 0.31f},
               {-0.07f, 0.32f}},
              0.035f, glm::rotate(glm::mat4(1), glm::radians(-90.0f), Vec3(0, 1, 0)));
    return {b.squeezed({0.1f, 0.7f, 0.3f}), {0.1f, 0.7f, 0.3f}, Look::solid, true};
}

Model weapon() {
    Builder b;
    // A short double-barrelled gun along +z: barrels, the action, a wooden stock and fore-end.
    b.use(gunmetal);
    b.tube({-0.017f, 0.05f, -0.02f}, {-0.017f, 0.05f, 0.3f}, 0.017f, 0.016f, 8);
    b.tube({0.017f, 0.05f, -0.02f}, {0.017f, 0.05f, 0.3f}, 0.017f, 0.016f, 8);
    b.box({0, 0.035f, -0.06f}, {0.035f, 0.04f, 0.06f});
    b.box({0, 0.075f, 0.295f}, {0.004f, 0.006f, 0.004f});  // the bead sight
    b.box({0, -0.03f, -0.05f}, {0.006f, 0.025f, 0.03f});   // the trigger guard
    b.use(wood);
    b.box({0, 0.02f, 0.1f}, {0.03f, 0.018f, 0.08f});
    b.extrude({{-0.3f, -0.12f}, {-0.27f, -0.12f}, {-0.12f, -0.02f}, {-0.1f, 0.06f}, {-0.14f, 0.07f}, {-0.3f, -0.03f}},
              0.05f, glm::rotate(glm::mat4(1), glm::radians(-90.0f), Vec3(0, 1, 0)));
    return {b.squeezed({0.15f, 0.25f, 0.6f}), {0.15f, 0.25f, 0.6f}, Look::solid, true};
}

Model compass() {
    Builder b;
    b.use(brass);
    b.lathe({{0, -0.04f}, {0.13f, -0.04f}, {0.14f, -0.02f}, {0.14f, 0.025f}, {0.125f, 0.03f}, {0.12f, 0.02f}}, 24);
    b.use(dial);  // open to the eye: an opaque glass would hide it
    b.lathe({{0.12f, 0.02f}, {0, 0.02f}}, 24, glm::mat4(1), -kPi, kPi, true);
    b.use(brass);
    b.tube({0, 0.0f, 0.135f}, {0, 0.0f, 0.15f}, 0.012f, 0.012f, 6);  // the stem of the ring
    b.box({0, 0, 0.135f}, {0.018f, 0.012f, 0.012f});
    return {b.squeezed({0.3f, 0.1f, 0.3f}), {0.3f, 0.1f, 0.3f}, Look::solid, true};
}

Model ircamera() {
    Builder b;
    // The body along x, the lens forwards (+x), a strap on top, a red lamp ring round the lens.
    b.use(rubber_olive);
    b.box({-0.04f, 0, 0}, {0.09f, 0.07f, 0.075f});
    b.use(black);
    b.tube({0.05f, 0, 0}, {0.14f, 0, 0}, 0.055f, 0.06f, 16, false);
    b.box({-0.04f, 0.085f, 0}, {0.06f, 0.012f, 0.02f});
    b.box({-0.135f, 0.02f, 0}, {0.01f, 0.03f, 0.03f});  // the eyepiece
    b.use(lens);
    b.lathe({{0.06f, 0}, {0.045f, 0.002f}, {0.02f, -0.004f}, {0, -0.006f}}, 16, turned({0.14f, 0, 0}, -90, {0, 0, 1}));
    b.use(tag);  // the infrared lamps, a ring of red points
    for (int i = 0; i < 6; ++i) {
        const float a = float(i) * kPi / 3;
        b.box({0.142f, std::sin(a) * 0.05f, std::cos(a) * 0.05f}, {0.003f, 0.006f, 0.006f});
    }
    return {b.squeezed({0.3f, 0.2f, 0.2f}), {0.3f, 0.2f, 0.2f}, Look::solid, true};
}

Model key() {
    Builder b;
    // Flat in the x–z plane (extruded along y): the bow at +z, the shaft, the bits at -z.
    const glm::mat4 flat = glm::rotate(glm::mat4(1), glm::radians(90.0f), Vec3(1, 0, 0));
    std::vector<Vec2> bow;
    for (int i = 0; i < 10; ++i) {
        const float a = float(i) * 2 * kPi / 10;
        bow.push_back({0.03f * std::cos(a), 0.07f + 0.03f * std::sin(a)});
    }
    b.use(steel);
    b.extrude(bow, 0.012f, flat);
    b.extrude({{-0.007f, 0.04f}, {0.007f, 0.04f}, {0.007f, -0.07f}, {0.03f, -0.07f}, {0.03f, -0.085f},
               {0.012f, -0.085f}, {0.012f, -0.1f}, {0.03f, -0.1f}, {0.03f, -0.12f}, {-0.007f, -0.13f}},
              0.01f, flat);
    // The tag on a short loop of string, lying beside the bow.
    b.use(tag);
    b.box({0, 0, 0}, {0.025f, 0.003f, 0.035f}, turned({-0.01f, 0, 0.1f}, 25, {0, 1, 0}));
    b.use(white);
    b.box({0, 0, 0}, {0.002f, 0.002f, 0.02f}, turned({0.002f, 0.002f, 0.07f}, 25, {0, 1, 0}));
    return {b.squeezed({0.1f, 0.05f, 0.3f}), {0.1f, 0.05f, 0.3f}, Look::solid, true};
}

Model battery() {
    Builder b;
    b.use(label);
    b.lathe({{0.11f, -0.18f}, {0.11f, 0.14f}}, 20);
    b.use(black);
    b.lathe({{0, -0.19f}, {0.105f, -0.19f}, {0.11f, -0.18f}}, 20);
    b.lathe({{0.11f, 0.14f}, {0.105f, 0.15f}, {0, 0.15f}}, 20);
    // The terminals: brass posts, the positive one with a red collar.
    b.use(brass);
    b.tube({0.05f, 0.15f, 0}, {0.05f, 0.19f, 0}, 0.016f, 0.016f, 8);
    b.tube({-0.05f, 0.15f, 0}, {-0.05f, 0.19f, 0}, 0.016f, 0.016f, 8);
    b.use(tag);
    b.tube({0.05f, 0.15f, 0}, {0.05f, 0.163f, 0}, 0.024f, 0.024f, 8);
    b.use(steel);
    b.box({0, 0.17f, 0}, {0.035f, 0.004f, 0.01f});  // the carrying strap's clip
    return {b.squeezed({0.25f, 0.4f, 0.25f}), {0.25f, 0.4f, 0.25f}, Look::solid, true};
}

Model crate() {
    Builder b;
    // Planked sides behind a frame of boards along every edge, the crate's own picture on all.
    b.use(full);
    b.box({0, 0, 0}, Vec3(0.37f));
    const float e = 0.4f, t = 0.035f;
    for (int axis = 0; axis < 3; ++axis)
        for (float s1 : {-1.0f, 1.0f})
            for (float s2 : {-1.0f, 1.0f}) {
                Vec3 c(0), h(t);
                c[(axis + 1) % 3] = s1 * (e - t);
                c[(axis + 2) % 3] = s2 * (e - t);
                h[axis] = e;
                b.box(c, h);
            }
    return {b.squeezed(Vec3(0.8f)), Vec3(0.8f), Look::solid, false};
}

// ---------------------------------------------------------------- the satellite

Model cabinet() {
    Builder b;
    b.use(panel);
    b.box({0, 0, 0}, {0.46f, 1.15f, 0.46f});
    b.use(gunmetal);
    b.box({0, -1.15f, 0}, {0.5f, 0.05f, 0.5f});  // the plinth
    b.box({0, 1.16f, 0}, {0.49f, 0.03f, 0.49f});  // the lid
    for (float x : {-0.47f, 0.47f})
        for (float z : {-0.47f, 0.47f}) b.box({x, 0, z}, {0.03f, 1.12f, 0.03f});  // corner posts
    b.use(black);
    b.box({0, 0.75f, 0.47f}, {0.3f, 0.12f, 0.01f});  // a vent grille above the keypad
    return {b.squeezed({1, 2.4f, 1}), {1, 2.4f, 1}, Look::solid, false};
}

Model dish() {
    Builder b;
    // A paraboloid opening along +y, inside and out, on a short mast, with the feed on three arms.
    std::vector<Vec2> inside, outside;
    for (int i = 0; i <= 8; ++i) {
        const float r = 1.1f * float(i) / 8;
        const float y = 0.22f * (r / 1.1f) * (r / 1.1f) - 0.05f;
        inside.push_back({r, y + 0.012f});
        outside.push_back({r, y});
    }
    std::reverse(inside.begin(), inside.end());
    b.use(white);
    b.lathe(outside, 24);
    b.lathe(inside, 24);
    b.use(gunmetal);
    b.tube({0, -0.4f, 0}, {0, -0.05f, 0}, 0.06f, 0.06f, 8);
    for (int i = 0; i < 3; ++i) {
        const float a = float(i) * 2 * kPi / 3;
        b.tube({std::sin(a) * 1.0f, 0.17f, std::cos(a) * 1.0f}, {0, 0.62f, 0}, 0.012f, 0.012f, 5, false);
    }
    b.tube({0, 0.55f, 0}, {0, 0.68f, 0}, 0.05f, 0.035f, 8);
    return {b.squeezed({2.2f, 1.4f, 2.2f}), {2.2f, 1.4f, 2.2f}, Look::solid, false};
}

Model keypad_model() {
    Builder b;
    b.use(keypad);
    b.box({0, 0, 0}, {0.15f, 0.1f, 0.01f});
    return {b.squeezed({0.3f, 0.2f, 0.02f}), {0.3f, 0.2f, 0.02f}, Look::solid, false};
}

// ---------------------------------------------------------------- the rescue aircraft

// Round its rotor's hub, where the rescued player rides (the root's origin, inside the cabin):
// twice its farthest reach along each axis, so that the squeeze leaves it whole.
constexpr Vec3 kAircraftExtent{12, 5.0f, 16.4f};

Model aircraft() {
    Builder b;
    // A helicopter flying along +z: the cabin, the tail boom and fin, skids, the rotor's blades.
    b.use(white);
    b.lathe({{0, -1.3f}, {0.8f, -1.25f}, {1.4f, -0.8f}, {1.55f, 0.4f}, {1.4f, 2.4f}, {1.0f, 3.3f}, {0.4f, 3.9f}, {0, 4.0f}},
            12, glm::rotate(glm::translate(glm::mat4(1), Vec3(0, 0.2f, -1)), glm::radians(90.0f), Vec3(1, 0, 0)));
    b.use(gunmetal);
    b.tube({0, 0.6f, -2.0f}, {0, 0.9f, -7.5f}, 0.5f, 0.2f, 8);
    b.extrude({{-7.8f, 0.6f}, {-6.8f, 0.8f}, {-7.0f, 2.4f}, {-7.6f, 2.5f}}, 0.12f,
              glm::rotate(glm::mat4(1), glm::radians(-90.0f), Vec3(0, 1, 0)));
    // Side windows only: the rescued player rides inside, looking out ahead.
    b.use(glass);
    b.box({-1.45f, 0.5f, 0.6f}, {0.08f, 0.4f, 0.8f});
    b.box({1.45f, 0.5f, 0.6f}, {0.08f, 0.4f, 0.8f});
    b.use(black);
    for (float x : {-1.2f, 1.2f}) {
        b.box({x, -1.65f, 0.2f}, {0.06f, 0.06f, 2.2f});
        b.box({x * 0.9f, -1.35f, -0.8f}, {0.05f, 0.3f, 0.05f});
        b.box({x * 0.9f, -1.35f, 1.2f}, {0.05f, 0.3f, 0.05f});
    }
    b.tube({0, 1.6f, 0}, {0, 2.0f, 0}, 0.15f, 0.12f, 8);
    for (int i = 0; i < 4; ++i)
        b.box({0, 2.0f, 0}, {0.15f, 0.03f, 5.8f}, turned({0, 0, 0}, 45.0f + 90.0f * float(i) / 2, {0, 1, 0}));
    b.box({0.35f, 1.0f, -7.6f}, {0.05f, 0.9f, 0.1f});  // the tail rotor
    return {b.squeezed(kAircraftExtent), kAircraftExtent, Look::solid, false};
}

// Its lights, added to the night: red to port, green to starboard, white on the tail, a red
// beacon on top (the searchlight's own is its beam); in the aircraft model's own frame.
Model aircraft_lights() {
    Builder b;
    struct Lamp {
        Vec3 at;
        float radius;
        Rect colour;
    };
    // Corners of the plain tile: white above, green below (item_textures.cpp); red from the tag.
    constexpr Rect kRed{{0.01f, 0.52f}, {0.02f, 0.53f}};
    constexpr Rect kGreen{{0.77f, 0.77f}, {0.8f, 0.8f}};
    constexpr Rect white{{0.95f, 0.95f}, {0.98f, 0.98f}};
    const Lamp lamps[] = {{{-1.6f, 0.2f, 0.2f}, 0.14f, kRed},   {{1.6f, 0.2f, 0.2f}, 0.14f, kGreen},
                          {{0, 1.0f, -7.9f}, 0.12f, white},     {{0, 1.75f, -1.9f}, 0.16f, kRed}};
    for (const Lamp& lamp : lamps) {
        b.use(lamp.colour);
        std::vector<Vec2> round;
        for (int i = 0; i <= 4; ++i) {
            const float a = kPi * float(i) / 4;
            round.push_back({lamp.radius * std::sin(a), -lamp.radius * std::cos(a)});
        }
        b.lathe(round, 6, glm::translate(glm::mat4(1), lamp.at));
    }
    return {b.squeezed(kAircraftExtent), kAircraftExtent, Look::glow, false};
}

Model beam() {
    Builder b;
    // A cone from its apex at the origin down -y, 24 units long: the searchlight's shaft in the air.
    b.use(full);
    b.lathe({{0.15f, 0}, {9.0f, -24}}, 16);
    for (Vertex& v : b.g.vertices) v.position.y += 12;  // centred in its extent: the apex at the top
    return {b.squeezed({18.3f, 24, 18.3f}), {18.3f, 24, 18.3f}, Look::glow, false};
}

Model glint() {
    Model m{make_quad(), Vec3(1), Look::glow, false};
    return m;
}

// ---------------------------------------------------------------- the ghost

// The ghost's picture: the cloth on the left half, the face top right, its hands bottom right.
constexpr Rect kCloth{{0.01f, 0.01f}, {0.49f, 0.99f}};
constexpr Rect kFace{{0.51f, 0.51f}, {0.99f, 0.99f}};
constexpr Rect kBone{{0.51f, 0.01f}, {0.99f, 0.49f}};

float noise1(int i, int salt) {
    std::uint32_t h = std::uint32_t(i) * 374761393u + std::uint32_t(salt) * 668265263u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return float((h ^ (h >> 16)) & 0xFFFF) / 65535.0f;
}

// Radius of the shroud at height y: narrow shoulders, a thin waist, a wide torn hem.
float shroud_radius(float y) {
    const Vec2 points[] = {{3.05f, 0.16f}, {2.9f, 0.38f}, {2.7f, 0.42f}, {2.2f, 0.32f}, {1.4f, 0.38f}, {0.6f, 0.52f},
                           {-0.2f, 0.62f}};
    for (std::size_t i = 1; i < std::size(points); ++i)
        if (y >= points[i].x) {
            const float t = (y - points[i].x) / (points[i - 1].x - points[i].x);
            return points[i].y + (points[i - 1].y - points[i].y) * t;
        }
    return points[std::size(points) - 1].y;
}

Model ghost() {
    Builder b;
    constexpr float kFaceY = 3.4f;  // so that at the catch (origin at y -1.9) the face is at the eye
    // The head: a gaunt lathe, its face forwards (+z, u = 0.5), the sockets pressed in.
    b.use(kFace);
    const std::vector<Vec2> skull = {{0, 3.0f},     {0.07f, 3.02f}, {0.15f, 3.1f},  {0.18f, 3.2f}, {0.19f, 3.3f},
                                     {0.205f, 3.4f}, {0.215f, 3.5f}, {0.21f, 3.6f},  {0.18f, 3.7f}, {0.11f, 3.77f},
                                     {0, 3.8f}};
    const auto head_first = b.g.vertices.size();
    b.sway(0.05f, 0);
    b.lathe(skull, 28);
    for (std::size_t i = head_first; i < b.g.vertices.size(); ++i) {
        Vertex& v = b.g.vertices[i];
        const float a = std::atan2(v.position.x, v.position.z);
        for (float eye : {-0.36f, 0.36f}) {
            const float d = std::hypot((a - eye) / 0.2f, (v.position.y - (kFaceY + 0.06f)) / 0.07f);
            if (d < 1) v.position -= Vec3(std::sin(a), 0, std::cos(a)) * (0.05f * (1 - d * d));
        }
        // The mouth, a long dark hollow.
        const float m = std::hypot(a / 0.16f, (v.position.y - (kFaceY - 0.2f)) / 0.09f);
        if (m < 1) v.position -= Vec3(std::sin(a), 0, std::cos(a)) * (0.03f * (1 - m * m));
    }
    // The hood: open at the front, falling behind the head onto the shoulders.
    b.use(kCloth);
    b.lathe({{0.2f, 2.92f}, {0.29f, 3.2f}, {0.3f, 3.5f}, {0.27f, 3.75f}, {0.17f, 3.92f}, {0.02f, 3.97f}}, 18, glm::mat4(1),
            0.75f, 2 * kPi - 0.75f, false, [](int ring, float) { return Vec2(0.04f * float(5 - ring) / 5, 1.3f); });
    // The shroud: strips round the body that part and fray towards the hem.
    constexpr int kStrips = 18;
    for (int s = 0; s < kStrips; ++s) {
        const float width = 2 * kPi / float(kStrips);
        const float a0 = float(s) * width, a1 = a0 + width;
        const float hem = -0.1f + 0.9f * noise1(s, 3) + (s % 3 == 0 ? 0.5f : 0);
        const float phase = noise1(s, 5) * 6.28f;
        constexpr int kRows = 10, kAcross = 3;
        const auto first = std::uint16_t(b.g.vertices.size());
        for (int r = 0; r <= kRows; ++r) {
            const float t = float(r) / float(kRows);  // 0 at the shoulders
            const float y = 2.95f + (hem - 2.95f) * t;
            // The gap between strips opens below the waist; the strip narrows to a tatter.
            const float part = std::clamp((2.1f - y) / 1.8f, 0.0f, 1.0f);
            const float half = width * 0.5f * (1 - 0.55f * part * part) * (r == kRows ? 0.35f : 1);
            const float mid = (a0 + a1) * 0.5f + 0.05f * std::sin(float(s) * 2.1f) * part;
            const float radius = shroud_radius(y) + 0.02f * float(s % 2);
            for (int c = 0; c <= kAcross; ++c) {
                const float a = mid - half + 2 * half * float(c) / float(kAcross);
                const Vec3 n(std::sin(a), 0.15f, std::cos(a));
                const float u = (float(s) + float(c) / float(kAcross)) / float(kStrips);
                b.vertex({std::sin(a) * radius, y, std::cos(a) * radius}, n, {u, 1 - t}, {std::pow(t, 1.4f), phase});
            }
        }
        for (int r = 0; r < kRows; ++r)
            for (int c = 0; c < kAcross; ++c) {
                const auto i = std::uint16_t(first + r * (kAcross + 1) + c);
                b.quad(i, std::uint16_t(i + 1), std::uint16_t(i + kAcross + 2), std::uint16_t(i + kAcross + 1));
            }
    }
    // The arms: sleeves hanging from the shoulders, reaching a little forwards, cuffs torn.
    for (float side : {-1.0f, 1.0f}) {
        const Vec3 shoulder(side * 0.4f, 2.82f, 0.02f), wrist(side * 0.5f, 1.45f, 0.32f);
        b.use(kCloth);
        b.sway(0.25f, side);
        b.tube(shoulder, wrist, 0.11f, 0.13f, 8, false);
        // The hand: a narrow palm and four long bony fingers, hanging.
        b.use(kBone);
        b.sway(0.32f, side);
        const Vec3 palm = wrist + Vec3(0, -0.1f, 0.02f);
        b.tube(wrist + Vec3(0, 0.04f, 0), palm, 0.045f, 0.05f, 6);
        for (int f = 0; f < 4; ++f) {
            const float spread = (float(f) - 1.5f) * 0.025f;
            const Vec3 knuckle = palm + Vec3(side * 0.01f, -0.02f, spread);
            const Vec3 joint = knuckle + Vec3(side * 0.015f, -0.13f - 0.02f * float(f % 2), spread * 0.6f + 0.02f);
            const Vec3 tip = joint + Vec3(side * -0.005f, -0.11f, 0.05f);
            b.tube(knuckle, joint, 0.012f, 0.01f, 4);
            b.tube(joint, tip, 0.01f, 0.004f, 4);
        }
    }
    const Vec3 extent(1.6f, 4.2f, 1.6f);
    // Authored from the ghost's origin up; the template centres the mesh at half the height.
    for (Vertex& v : b.g.vertices) v.position.y -= 2.0f;
    return {b.squeezed(extent), extent, Look::cloth, false};
}

using Maker = Model (*)();
const std::map<std::string, Maker, std::less<>>& makers() {
    static const std::map<std::string, Maker, std::less<>> m = {
        {"letter", letter},   {"axe", axe},       {"weapon", weapon},         {"compass", compass},
        {"ircamera", ircamera}, {"key", key},     {"battery", battery},       {"crate", crate},
        {"cabinet", cabinet}, {"dish", dish},     {"keypad", keypad_model},   {"aircraft", aircraft},
        {"beam", beam},       {"ghost", ghost},   {"aircraft_lights", aircraft_lights},   {std::string(kGlintModel), glint},
    };
    return m;
}

}  // namespace

const Model* model_named(std::string_view name) {
    static std::map<std::string, Model, std::less<>> made;
    if (auto it = made.find(name); it != made.end()) return &it->second;
    const auto& m = makers();
    auto maker = m.find(name);
    if (maker == m.end()) return nullptr;
    return &made.emplace(std::string(name), maker->second()).first->second;
}

}  // namespace vd::render
