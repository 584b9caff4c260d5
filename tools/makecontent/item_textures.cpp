#include "item_textures.h"

#include <array>

namespace makecontent {
namespace {

Rgba rgb(float r, float g, float b) { return {r, g, b, 1}; }

// ---------------------------------------------------------------- the items atlas

// One tile's picture: x and y in [0, 64) with y down; u = x / 64 and v = 1 - y / 64 as the
// models sample it. The order is the models' (platform/render/models.cpp, enum Tile).
using TilePainter = Rgba (*)(float x, float y);

Rgba wood(float x, float y) {
    const float grain = fbm(x / 3, y / 24, 64, 101);
    const float rings = 0.5f + 0.5f * std::sin((x + 9 * fbm(x / 16, y / 16, 16, 102)) * 0.9f);
    return scaled(rgb(0.46f, 0.3f, 0.16f), 0.7f + 0.35f * grain + 0.12f * rings);
}

Rgba steel(float x, float y) {
    // Brushed along x; the sharpened edge (the right side) bright, specks of rust elsewhere.
    const float brush = fbm(x / 24, y / 1.5f, 16, 111);
    const float edge = smoothstep(44, 58, x);
    const float rust = smoothstep(0.62f, 0.75f, fbm(x / 8, y / 8, 8, 112)) * (1 - edge);
    Rgba c = scaled(rgb(0.5f, 0.52f, 0.55f), 0.8f + 0.3f * brush);
    c = mix(c, rgb(0.85f, 0.87f, 0.9f), edge * 0.8f);
    return mix(c, rgb(0.35f, 0.18f, 0.08f), rust * 0.7f);
}

Rgba gunmetal(float x, float y) { return scaled(rgb(0.28f, 0.3f, 0.34f), 0.8f + 0.4f * fbm(x / 6, y / 6, 16, 121)); }

Rgba brass(float x, float y) {
    const float patina = smoothstep(0.6f, 0.8f, fbm(x / 10, y / 10, 8, 131));
    return mix(scaled(rgb(0.8f, 0.62f, 0.28f), 0.85f + 0.3f * fbm(x / 3, y / 12, 32, 132)), rgb(0.35f, 0.45f, 0.32f), patina * 0.5f);
}

Rgba label(float x, float y) {
    // Round the battery: a blue body, dark ends, a white band with a red bolt on one side.
    const float v = 1 - y / 64;
    Rgba c = scaled(rgb(0.12f, 0.25f, 0.7f), 0.85f + 0.25f * fbm(x / 8, y / 8, 8, 141));
    if (v < 0.08f || v > 0.92f) c = rgb(0.08f, 0.08f, 0.1f);
    if (v > 0.42f && v < 0.62f) {
        c = rgb(0.9f, 0.9f, 0.86f);
        // The bolt, a zigzag across the band, on the front half.
        const float bx = x - 32, by = (v - 0.52f) * 64;
        const float zig = std::fabs(bx - by * 0.6f - (by > 0 ? 2.0f : -2.0f));
        if (std::fabs(bx) < 7 && zig < 1.6f) c = rgb(0.85f, 0.12f, 0.08f);
    }
    if (v > 0.7f && v < 0.76f && int(x) % 16 < 6) c = rgb(0.9f, 0.9f, 0.86f);  // printed dashes
    return c;
}

Rgba paper(float x, float y) {
    // The letter: cream paper, a few lines of slanted handwriting in brown ink.
    Rgba c = scaled(rgb(0.91f, 0.88f, 0.78f), 0.94f + 0.08f * fbm(x / 6, y / 6, 16, 151));
    const int line = int((y - 10) / 6);
    const float in_line = y - 10 - float(line) * 6;
    if (y > 10 && line < 7) {
        const float end = 56 - 20 * hash(line, 0, 152) * (line == 6 ? 2 : 0.4f);
        const float word = std::sin((x + float(line) * 7) * 1.9f) + std::sin(x * 0.7f + float(line));
        const bool gap = hash(int((x + float(line) * 13) / 9), line, 153) < 0.18f;
        if (x > 6 && x < end && !gap && std::fabs(in_line - 3 - 0.6f * word) < 0.3f) c = rgb(0.5f, 0.38f, 0.27f);
    }
    return c;
}

Rgba rubber_olive(float x, float y) {
    const float knurl = (int(x) + int(y)) % 3 == 0 ? 0.85f : 1.0f;
    return scaled(rgb(0.3f, 0.35f, 0.24f), knurl * (0.85f + 0.3f * fbm(x / 8, y / 8, 8, 161)));
}

Rgba lens(float x, float y) {
    // Rings from the rim (v = 0) to the middle (v = 1): rubber, a bright rim, coated glass with
    // a reflection on one side.
    const float v = 1 - y / 64, u = x / 64;
    if (v < 0.15f) return rgb(0.05f, 0.05f, 0.05f);
    if (v < 0.25f) return rgb(0.55f, 0.55f, 0.58f);
    Rgba c = mix(rgb(0.1f, 0.08f, 0.25f), rgb(0.02f, 0.02f, 0.05f), smoothstep(0.3f, 1, v));
    const float reflection = smoothstep(0.12f, 0, std::fabs(u - 0.18f)) * smoothstep(0.3f, 0.5f, v) * smoothstep(0.85f, 0.6f, v);
    return mix(c, rgb(0.75f, 0.8f, 0.95f), reflection);
}

Rgba tag(float x, float y) {
    Rgba c = scaled(rgb(0.75f, 0.1f, 0.08f), 0.85f + 0.2f * fbm(x / 6, y / 6, 16, 171));
    if (std::hypot(x - 32, y - 10) < 4.5f) c = rgb(0.92f, 0.9f, 0.85f);  // the eyelet
    if (y > 24 && y < 50 && int(y) % 7 < 2 && x > 14 && x < 50) c = rgb(0.2f, 0.05f, 0.05f);  // writing
    return c;
}

Rgba dial(float x, float y) {
    // A compass face seen from above, north (up the picture) in red.
    const float dx = x - 32, dy = y - 32, r = std::hypot(dx, dy);
    Rgba c = rgb(0.88f, 0.85f, 0.74f);
    const float a = std::atan2(dx, -dy);
    if (r > 24 && r < 29 && std::fabs(std::remainder(a, kPi / 8)) < 0.06f) c = rgb(0.1f, 0.1f, 0.1f);
    if (r > 29) c = rgb(0.25f, 0.2f, 0.12f);
    // The needle: a thin diamond along y.
    const float along = -dy, across = std::fabs(dx);
    if (across < 3.5f * (1 - std::fabs(along) / 22)) c = along > 0 ? rgb(0.85f, 0.1f, 0.08f) : rgb(0.15f, 0.15f, 0.18f);
    if (r < 2) c = rgb(0.6f, 0.5f, 0.3f);
    return c;
}

Rgba black(float x, float y) { return scaled(rgb(0.1f, 0.1f, 0.105f), 0.8f + 0.4f * fbm(x / 4, y / 4, 16, 181)); }

Rgba white(float x, float y) {
    const float grime = smoothstep(0.55f, 0.8f, fbm(x / 12, y / 12, 8, 191));
    return mix(scaled(rgb(0.8f, 0.8f, 0.78f), 0.92f + 0.1f * fbm(x / 4, y / 4, 16, 192)), rgb(0.4f, 0.38f, 0.33f), grime * 0.5f);
}

Rgba keypad(float x, float y) {
    // The keypad's face: a green screen above a 3 × 4 block of keys.
    Rgba c = rgb(0.16f, 0.17f, 0.18f);
    if (x > 8 && x < 56 && y > 5 && y < 19) c = y > 9 && y < 15 && x > 12 && x < 40 ? rgb(0.5f, 1, 0.55f) : rgb(0.15f, 0.55f, 0.2f);
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 3; ++col) {
            const float kx = 18 + float(col) * 14, ky = 27 + float(row) * 9;
            if (std::fabs(x - kx) < 5 && std::fabs(y - ky) < 3.2f) c = row == 3 && col != 1 ? rgb(0.6f, 0.2f, 0.15f) : rgb(0.62f, 0.62f, 0.6f);
        }
    return c;
}

Rgba panel(float x, float y) {
    // Grey steel: a door's seam and rivets, streaks of grime running down, a warning stripe.
    Rgba c = scaled(rgb(0.45f, 0.47f, 0.48f), 0.85f + 0.2f * fbm(x / 10, y / 10, 8, 201));
    const float streak = fbm(x / 2, y / 30, 32, 202);
    c = scaled(c, 0.8f + 0.25f * streak);
    if (std::fabs(x - 4) < 0.7f || std::fabs(x - 60) < 0.7f || std::fabs(y - 4) < 0.7f || std::fabs(y - 60) < 0.7f)
        c = scaled(c, 0.45f);
    for (Point p : std::array<Point, 4>{{{8, 8}, {56, 8}, {8, 56}, {56, 56}}})
        if (std::hypot(x - p.x, y - p.y) < 1.3f) c = rgb(0.65f, 0.66f, 0.66f);
    if (y > 52 && y < 57 && x > 12 && x < 52) c = int(x + y) % 8 < 4 ? rgb(0.8f, 0.65f, 0.1f) : rgb(0.08f, 0.08f, 0.08f);
    return c;
}

Rgba glass(float x, float y) {
    Rgba c = rgb(0.05f, 0.07f, 0.1f);
    const float streak = smoothstep(6, 0, std::fabs(x - y * 0.7f - 12));
    return mix(c, rgb(0.5f, 0.55f, 0.62f), streak * 0.6f);
}

// White, but for a green corner (bottom left) that an aircraft's starboard light samples.
Rgba plain(float x, float y) { return x < 24 && y > 40 ? rgb(0.2f, 1, 0.35f) : rgb(1, 1, 1); }

constexpr std::array<TilePainter, 16> kTiles{wood,  steel, gunmetal, brass,   label,  paper, rubber_olive, lens,
                                             tag,   dial,  black,    white,   keypad, panel, glass,        plain};

Image items() {
    Image img{256, 256};
    img.shade([](float x, float y) {
        const int col = int(x / 64), row_from_top = int(y / 64);
        const int tile = (3 - row_from_top) * 4 + col;  // row 0 of the tiles is the picture's bottom
        return kTiles[std::size_t(tile)](x - float(col) * 64, y - float(row_from_top) * 64);
    });
    return img;
}

// ---------------------------------------------------------------- the ghost

// 512 × 512: its cloth on the left half, its face top right (wrapped round the head: the face
// forwards at the region's middle), the bone of its hands bottom right.
Rgba cloth(float x, float y) {
    // x across the strips (0..256), y down the picture: the top is where the cloth hangs from,
    // the bottom its hem, torn.
    const float v = 1 - y / 512;
    const float threads = 0.85f + 0.15f * std::sin(x * 2.6f) * std::sin(y * 0.4f + x);
    const float stain = smoothstep(0.5f, 0.75f, fbm(x / 40, y / 60, 8, 301));
    const float worn = fbm(x / 10, y / 25, 32, 302);
    Rgba c = scaled(rgb(0.3f, 0.31f, 0.33f), threads * (0.7f + 0.5f * worn));
    c = mix(c, rgb(0.12f, 0.1f, 0.09f), stain * 0.7f);
    // Near the hem the cloth rots into holes and ragged ends.
    const float rot = fbm(x / 9, y / 9, 64, 303);
    c.a = rot < 0.5f * (1 - smoothstep(0.0f, 0.3f, v)) ? 0.0f : 1.0f;
    return c;
}

Rgba face(float x, float y) {
    // u round the head (0.5 straight ahead), v up from the chin (v = 0) to the crown. A gaunt,
    // grey face framed by long black hair that hangs over its sides from under the hood.
    const float u = x / 256, v = 1 - y / 256;
    const float du = u - 0.5f, side_of = std::fabs(du);
    const float mottle = fbm(x / 14, y / 14, 16, 311);
    Rgba c = scaled(rgb(0.74f, 0.74f, 0.71f), 0.8f + 0.25f * mottle);
    // Veins showing through, faint and bluish.
    const float vein = std::fabs(fbm(x / 22, y / 22, 16, 316) - 0.5f);
    c = mix(c, rgb(0.45f, 0.47f, 0.52f), 0.2f * smoothstep(0.012f, 0.0f, vein));
    c = mix(c, rgb(0.2f, 0.2f, 0.22f), smoothstep(0.1f, 0.25f, side_of));  // the sides sink into shadow
    // Hollows under the cheekbones and round the sockets, the brow standing out above.
    for (float side : {-1.0f, 1.0f}) {
        const float cheek = std::hypot((du - side * 0.07f) / 0.03f, (v - 0.36f) / 0.12f);
        c = scaled(c, 1 - 0.45f * smoothstep(1, 0, cheek));
        const float hollow = std::hypot((du - side * 0.055f) / 0.06f, (v - 0.55f) / 0.16f);
        c = scaled(c, 1 - 0.5f * smoothstep(1, 0.3f, hollow));
    }
    // The sockets: black, ragged, with an ember far back in each.
    for (float side : {-1.0f, 1.0f}) {
        const float ragged_edge = 0.3f * fbm(x / 5, y / 5, 64, 315);
        const float eye = std::hypot((du - side * 0.055f) / 0.03f, (v - 0.56f) / 0.085f) - ragged_edge;
        c = mix(c, rgb(0.015f, 0.01f, 0.01f), smoothstep(1.2f, 0.6f, eye));
        const float ember = std::hypot((du - side * 0.053f) / 0.007f, (v - 0.55f) / 0.014f);
        c = mix(c, rgb(1.0f, 0.12f, 0.05f), smoothstep(1, 0.3f, ember));
    }
    // A nose gone to a dark notch; the mouth a long crooked gape.
    const float nose = std::max(std::fabs(du) / 0.014f, (0.47f - v) / 0.05f + std::fabs(du) / 0.02f);
    if (v < 0.47f) c = mix(c, rgb(0.05f, 0.04f, 0.04f), smoothstep(1.1f, 0.8f, nose));
    const float ragged = 0.2f * (fbm(x / 3, y / 3, 64, 312) - 0.5f);
    const float bend = 0.012f * std::sin(v * 14 + 1);
    const float mouth = std::hypot((du - bend) / (0.026f + 0.006f * std::sin(v * 60)), (v - 0.24f) / 0.12f) + ragged;
    c = mix(c, rgb(0.025f, 0.015f, 0.015f), smoothstep(1.05f, 0.85f, mouth));
    // Soot run from the sockets.
    for (float side : {-1.0f, 1.0f}) {
        const float run = std::fabs(du - side * 0.055f + 0.004f * std::sin(v * 40));
        const float fall = v < 0.56f && v > 0.3f + 0.08f * hash(int(side + 2), 0, 314) ? 1.0f : 0.0f;
        c = mix(c, rgb(0.06f, 0.05f, 0.05f), 0.8f * fall * smoothstep(0.007f, 0.002f, run));
    }
    // The hair: strands from the crown, hanging past the face's sides, a few across its edges.
    const float strand = 0.5f + 0.5f * std::sin(x * 0.8f + 14 * fbm(x / 12, y / 60, 16, 318)) * fbm(x / 2, y / 40, 128, 319);
    const float over = std::max(smoothstep(0.72f, 0.8f, v), smoothstep(0.07f, 0.1f, side_of) * smoothstep(0.05f, 0.25f, v)) +
                       0.5f * smoothstep(0.06f, 0.075f, side_of) * smoothstep(0.2f, 0.6f, v);
    c = mix(c, scaled(rgb(0.035f, 0.035f, 0.04f), 0.7f + 0.5f * strand), std::clamp(over, 0.0f, 1.0f) * (0.8f + 0.2f * strand));
    return c;
}

Rgba bone(float x, float y) {
    return scaled(rgb(0.72f, 0.7f, 0.64f), 0.75f + 0.35f * fbm(x / 12, y / 12, 16, 321));
}

Image ghost() {
    Image img{512, 512};
    img.shade([](float x, float y) {
        if (x < 256) return cloth(x, y);
        if (y < 256) return face(x - 256, y);
        return bone(x - 256, y - 256);
    });
    return img;
}

// ---------------------------------------------------------------- light in the air

Image glint() {
    // A four-pointed twinkle on transparent: a soft core and two thin crossed rays.
    Image img{64, 64};
    img.shade([](float x, float y) {
        const float dx = (x - 32) / 32, dy = (y - 32) / 32;
        const float core = std::exp(-(dx * dx + dy * dy) * 40);
        const float rays = std::exp(-std::fabs(dx) * 5) * std::exp(-dy * dy * 900) + std::exp(-std::fabs(dy) * 5) * std::exp(-dx * dx * 900);
        const float a = std::clamp(core + 0.8f * rays, 0.0f, 1.0f) * smoothstep(1, 0.8f, std::max(std::fabs(dx), std::fabs(dy)));
        return Rgba{1, 0.95f, 0.85f, a};
    });
    return img;
}

Image beam() {
    // Along a searchlight's cone, v = 0 at the lamp: bright there, thinning into the dark.
    Image img{16, 64};
    img.shade([](float, float y) {
        const float v = 1 - y / 64;
        return Rgba{0.85f, 0.9f, 1.0f, 0.2f * std::pow(1 - v, 1.6f)};
    });
    return img;
}

constexpr std::array<Texture, 4> kItemTextures{{
    {"items", items},
    {"ghost", ghost},
    {"glint", glint},
    {"beam", beam},
}};

}  // namespace

std::span<const Texture> item_textures() { return kItemTextures; }

}  // namespace makecontent
