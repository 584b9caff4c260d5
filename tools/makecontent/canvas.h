/*
 * Pictures are built up in layers on one grid of float pixels and turned into bytes at the end. A
 * drawing call works out how much of each pixel a shape covers, from a distance or from samples,
 * and hands that to blend, which does the compositing. The shape functions supply the distances,
 * and the noise functions supply values that tile. Colours are kept with straight alpha
 * throughout, so steps that average or composite must weight them by alpha.
 */
#pragma once
// A picture to draw the procedural textures on: RGBA pixels, shapes painted by distance.
//
//   Image img{w, h};                      transparent black
//   img.shade(f)                          sets every pixel to f(x, y), pixel centres at +0.5
//   img.paint(colour, distance)           source-over, antialiased: distance(x, y) in pixels,
//                                         negative inside the shape
//   img.fill_polygon(colour, points)      4×4 samples a pixel, even-odd rule
//   img.paint_sampled(f)                  source-over of f(x, y) averaged over 4×4 samples a
//                                         pixel: shapes whose colour varies inside
//   circle, capsule, rounded_box          signed distances of shapes
//   value_noise, fbm                      smooth noise in [0, 1], repeating every `period` cells
//
// y runs down the picture, as in the PNG's rows.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <numbers>
#include <vector>

namespace makecontent {

// Channels are nominally 0 to 1 but are not held to it until bytes() clamps them.
struct Rgba {
    float r = 0, g = 0, b = 0, a = 0;
};

struct Point {
    float x = 0, y = 0;
};

constexpr float kPi = std::numbers::pi_v<float>;

// 0 below a, 1 above b, a smooth S between.
inline float smoothstep(float a, float b, float x) {
    // The bounds must differ, as their difference is the divisor. With a = 0 and b = 1, x = 0.25
    // gives 0.0625 * 2.5, about 0.156.
    const float t = std::clamp((x - a) / (b - a), 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}

inline Rgba mix(Rgba a, Rgba b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}
// Alpha is left alone, so this darkens or brightens a colour without making it more transparent.
inline Rgba scaled(Rgba c, float k) { return {c.r * k, c.g * k, c.b * k, c.a}; }

class Image {
public:
    Image(int width, int height) : width_(width), height_(height), pixels_(std::size_t(width * height)) {}

    int width() const { return width_; }
    int height() const { return height_; }
    // Rows are stored one after another from the top. There is no range check here, so x and y
    // must lie inside the picture.
    Rgba& at(int x, int y) { return pixels_[std::size_t(y * width_ + x)]; }
    const Rgba& at(int x, int y) const { return pixels_[std::size_t(y * width_ + x)]; }

    void shade(const std::function<Rgba(float x, float y)>& f) {
        for (int y = 0; y < height_; ++y)
            for (int x = 0; x < width_; ++x) at(x, y) = f(float(x) + 0.5f, float(y) + 0.5f);
    }

    // Source-over with `coverage` of the pixel covered.
    void blend(int x, int y, Rgba c, float coverage) {
        // Points outside the picture are dropped, so shapes may hang over its edges.
        if (x < 0 || y < 0 || x >= width_ || y >= height_ || coverage <= 0) return;
        Rgba& d = at(x, y);
        const float sa = c.a * std::min(coverage, 1.0f);
        // The result is divided by the combined alpha to stay straight. Opaque red at half
        // coverage over a transparent pixel gives alpha 0.5 and red 0.5 / 0.5 = 1, so edges do not
        // darken.
        const float oa = sa + d.a * (1 - sa);
        if (oa <= 0) return;
        d.r = (c.r * sa + d.r * d.a * (1 - sa)) / oa;
        d.g = (c.g * sa + d.g * d.a * (1 - sa)) / oa;
        d.b = (c.b * sa + d.b * d.a * (1 - sa)) / oa;
        // Alpha is stored last because the three colour lines still need the old value.
        d.a = oa;
    }

    // Coverage is 0.5 minus the distance at the pixel's centre, so the edge fades over one pixel:
    // full at -0.5, half at 0, none at +0.5.
    void paint(Rgba c, const std::function<float(float x, float y)>& distance) {
        for (int y = 0; y < height_; ++y)
            for (int x = 0; x < width_; ++x)
                blend(x, y, c, std::clamp(0.5f - distance(float(x) + 0.5f, float(y) + 0.5f), 0.0f, 1.0f));
    }

    void fill_polygon(Rgba c, const std::vector<Point>& points) {
        // The bounds start inside out, so an empty list of points gives empty loops and draws
        // nothing.
        float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
        for (Point p : points) {
            x0 = std::min(x0, p.x), y0 = std::min(y0, p.y);
            x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
        }
        for (int y = std::max(0, int(y0)); y < std::min(height_, int(y1) + 1); ++y)
            for (int x = std::max(0, int(x0)); x < std::min(width_, int(x1) + 1); ++x) {
                int inside = 0;
                // The samples sit at 0.125, 0.375, 0.625 and 0.875 along both axes. Eight of the
                // sixteen inside give a coverage of 0.5.
                for (int s = 0; s < 16; ++s)
                    inside += contains(points, float(x) + (float(s % 4) + 0.5f) / 4, float(y) + (float(s / 4) + 0.5f) / 4);
                blend(x, y, c, float(inside) / 16);
            }
    }

    void paint_sampled(const std::function<Rgba(float x, float y)>& f) {
        for (int y = 0; y < height_; ++y)
            for (int x = 0; x < width_; ++x) {
                // Weighting by alpha keeps the colour of transparent samples out of the mean:
                // eight opaque red and eight clear green samples give pure red at half coverage.
                Rgba sum;  // premultiplied
                for (int s = 0; s < 16; ++s) {
                    const Rgba c = f(float(x) + (float(s % 4) + 0.5f) / 4, float(y) + (float(s / 4) + 0.5f) / 4);
                    sum.r += c.r * c.a, sum.g += c.g * c.a, sum.b += c.b * c.a, sum.a += c.a;
                }
                if (sum.a <= 0) continue;
                // The mean alpha is passed as the coverage of an opaque colour, because blend
                // multiplies the two.
                blend(x, y, {sum.r / sum.a, sum.g / sum.a, sum.b / sum.a, 1}, sum.a / 16);
            }
    }

    std::vector<std::uint8_t> bytes() const {
        std::vector<std::uint8_t> out;
        out.reserve(pixels_.size() * 4);
        // Clamping comes first so that the rounded value fits a byte; 0.5 becomes 127.5 and rounds
        // to 128.
        auto byte = [](float v) { return std::uint8_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
        for (const Rgba& p : pixels_) {
            out.push_back(byte(p.r));
            out.push_back(byte(p.g));
            out.push_back(byte(p.b));
            out.push_back(byte(p.a));
        }
        return out;
    }

private:
    static bool contains(const std::vector<Point>& poly, float x, float y) {
        bool in = false;
        // Starting j at the last point closes the outline. An edge counts when exactly one of its
        // ends is above y, which skips horizontal edges, so the division is never by zero, and
        // counts a corner shared by a rising pair of edges once.
        for (std::size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++)
            if ((poly[i].y > y) != (poly[j].y > y) &&
                x < (poly[j].x - poly[i].x) * (y - poly[i].y) / (poly[j].y - poly[i].y) + poly[i].x)
                in = !in;
        return in;
    }

    int width_, height_;
    std::vector<Rgba> pixels_;
};

// ---------------------------------------------------------------- shapes (pixels)

inline float circle(float x, float y, Point c, float r) { return std::hypot(x - c.x, y - c.y) - r; }

inline float capsule(float x, float y, Point a, Point b, float r) {
    const float bx = b.x - a.x, by = b.y - a.y;
    // h is the nearest place along the segment, held between its ends, which must be distinct
    // points. From (0, 0) to (10, 0) with radius 2, the point (13, 4) is measured from the end: 5
    // - 2 = 3.
    const float h = std::clamp(((x - a.x) * bx + (y - a.y) * by) / (bx * bx + by * by), 0.0f, 1.0f);
    return std::hypot(x - a.x - bx * h, y - a.y - by * h) - r;
}

inline float rounded_box(float x, float y, Point c, Point half, float r) {
    // The half sizes include the rounding. Shrinking the box by r and taking r off the distance
    // rounds the corners without making the box larger. With half (10, 5) and r = 2, the centre
    // gives max(-8, -3) - 2 = -5, the distance to the nearer side.
    const float qx = std::fabs(x - c.x) - half.x + r, qy = std::fabs(y - c.y) - half.y + r;
    return std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f)) + std::min(std::max(qx, qy), 0.0f) - r;
}

// ---------------------------------------------------------------- noise

inline float hash(int x, int y, std::uint32_t seed) {
    // Unsigned arithmetic wraps, so large products are well defined and the same cell and seed
    // give the same value.
    std::uint32_t h = std::uint32_t(x) * 374761393u + std::uint32_t(y) * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return float((h ^ (h >> 16)) & 0xFFFFFF) / float(0xFFFFFF);
}

inline float value_noise(float x, float y, int period, std::uint32_t seed) {
    // Floor, unlike a plain cast, puts -0.5 in cell -1 with a fraction of 0.5, so the noise runs
    // evenly through zero.
    const int xi = int(std::floor(x)), yi = int(std::floor(y));
    const float fx = x - float(xi), fy = y - float(yi);
    const float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    // The second remainder handles negative cells: with a period of 4, cell -1 gives -1, then 3.
    // The period must be positive.
    auto cell = [&](int cx, int cy) { return hash(((cx % period) + period) % period, ((cy % period) + period) % period, seed); };
    const float a = cell(xi, yi), b = cell(xi + 1, yi), c = cell(xi, yi + 1), d = cell(xi + 1, yi + 1);
    return a + (b - a) * sx + (c - a) * sy + (a - b - c + d) * sx * sy;
}

// Octaves of value noise; x and y in cells of the first octave, repeating every `period` cells.
inline float fbm(float x, float y, int period, std::uint32_t seed, int octaves = 4) {
    float sum = 0, weight = 0, amplitude = 1;
    for (int o = 0; o < octaves; ++o) {
        sum += amplitude * value_noise(x, y, period, seed + std::uint32_t(o));
        weight += amplitude;
        amplitude *= 0.5f;
        // The period doubles along with the coordinates, so the finer octaves repeat over the same
        // stretch as the first.
        x *= 2, y *= 2, period *= 2;
    }
    // Dividing by the total weight, 1.875 for four octaves, brings the sum back to [0, 1]. At
    // least one octave is needed for a weight to divide by.
    return sum / weight;
}

}  // namespace makecontent
