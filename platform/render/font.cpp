/*
 * Turns a font, either a TrueType file or a bitmap table built into the program, into one coverage
 * atlas and a table of glyph rectangles, then lays out text from that table. Both sources fill the
 * same fields, so the layout code never asks which was used. Glyph measures stay in baked pixels
 * until a size over the baked height scales them, while ascent and line height are kept as
 * fractions of the size. A caller breaks text with wrap first, then measures and places each
 * resulting line.
 */
#include "platform/render/font.h"

#include <algorithm>
#include <cstdint>

#include "platform/core/file.h"
#include "platform/render/bitmap_glyphs.h"
#include "platform/render/truetype_check.h"

#define STBTT_STATIC
#define STB_TRUETYPE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#include <stb_truetype.h>
#pragma GCC diagnostic pop

namespace vd::render {

std::optional<Font> Font::bake(const std::string& path, std::string& error, float pixel_height, int atlas_size) {
    const std::optional<std::string> bytes = read_file(path, error);
    if (!bytes) {
        error = path + ": cannot read the font";
        return std::nullopt;
    }
    const std::vector<unsigned char> ttf(bytes->begin(), bytes->end());
    // This has to come before any stb_truetype call: that library follows the file's own offsets
    // without checking them against the buffer's length.
    if (const std::string damage = truetype_damage(ttf, kFirst, kCount, pixel_height, atlas_size); !damage.empty()) {
        error = path + ": a damaged font (" + damage + ")";
        return std::nullopt;
    }
    stbtt_fontinfo info;
    // The font info keeps a pointer into ttf, so it is usable only while that vector lives. The
    // emptiness test comes first because finding the offset already reads the header.
    if (ttf.empty() || !stbtt_InitFont(&info, ttf.data(), stbtt_GetFontOffsetForIndex(ttf.data(), 0))) {
        error = path + ": not a TrueType font";
        return std::nullopt;
    }
    Font f;
    f.atlas_size_ = atlas_size;
    f.pixel_height_ = pixel_height;
    f.atlas_.assign(std::size_t(atlas_size) * atlas_size, 0);
    std::array<stbtt_bakedchar, kCount> baked{};
    // Positive: the first row left free; zero or negative: only that many glyphs fitted.
    const int rows = stbtt_BakeFontBitmap(ttf.data(), 0, pixel_height, f.atlas_.data(), atlas_size, atlas_size,
                                          kFirst, kCount, baked.data());
    // The last two rows are reserved for the solid spot: in a 512 px atlas glyphs may end at row
    // 510 at most. Beyond that every glyph was baked but the last row of them runs into the spot.
    if (rows <= 0 || rows > atlas_size - 2) {
        error = path + ": only " + std::to_string(rows <= 0 ? -rows : kCount - 1) + " of " + std::to_string(kCount) +
                " glyphs fit a " + std::to_string(atlas_size) + " px atlas at " + std::to_string(int(pixel_height)) +
                " px";
        return std::nullopt;
    }
    // The solid spot: 2 × 2 texels in the bottom-right corner, below every glyph.
    for (int y = atlas_size - 2; y < atlas_size; ++y)
        for (int x = atlas_size - 2; x < atlas_size; ++x) f.atlas_[std::size_t(y) * atlas_size + x] = 255;
    for (int i = 0; i < kCount; ++i) {
        const auto& b = baked[std::size_t(i)];
        f.glyphs_[std::size_t(i)] = {float(b.x0), float(b.y0), float(b.x1), float(b.y1), b.xoff, b.yoff, b.xadvance};
    }
    int ascent = 0, descent = 0, gap = 0;
    stbtt_GetFontVMetrics(&info, &ascent, &descent, &gap);
    // stb's scale is pixel height over (ascent - descent), so dividing by the height leaves font
    // units to fractions of the size. With ascent 1900, descent -500 and gap 0, ascent_ is about
    // 0.79 and line_ is 1.
    const float scale = stbtt_ScaleForPixelHeight(&info, pixel_height) / pixel_height;
    f.ascent_ = float(ascent) * scale;
    f.line_ = float(ascent - descent + gap) * scale;
    return f;
}

Font Font::builtin() {
    // Each grid cell is kTexel² texels of the atlas, with a texel of space around every glyph so
    // that filtering never picks up a neighbour.
    constexpr int kTexel = 5, kAtlas = 512;
    constexpr int kWidth = kBitmapColumns * kTexel, kHeight = kBitmapRows * kTexel;
    constexpr int kPerRow = (kAtlas - 2) / (kWidth + 2);
    static_assert((kCount + kPerRow - 1) / kPerRow * (kHeight + 2) < kAtlas - 2, "the glyphs fit above the solid spot");
    Font f;
    f.atlas_size_ = kAtlas;
    f.pixel_height_ = float(kHeight);  // a size covers the grid's height, descent included
    f.ascent_ = float(kBitmapAscent) / float(kBitmapRows);
    f.line_ = float(kBitmapRows + 2) / float(kBitmapRows);
    f.atlas_.assign(std::size_t(kAtlas) * kAtlas, 0);
    for (int i = 0; i < kCount; ++i) {
        const int x0 = 1 + (i % kPerRow) * (kWidth + 2), y0 = 1 + (i / kPerRow) * (kHeight + 2);
        const auto& rows = kBitmapGlyphs[std::size_t(i)];
        // Each grid cell is repeated over kTexel by kTexel texels. The leftmost column is the
        // highest of the kBitmapColumns bits, hence the reversed shift.
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                if (rows[std::size_t(y / kTexel)] >> (kBitmapColumns - 1 - x / kTexel) & 1)
                    f.atlas_[std::size_t(y0 + y) * kAtlas + std::size_t(x0 + x)] = 255;
        // A blank cell (the space) is drawn as nothing.
        const bool blank = std::all_of(rows.begin(), rows.end(), [](std::uint8_t r) { return r == 0; });
        // A blank glyph gets zero width, which quads skips, but keeps its advance so that words
        // stay apart.
        f.glyphs_[std::size_t(i)] = {float(x0), float(y0), float(blank ? x0 : x0 + kWidth), float(y0 + kHeight),
                                     0, -float(kBitmapAscent * kTexel), float((kBitmapColumns + 1) * kTexel)};
    }
    // solid_uv is the corner shared by these four texels, 511/512 here, so linear filtering blends
    // only full coverage.
    for (int y = kAtlas - 2; y < kAtlas; ++y)
        for (int x = kAtlas - 2; x < kAtlas; ++x) f.atlas_[std::size_t(y) * kAtlas + x] = 255;
    return f;
}

const Font::Glyph& Font::glyph(unsigned char c) const {
    // Control characters, a newline among them, also become '?', so lines must be split before
    // they are measured or drawn.
    if (c < kFirst || c >= kFirst + kCount) c = '?';
    return glyphs_[std::size_t(c - kFirst)];
}

namespace {
// A UTF-8 sequence counts as one character: its lead byte draws as '?', the rest nothing.
bool continuation(unsigned char c) { return (c & 0xC0) == 0x80; }
}  // namespace

float Font::width(std::string_view line, float size) const {
    float pen = 0;
    for (unsigned char c : line)
        if (!continuation(c)) pen += glyph(c).advance;
    return pen * size / pixel_height_;
}

// Empty text gives one empty line, and a trailing newline adds an empty last one.
std::vector<std::string> Font::wrap(std::string_view text, float size, float max_width) const {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t newline = text.find('\n', start);
        const std::string_view paragraph =
            text.substr(start, newline == std::string_view::npos ? std::string_view::npos : newline - start);
        std::string line;
        std::size_t i = 0;
        while (i < paragraph.size()) {
            const std::size_t space = paragraph.find(' ', i);
            const std::string_view word = paragraph.substr(i, space == std::string_view::npos ? paragraph.size() - i : space - i);
            const std::string candidate = line.empty() ? std::string(word) : line + " " + std::string(word);
            // A word is never pushed out of an empty line, so one that is too long stands alone
            // and the loop still advances.
            if (!line.empty() && width(candidate, size) > max_width) {
                lines.push_back(std::move(line));
                line = std::string(word);
            } else {
                line = candidate;
            }
            if (space == std::string_view::npos) break;
            i = space + 1;
        }
        lines.push_back(std::move(line));
        if (newline == std::string_view::npos) break;
        start = newline + 1;
    }
    return lines;
}

std::vector<GlyphQuad> Font::quads(std::string_view line, float size) const {
    std::vector<GlyphQuad> out;
    const float k = size / pixel_height_;
    const float texel = 1.0f / float(atlas_size_);
    float pen = 0;
    for (unsigned char c : line) {
        if (continuation(c)) continue;
        const Glyph& g = glyph(c);
        if (g.x1 > g.x0 && g.y1 > g.y0) {
            // Offsets run downwards from the baseline and the result upwards: yoff -30 with height
            // 40 spans -10 to 30. The lower corner therefore takes the atlas's bottom row, y1, as
            // its v.
            const Vec2 min(pen + g.xoff, -(g.yoff + (g.y1 - g.y0)));
            const Vec2 max(pen + g.xoff + (g.x1 - g.x0), -g.yoff);
            out.push_back({min * k, max * k, Vec2(g.x0, g.y1) * texel, Vec2(g.x1, g.y0) * texel});
        }
        pen += g.advance;
    }
    return out;
}

}  // namespace vd::render
