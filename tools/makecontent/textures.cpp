#include "textures.h"

#include <array>
#include <vector>

namespace makecontent {
namespace {

// ---------------------------------------------------------------- icons

constexpr Rgba kInk{0.08f, 0.07f, 0.07f, 1};
constexpr Rgba kSkin{0.95f, 0.85f, 0.72f, 1};

// A hand's silhouette outlined in ink, then filled with skin.
void draw_hand(Image& img, const std::function<float(float, float)>& hand) {
    img.paint(kInk, [&](float x, float y) { return hand(x, y) - 3.5f; });
    img.paint(kSkin, hand);
}

Image hand() {
    Image img{128, 128};
    // Fingers bent forward to take hold: short, side by side, the thumb across.
    struct Finger {
        float x, top;
    };
    constexpr std::array<Finger, 4> fingers{{{42, 36}, {58, 26}, {74, 28}, {90, 38}}};
    auto shape = [&](float x, float y) {
        float d = rounded_box(x, y, {66, 80}, {30, 27}, 13);
        for (Finger f : fingers) d = std::min(d, capsule(x, y, {f.x, 64}, {f.x, f.top}, 7.5f));
        d = std::min(d, capsule(x, y, {42, 92}, {20, 66}, 8.5f));
        return d;
    };
    draw_hand(img, shape);
    for (float x : {50.0f, 66.0f, 82.0f}) img.paint(kInk, [&](float px, float py) { return capsule(px, py, {x, 60}, {x, 42}, 1.2f); });
    img.paint({0.25f, 0.3f, 0.45f, 1}, [](float x, float y) { return rounded_box(x, y, {66, 116}, {24, 9}, 3); });
    return img;
}

Image hand_drop() {
    Image img{128, 128};
    // An open hand, fingers spread, above an arrow that points down: let go.
    const Point palm{64, 55};
    constexpr std::array<float, 4> angles{-24, -8, 8, 24};  // degrees from straight up
    auto shape = [&](float x, float y) {
        float d = rounded_box(x, y, palm, {23, 19}, 11);
        for (std::size_t i = 0; i < angles.size(); ++i) {
            const float a = angles[i] * kPi / 180;
            const float length = i == 1 || i == 2 ? 34.0f : 29.0f;
            const Point base{palm.x - 15 + 10 * float(i), palm.y - 10};
            d = std::min(d, capsule(x, y, base, {base.x + length * std::sin(a), base.y - length * std::cos(a)}, 6.5f));
        }
        d = std::min(d, capsule(x, y, {46, 63}, {22, 47}, 7.5f));
        return d;
    };
    draw_hand(img, shape);
    constexpr Rgba arrow{0.95f, 0.78f, 0.2f, 1};
    img.fill_polygon(kInk, {{40, 98}, {88, 98}, {64, 127}});
    img.paint(kInk, [](float x, float y) { return capsule(x, y, {64, 89}, {64, 104}, 9.5f); });
    img.paint(arrow, [](float x, float y) { return capsule(x, y, {64, 92}, {64, 104}, 6); });
    img.fill_polygon(arrow, {{46, 102}, {82, 102}, {64, 123}});
    return img;
}

// Letters as strokes in a 16 × 22 box whose top-left corner is `at`.
void draw_letter(Image& img, char letter, Point at, Rgba colour) {
    std::vector<Point> line;
    switch (letter) {
        case 'N': line = {{0, 22}, {0, 0}, {16, 22}, {16, 0}}; break;
        case 'E': line = {{16, 0}, {0, 0}, {0, 11}, {12, 11}, {0, 11}, {0, 22}, {16, 22}}; break;
        case 'S': line = {{16, 3}, {12, 0}, {4, 0}, {0, 4}, {2, 9}, {14, 13}, {16, 18}, {12, 22}, {4, 22}, {0, 19}}; break;
        case 'W': line = {{0, 0}, {4, 22}, {8, 8}, {12, 22}, {16, 0}}; break;
        default: return;
    }
    img.paint(colour, [&](float x, float y) {
        float d = 1e9f;
        for (std::size_t i = 1; i < line.size(); ++i)
            d = std::min(d, capsule(x, y, {at.x + line[i - 1].x, at.y + line[i - 1].y}, {at.x + line[i].x, at.y + line[i].y}, 2.2f));
        return d;
    });
}

Image compass() {
    Image img{256, 256};
    const Point c{128, 128};
    img.paint({0.35f, 0.26f, 0.12f, 1}, [&](float x, float y) { return circle(x, y, c, 124); });
    img.paint({0.78f, 0.62f, 0.30f, 1}, [&](float x, float y) { return circle(x, y, c, 120); });
    img.paint({0.07f, 0.09f, 0.13f, 1}, [&](float x, float y) { return circle(x, y, c, 112); });
    for (int deg = 0; deg < 360; deg += 10) {
        const float a = float(deg) * kPi / 180;
        const bool major = deg % 45 == 0;
        const float inner = major ? 94.0f : 102.0f;
        const Point from{c.x + inner * std::sin(a), c.y - inner * std::cos(a)};
        const Point to{c.x + 109 * std::sin(a), c.y - 109 * std::cos(a)};
        img.paint({0.8f, 0.8f, 0.75f, 1}, [&](float x, float y) { return capsule(x, y, from, to, major ? 1.6f : 0.9f); });
    }
    // The rose: four long points and four short ones, each lit on one side.
    auto point = [&](float deg, float length, float width, Rgba light, Rgba dark) {
        const float a = deg * kPi / 180;
        const Point tip{c.x + length * std::sin(a), c.y - length * std::cos(a)};
        const Point side{width * std::cos(a), width * std::sin(a)};
        img.fill_polygon(light, {c, tip, {c.x - side.x, c.y - side.y}});
        img.fill_polygon(dark, {c, tip, {c.x + side.x, c.y + side.y}});
    };
    constexpr Rgba ivory{0.92f, 0.9f, 0.82f, 1}, shadow{0.55f, 0.53f, 0.48f, 1};
    for (float deg : {45.0f, 135.0f, 225.0f, 315.0f}) point(deg, 52, 9, shadow, {0.35f, 0.34f, 0.31f, 1});
    for (float deg : {90.0f, 180.0f, 270.0f}) point(deg, 70, 14, ivory, shadow);
    point(0, 70, 14, {0.92f, 0.15f, 0.12f, 1}, {0.58f, 0.06f, 0.05f, 1});
    img.paint({0.78f, 0.62f, 0.30f, 1}, [&](float x, float y) { return circle(x, y, c, 7); });
    draw_letter(img, 'N', {120, 33}, {0.95f, 0.2f, 0.15f, 1});
    draw_letter(img, 'S', {120, 201}, ivory);
    draw_letter(img, 'E', {203, 117}, ivory);
    draw_letter(img, 'W', {37, 117}, ivory);
    return img;
}

Image bullet() {
    Image img{64, 64};
    // A cylinder lit from the left: brighter a little left of its axis.
    auto lit = [](float x, float axis, float half) {
        const float u = (x - axis + half * 0.3f) / half;
        return 0.55f + 0.5f * std::max(0.0f, 1 - u * u);
    };
    auto silhouette = [](float x, float y, float grow) {
        const float dx = std::fabs(x - 32);
        if (y >= 30 - grow && y < 56 + grow) return dx < 8 + grow;   // the case
        if (y >= 56 - grow && y < 60 + grow) return dx < 10 + grow;  // the rim
        if (y >= 6 - grow && y < 30) {                               // the tip, an ogive
            const float u = std::clamp((30 - y) / 24, 0.0f, 1.0f);
            return dx < 7.5f * std::pow(1 - u * u, 0.6f) + grow;
        }
        return false;
    };
    img.paint_sampled([&](float x, float y) { return silhouette(x, y, 1.5f) ? kInk : Rgba{}; });
    img.paint_sampled([&](float x, float y) -> Rgba {
        if (!silhouette(x, y, 0)) return {};
        const float k = lit(x, 32, y >= 56 ? 10 : 8);
        if (y < 30) return scaled({0.78f, 0.42f, 0.22f, 1}, k);           // copper
        if (y >= 56) return scaled({0.62f, 0.48f, 0.2f, 1}, k);           // rim, darker brass
        if (y >= 33 && y < 34.5f) return scaled({0.5f, 0.38f, 0.15f, 1}, k);  // the crimp
        return scaled({0.86f, 0.68f, 0.3f, 1}, k);                        // brass
    });
    return img;
}

Image ircam() {
    Image img{256, 256};
    img.shade([](float x, float y) {
        const float grain = hash(int(x), int(y), 11);
        const float scan = int(y) % 4 < 2 ? 0.10f : 0.0f;
        const float band = 0.12f * std::pow(std::sin(kPi * std::clamp((y - 60) / 18, 0.0f, 1.0f)), 2.0f);  // a rolling bright band
        const float r = std::hypot(x - 128, y - 128) / 181;
        const float vignette = smoothstep(0.45f, 1.0f, r);
        const Rgba green{0.25f * (0.7f + 0.3f * grain), 1.0f * (0.6f + 0.4f * grain), 0.35f, 1};
        Rgba c = mix(green, {0.01f, 0.12f, 0.03f, 1}, vignette);
        c.a = std::min(0.9f, 0.16f + scan + 0.16f * grain + band + 0.7f * vignette);
        return c;
    });
    // Viewfinder corners and a small cross at the centre.
    constexpr Rgba bright{0.5f, 1, 0.55f, 0.85f};
    for (Point corner : std::array<Point, 4>{{{22, 22}, {234, 22}, {22, 234}, {234, 234}}}) {
        const float sx = corner.x < 128 ? 1.0f : -1.0f, sy = corner.y < 128 ? 1.0f : -1.0f;
        img.paint(bright, [&](float x, float y) {
            return std::min(capsule(x, y, corner, {corner.x + 28 * sx, corner.y}, 1.5f),
                            capsule(x, y, corner, {corner.x, corner.y + 28 * sy}, 1.5f));
        });
    }
    img.paint(bright, [](float x, float y) {
        return std::min(capsule(x, y, {118, 128}, {138, 128}, 1), capsule(x, y, {128, 118}, {128, 138}, 1));
    });
    return img;
}

// ---------------------------------------------------------------- surfaces

Image crate() {
    Image img{128, 128};
    constexpr float border = 12;
    img.shade([](float x, float y) {
        const bool frame = x < border || x >= 128 - border || y < border || y >= 128 - border;
        const float brace = std::fabs(x + y - 128) / std::sqrt(2.0f);  // the diagonal board
        const bool on_brace = !frame && brace < 9;
        Rgba wood{0.50f, 0.34f, 0.18f, 1};
        float grain, edge;
        if (frame || on_brace) {
            wood = {0.60f, 0.43f, 0.23f, 1};
            const bool vertical = frame && (x < border || x >= 128 - border);
            grain = on_brace ? fbm((x - y) / 30, (x + y) / 3, 64, 5) : vertical ? fbm(x / 3, y / 30, 64, 5) : fbm(x / 30, y / 3, 64, 5);
            edge = on_brace ? 9 - brace
                            : std::min({x, y, 128 - x, 128 - y, std::fabs(x - border), std::fabs(y - border),
                                        std::fabs(x - (128 - border)), std::fabs(y - (128 - border))});
        } else {
            const int plank = int((y - border) / 26);  // four planks behind the frame
            const float in_plank = y - border - float(plank) * 26;
            wood = scaled(wood, 0.85f + 0.3f * hash(plank, 0, 3));
            grain = fbm(x / 30, y / 2.5f + float(plank) * 9, 64, 7);
            edge = std::min({in_plank, 26 - in_plank, brace - 9});
        }
        const float k = (0.7f + 0.5f * grain) * (0.55f + 0.45f * smoothstep(0, 2.5f, edge));
        return scaled(wood, k);
    });
    constexpr Rgba nail{0.2f, 0.2f, 0.22f, 1};
    for (Point p : std::array<Point, 6>{{{6, 6}, {122, 6}, {6, 122}, {122, 122}, {20, 108}, {108, 20}}})
        img.paint(nail, [&](float x, float y) { return circle(x, y, p, 2.2f); });
    return img;
}

// ---------------------------------------------------------------- walls and floor
//
// The walls and the floor are mapped in world space (see the Mesh's world_uv): each picture
// covers a fixed patch of world, so every wall and corner shows bricks of one size. They are
// relief pictures, all a surface needs in one fetch (a software rasteriser pays per fetch):
//   red, green  the slope of its height along u and v, 0.5 flat
//   blue        its shade: the colour's luminance, darkened in the hollows
//   alpha       its warmth: 0 the grey of stone, 1 the red of clay (the renderer's two tints)
// The renderer's tints, each of luminance 1 (0.3 r + 0.59 g + 0.11 b), are these:
constexpr Rgba kStoneTint{1.02f, 1.0f, 0.95f, 1}, kClayTint{1.2f, 0.93f, 0.82f, 1};

// A height field sampled on the picture's pixels, repeating.
struct HeightField {
    int width, height;
    std::vector<float> h;
    float at(int x, int y) const {
        return h[std::size_t(((y % height + height) % height) * width + (x % width + width) % width)];
    }
};

// `colour` and `open` (0 to 1, how much light a hollow lets in) a pixel, and the slopes of the
// height field by central differences, scaled by `steepness`.
Image relief(const Image& colour, const HeightField& f, const std::vector<float>& open, float steepness) {
    Image img{f.width, f.height};
    const float stone_rb = kStoneTint.r - kStoneTint.b, clay_rb = kClayTint.r - kClayTint.b;
    for (int y = 0; y < f.height; ++y)
        for (int x = 0; x < f.width; ++x) {
            const float du = (f.at(x + 1, y) - f.at(x - 1, y)) * 0.5f * steepness;
            // Rows run down the picture; v runs up the face (the renderer flips the rows).
            const float dv = (f.at(x, y - 1) - f.at(x, y + 1)) * 0.5f * steepness;
            const Rgba c = colour.at(x, y);
            const float luma = std::max(0.3f * c.r + 0.59f * c.g + 0.11f * c.b, 1e-3f);
            const float warmth = std::clamp(((c.r - c.b) / luma - stone_rb) / (clay_rb - stone_rb), 0.0f, 1.0f);
            const float shade = luma * (0.4f + 0.6f * open[std::size_t(y * f.width + x)]);
            // Alpha never quite 0: the picture's pixels stay visible to any viewer of the file.
            img.at(x, y) = {std::clamp(0.5f - 0.5f * du, 0.0f, 1.0f), std::clamp(0.5f - 0.5f * dv, 0.0f, 1.0f), shade,
                            std::max(warmth, 8.0f / 255)};
        }
    return img;
}

// Running bond, 512 × 512 pixels for 2.4 × 2.0 units: 4 bricks 0.6 long in a course, 8 courses
// 0.25 high, alternate courses shifted half a brick; joints about 1.5 cm.
struct BrickLayout {
    static constexpr int kSize = 512;
    static constexpr float kBrickW = 128, kBrickH = 64, kJoint = 3.5f;
    struct At {
        int col, row;  // which brick
        float edge;    // pixels to the nearest joint's middle, negative inside the joint
        float by;      // height inside the brick, pixels from its top
    };
    static At at(float x, float y) {
        const int row = int(y / kBrickH);
        const float shifted = x + (row % 2 ? kBrickW / 2 : 0.0f);
        const int col = int(shifted / kBrickW) % 4;
        const float bx = std::fmod(shifted, kBrickW), by = y - float(row) * kBrickH;
        // Chipped edges: the joint wanders a pixel or two.
        const float wobble = 1.6f * (fbm(x / 8, y / 8, kSize / 8, 34, 3) - 0.5f);
        const float edge = std::min({bx, kBrickW - bx, by, kBrickH - by}) - kJoint * 0.5f + wobble;
        return {col, row % 8, edge, by};
    }
};

float brick_height(float x, float y) {
    const auto b = BrickLayout::at(x, y);
    if (b.edge < 0) return 0.15f * fbm(x / 8, y / 8, BrickLayout::kSize / 8, 35, 2);  // mortar, sunk
    // A rounded shoulder into the joint, then a slightly pitted face.
    const float shoulder = smoothstep(0, 7, b.edge);
    return 0.35f + 0.55f * shoulder + 0.12f * (fbm(x / 16, y / 16, BrickLayout::kSize / 16, 36, 4) - 0.5f);
}

Image brick_colour() {
    constexpr int n = BrickLayout::kSize;
    Image img{n, n};
    img.shade([](float x, float y) {
        const auto b = BrickLayout::at(x, y);
        const float h = hash(b.col, b.row, 31), hue = hash(b.col, b.row, 37);
        // Desaturated clay, a few bricks burnt darker, a few paler.
        Rgba brick = mix(Rgba{0.36f, 0.25f, 0.21f, 1}, Rgba{0.30f, 0.27f, 0.25f, 1}, hue);
        brick = scaled(brick, 0.62f + 0.5f * h * h);
        const float grain = fbm(x / 8, y / 8, n / 8, 32, 4);
        const float speck = hash(int(x), int(y), 38) > 0.97f ? 0.8f : 1.0f;
        brick = scaled(brick, (0.78f + 0.44f * grain) * speck * (0.75f + 0.25f * smoothstep(0, 6, b.edge)));
        // Soot and grime gather low on each brick's face.
        brick = scaled(brick, 1 - 0.12f * smoothstep(BrickLayout::kBrickH * 0.4f, BrickLayout::kBrickH, b.by));
        const Rgba mortar = scaled({0.17f, 0.16f, 0.15f, 1}, 0.75f + 0.5f * fbm(x / 4, y / 4, n / 4, 33));
        return mix(mortar, brick, smoothstep(-0.8f, 0.8f, b.edge));
    });
    return img;
}

Image bricks() {
    constexpr int n = BrickLayout::kSize;
    HeightField f{n, n, std::vector<float>(std::size_t(n * n))};
    std::vector<float> cavity(std::size_t(n * n));
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const float px = float(x) + 0.5f, py = float(y) + 0.5f;
            f.h[std::size_t(y * n + x)] = brick_height(px, py);
            cavity[std::size_t(y * n + x)] = 0.45f + 0.55f * smoothstep(-1.5f, 4, BrickLayout::at(px, py).edge);
        }
    return relief(brick_colour(), f, cavity, 5.0f);
}

// Worn flagstones: a repeating pattern of 6 × 6 jittered stones in 512 pixels, about a unit
// each over a 6-unit patch. Joints dark and sunk, edges worn round.
struct Flag {
    float joint;  // about the pixels to the joint
    int id;
};
Flag flag_at(float x, float y) {
    constexpr int cells = 6;
    constexpr float size = 512.0f / cells;
    const int cx = int(x / size), cy = int(y / size);
    float f1 = 1e9f, f2 = 1e9f;
    int id = 0;
    for (int j = -1; j <= 1; ++j)
        for (int i = -1; i <= 1; ++i) {
            const int gx = cx + i, gy = cy + j;
            const int wx = (gx + cells) % cells, wy = (gy + cells) % cells;
            const float px = (float(gx) + 0.25f + 0.5f * hash(wx, wy, 21)) * size;
            const float py = (float(gy) + 0.25f + 0.5f * hash(wx, wy, 22)) * size;
            // Partly a square distance: squarer, cut-looking stones rather than round cells.
            const float d = std::max(std::fabs(x - px) * 1.15f, std::fabs(y - py)) * 0.6f + std::hypot(x - px, y - py) * 0.4f;
            if (d < f1) {
                f2 = f1, f1 = d, id = wy * cells + wx;
            } else if (d < f2) {
                f2 = d;
            }
        }
    const float wobble = 2.0f * (fbm(x / 16, y / 16, 32, 26, 3) - 0.5f);
    return {(f2 - f1) / 2 + wobble, id};
}

Image flagstone_colour() {
    Image img{512, 512};
    img.shade([](float x, float y) {
        const Flag f = flag_at(x, y);
        const float tone = 0.2f + 0.09f * hash(f.id, 0, 23);
        const float texture = fbm(x / 16, y / 16, 32, 24);
        // Worn paths: paler where feet went, in long soft patches.
        const float wear = fbm(x / 64, y / 64, 8, 27, 3);
        const float crack = 1 - 0.55f * (1 - smoothstep(0.0f, 0.01f, std::fabs(fbm(x / 64, y / 64, 8, 25) - 0.5f)));
        Rgba stone{tone * 1.02f, tone, tone * 0.95f, 1};
        stone = scaled(stone, (0.72f + 0.5f * texture) * (0.85f + 0.3f * wear) * crack * (0.7f + 0.3f * smoothstep(1, 10, f.joint)));
        const Rgba joint{0.05f, 0.05f, 0.045f, 1};
        return mix(joint, stone, smoothstep(1.5f, 3.0f, f.joint));
    });
    return img;
}

Image flagstones() {
    constexpr int n = 512;
    HeightField f{n, n, std::vector<float>(std::size_t(n * n))};
    std::vector<float> cavity(std::size_t(n * n));
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const float px = float(x) + 0.5f, py = float(y) + 0.5f;
            const Flag s = flag_at(px, py);
            // Each stone a low dome worn at its edges, the joints sunk.
            f.h[std::size_t(y * n + x)] = 0.8f * smoothstep(1, 12, s.joint) + 0.15f * fbm(px / 8, py / 8, 64, 28, 3);
            cavity[std::size_t(y * n + x)] = 0.5f + 0.5f * smoothstep(0, 5, s.joint);
        }
    return relief(flagstone_colour(), f, cavity, 4.0f);
}

// What marks a wall so that a player knows it again: a whole wall face (10 × 5 units) a cell,
// 2 × 2 cells of 512 × 256 pixels, colour laid over the bricks with alpha as its cover. Each
// cell's border stays clear, so the wall's ends and top show none.
//   1 damp: streaks down from the top and a wet foot    2 a crack through the bricks
//   3 scratches: tallies at eye height, claw marks      4 moss and dirt at the foot
Image wall_marks() {
    constexpr int cw = 512, ch = 256;
    constexpr float px_per_unit = 51.2f;
    Image img{cw * 2, ch * 2};
    // Within a cell: u along the wall (0..10 units), h the height above the floor (0..5).
    const auto cell = [&](int index, const std::function<Rgba(float u, float h)>& f) {
        const int ox = (index % 2) * cw, oy = (index / 2) * ch;
        for (int y = 0; y < ch; ++y)
            for (int x = 0; x < cw; ++x) {
                const float u = (float(x) + 0.5f) / px_per_unit, h = (float(ch - y) - 0.5f) / px_per_unit;
                Rgba c = f(u, h);
                const float border = std::min({float(x), float(cw - 1 - x), float(y), float(ch - 1 - y)});
                c.a *= smoothstep(2, 6, border);
                img.at(ox + x, oy + y) = c;
            }
    };
    cell(0, [](float u, float h) {
        const float streaks = fbm(u * 2.2f, h * 0.25f, 32, 61, 4);
        const float reach = 1.6f + 2.2f * fbm(u * 0.5f, 0.5f, 8, 62, 3);  // how far down from the top
        const float from_top = 5 - h;
        float wet = smoothstep(0.45f, 0.7f, streaks) * (1 - smoothstep(reach * 0.6f, reach, from_top));
        wet = std::max(wet, 0.7f * (1 - smoothstep(0.2f, 0.9f + 0.5f * streaks, h)));  // the foot soaks it up
        const float tide = 1 - smoothstep(0.0f, 0.05f, std::fabs(from_top - reach * 0.95f));
        return Rgba{0.06f, 0.07f, 0.065f, std::clamp(0.65f * wet + 0.25f * tide * smoothstep(0.4f, 0.6f, streaks), 0.0f, 0.8f)};
    });
    cell(1, [](float u, float h) {
        // A jagged crack down from the top, wandering sideways, with a short branch.
        const auto path = [](float h, float start, std::uint32_t seed) {
            return start + 1.8f * (fbm(h * 0.7f, 0.5f, 16, seed, 3) - 0.5f) + 0.15f * (value_noise(h * 9, 0.5f, 64, seed + 9) - 0.5f);
        };
        const float width = 0.015f + 0.03f * smoothstep(0.6f, 5, h);
        const float d_main = h > 0.6f ? std::fabs(u - path(h, 4.2f, 63)) - width : 1e9f;
        const float d_branch = h > 2.2f && h < 3.6f ? std::fabs(u - path(h, 5.6f, 64) - (3.6f - h) * 0.6f) - width * 0.6f : 1e9f;
        const float d = std::min(d_main, d_branch);
        const float line = 1 - smoothstep(0.0f, 0.02f, d);
        const float halo = 1 - smoothstep(0.0f, 0.12f, d);
        return Rgba{0.03f, 0.028f, 0.025f, std::clamp(0.95f * line + 0.3f * halo, 0.0f, 1.0f)};
    });
    cell(2, [](float u, float h) {
        // Tallies scratched at eye height by someone who counted: groups of four and a stroke
        // across, pale where the grime is scraped off.
        float d = 1e9f;
        for (int g = 0; g < 6; ++g) {
            const float x0 = 2.2f + float(g) * 0.62f, y0 = 1.25f + 0.08f * (hash(g, 0, 65) - 0.5f);
            const int strokes = g == 5 ? 2 : 4;
            for (int s = 0; s < strokes; ++s) {
                const float x = x0 + float(s) * 0.11f + 0.03f * (hash(g, s, 66) - 0.5f);
                d = std::min(d, capsule(u, h, {x, y0}, {x + 0.04f, y0 + 0.42f}, 0.012f));
            }
            if (strokes == 4) d = std::min(d, capsule(u, h, {x0 - 0.06f, y0 + 0.1f}, {x0 + 0.42f, y0 + 0.32f}, 0.012f));
        }
        // Claw marks lower down: four long scores raked at a slant.
        for (int s = 0; s < 4; ++s) {
            const float x = 6.4f + float(s) * 0.14f;
            d = std::min(d, capsule(u, h, {x, 2.3f - float(s) * 0.05f}, {x + 0.55f, 0.9f - float(s) * 0.04f}, 0.014f));
        }
        const float line = 1 - smoothstep(0.0f, 0.012f, d);
        return Rgba{0.5f, 0.46f, 0.41f, 0.85f * line};
    });
    cell(3, [](float u, float h) {
        const float patches = fbm(u * 0.9f, h * 1.4f, 16, 67, 4);
        const float rise = 0.35f + 0.8f * fbm(u * 0.4f, 0.5f, 8, 68, 3);
        const float moss = smoothstep(0.38f, 0.6f, patches) * (1 - smoothstep(rise * 0.5f, rise, h));
        const float dirt = 1 - smoothstep(0.05f, 0.45f, h);
        const float tuft = fbm(u * 8, h * 8, 128, 69, 2);
        const Rgba green{0.11f + 0.05f * tuft, 0.14f + 0.07f * tuft, 0.06f, 1};
        Rgba c = moss > dirt * 0.8f ? green : Rgba{0.07f, 0.06f, 0.05f, 1};
        c.a = std::clamp(std::max(moss * 0.9f, dirt * 0.6f), 0.0f, 0.92f);
        return c;
    });
    return img;
}

Image blood() {
    Image img{256, 256};
    const Point c{128, 128};
    struct Drop {
        Point at;
        float r;
    };
    struct Streak {
        Point from, to;
        float r;
    };
    std::vector<Drop> drops;
    std::vector<Streak> streaks;
    for (int i = 0; i < 40; ++i) {
        const float a = 2 * kPi * hash(i, 0, 41);
        const float d = 62 + 62 * hash(i, 1, 41);
        drops.push_back({{c.x + d * std::cos(a), c.y + d * std::sin(a)}, 1.5f + 8 * (1 - (d - 62) / 62) * hash(i, 2, 41)});
    }
    for (int i = 0; i < 10; ++i) {
        const float a = 2 * kPi * (float(i) + hash(i, 3, 42)) / 10;
        const float d = 75 + 40 * hash(i, 4, 42);
        streaks.push_back({{c.x + 45 * std::cos(a), c.y + 45 * std::sin(a)}, {c.x + d * std::cos(a), c.y + d * std::sin(a)},
                           2 + 2.5f * hash(i, 5, 42)});
    }
    img.shade([&](float x, float y) {
        const float a = std::atan2(y - c.y, x - c.x);
        const float u = (a + kPi) / (2 * kPi);  // 0..1 around the centre
        const float radius = 52 + 22 * fbm(u * 8, 0.5f, 8, 43, 3) + 10 * value_noise(u * 24, 0.5f, 24, 44);
        float d = std::hypot(x - c.x, y - c.y) - radius;
        for (const Drop& drop : drops) d = std::min(d, circle(x, y, drop.at, drop.r));
        for (const Streak& s : streaks) d = std::min(d, capsule(x, y, s.from, s.to, s.r));
        const float coverage = std::clamp(0.5f - d, 0.0f, 1.0f);
        if (coverage <= 0) return Rgba{};
        const float sheen = fbm(x / 20, y / 20, 13, 45);
        Rgba colour = mix({0.22f, 0.0f, 0.01f, 1}, {0.6f, 0.03f, 0.04f, 1}, sheen * smoothstep(-1, -8, d));
        colour.a = 0.93f * coverage;
        return colour;
    });
    return img;
}

Image menu() {
    Image img{512, 256};
    img.shade([](float x, float y) {
        const float v = y / 256;
        Rgba sky = mix({0.02f, 0.025f, 0.04f, 1}, {0.07f, 0.08f, 0.1f, 1}, v);
        // A pale moon's glow, high on the right.
        const float glow = std::exp(-std::pow(std::hypot(x - 400, y - 50) / 60, 2.0f));
        sky = mix(sky, {0.4f, 0.42f, 0.45f, 1}, 0.35f * glow);
        // Walls of the maze against the sky: blocks of uneven height along the horizon.
        const int block = int(x / 28);
        const float top = 170 - 30 * hash(block, 0, 51) - (hash(block, 1, 51) > 0.7f ? 25 : 0);
        if (y > top) sky = {0.012f, 0.012f, 0.018f, 1};
        // Mist, thickest low down, drifting in slow banks.
        const float fog = fbm(x / 90, y / 45, 64, 52, 5);
        const float density = std::clamp(fog * fog * (0.3f + 0.9f * std::exp(-std::pow((v - 0.72f) / 0.18f, 2.0f))), 0.0f, 1.0f);
        Rgba c = mix(sky, {0.32f, 0.35f, 0.38f, 1}, density);
        const float r = std::hypot((x - 256) / 256, (y - 128) / 128);
        return scaled(c, 1 - 0.6f * smoothstep(0.5f, 1.4f, r));
    });
    return img;
}

constexpr std::array<Texture, 11> kTextures{{
    {"hand", hand},
    {"hand-drop", hand_drop},
    {"compass", compass},
    {"ircam", ircam},
    {"bullet", bullet},
    {"crate", crate},
    {"floor", flagstones},
    {"wall", bricks},
    {"wall-marks", wall_marks},
    {"blood", blood},
    {"menu", menu},
}};

}  // namespace

std::span<const Texture> textures() { return kTextures; }

}  // namespace makecontent
