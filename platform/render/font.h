#pragma once
// A TrueType font baked into one atlas of the printable ASCII glyphs, and lines of text laid out
// with it. Any other character draws as '?'.
//
//   Font::bake(path)          48 px glyphs into a 512 × 512 coverage atlas; nothing (and the
//                             reason) when the file is unreadable or damaged, or the glyphs do
//                             not fit
//   Font::builtin()           a blocky font compiled into the program, for when no file can be
//                             baked: the interface's words still show
//   wrap(text, size, width)   the text broken into lines no wider than width where it can be
//                             (at spaces; a word longer than the line stands alone)
//   quads(line, size)         one rectangle per glyph, the pen starting on the baseline at
//                             (0, 0), y up; in the units of size (canvas units for the interface)
//   solid_uv()                a fully covered spot of the atlas: plain rectangles drawn from it
//                             join the text in one draw call
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/math/vec.h"

namespace vd::render {

struct GlyphQuad {
    Vec2 min, max;        // position
    Vec2 uv_min, uv_max;  // in the atlas, v = 0 at its top row
};

class Font {
public:
    static constexpr char kFirst = 32;  // space
    static constexpr int kCount = 95;   // up to '~'

    static std::optional<Font> bake(const std::string& path, std::string& error, float pixel_height = 48,
                                    int atlas_size = 512);
    static Font builtin();

    int atlas_size() const { return atlas_size_; }
    // Coverage 0–255, atlas_size² bytes, top row first; empty once taken.
    const std::vector<std::uint8_t>& atlas() const { return atlas_; }
    // The coverage handed over for a texture, none kept: laying out text needs the glyphs only.
    std::vector<std::uint8_t> take_atlas() { return std::move(atlas_); }
    Vec2 solid_uv() const { return Vec2(float(atlas_size_) - 1) / float(atlas_size_); }

    float line_height(float size) const { return size * line_; }
    float ascent(float size) const { return size * ascent_; }
    float width(std::string_view line, float size) const;
    std::vector<std::string> wrap(std::string_view text, float size, float width) const;
    std::vector<GlyphQuad> quads(std::string_view line, float size) const;

private:
    struct Glyph {
        float x0, y0, x1, y1;  // atlas pixels
        float xoff, yoff;      // from the pen, pixels, y down
        float advance;
    };
    const Glyph& glyph(unsigned char c) const;

    int atlas_size_ = 0;
    float pixel_height_ = 0;
    float line_ = 1.2f;    // line height over size
    float ascent_ = 0.8f;  // over size
    std::vector<std::uint8_t> atlas_;
    std::array<Glyph, kCount> glyphs_{};
};

}  // namespace vd::render
