/*
 * Walks a font file in the order a glyph bake would read it and reports the first inconsistency as
 * text. run() finds the tables, derives the glyph count, loca format and pixel scale, checks loca
 * as a whole, picks a character map, then takes each character through glyph_index() to glyph().
 * That order is needed: location() relies on loca_ and long_format_, glyph() on the ordered
 * offsets and scale_. A failure at any depth is thrown as Damage, which truetype_damage turns into
 * its result.
 */
#include "platform/render/truetype_check.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>

namespace vd::render {

namespace {

// The walk; the first damage found ends it.
class TrueTypeCheck {
public:
    // Thrown so that a failed read deep in composite recursion abandons the whole walk without
    // every caller passing an error up. It is public because truetype_damage, outside the class,
    // catches it.
    struct Damage {
        std::string what;
    };

    TrueTypeCheck(const std::vector<unsigned char>& data, float pixel_height, int atlas_size)
        : d_(data), pixel_height_(pixel_height), atlas_size_(atlas_size) {}

    // Throws Damage.
    void run(int first, int count) {
        const std::uint32_t version = u32(0);
        if (version != 0x00010000 && version != tag("true"))
            fail("not a TrueType font (a collection or CFF outlines are not read)");
        const std::uint16_t tables = u16(4);
        // The directory is a 12-byte header and 16 bytes a table, so ten tables need 172 bytes.
        // table() relies on this check when it steps through the records.
        need(12 + 16ull * tables, "table directory");
        // The least sizes cover the fixed offsets read below, such as hhea's last field at 34 + 2
        // = 36. A least size of 0 marks a table whose needed length depends on counts, checked
        // once those are known.
        head_ = table("head", 54);
        hhea_ = table("hhea", 36);
        maxp_ = table("maxp", 6);
        hmtx_ = table("hmtx", 0);
        loca_ = table("loca", 0);
        glyf_ = table("glyf", 0);
        cmap_ = table("cmap", 4);

        glyphs_ = u16(maxp_.at + 4);
        if (glyphs_ == 0) fail("maxp: no glyphs");
        long_format_ = i16(head_.at + 50);
        if (long_format_ != 0 && long_format_ != 1) fail("head: unknown glyph index format");
        // Descent is normally negative: 1900 and -500 give a height of 2400 units, which at 24
        // pixels makes the scale 0.01. The difference is a divisor, so zero has to be refused
        // first.
        const int ascent = i16(hhea_.at + 4), descent = i16(hhea_.at + 6);
        if (ascent - descent <= 0) fail("hhea: ascent not above descent");
        scale_ = pixel_height_ / float(ascent - descent);
        long_metrics_ = u16(hhea_.at + 34);
        if (long_metrics_ == 0) fail("hhea: no horizontal metrics");
        // The first long_metrics_ glyphs take 4 bytes each and the rest 2: 100 glyphs with 90 long
        // entries need 360 + 20 = 380 bytes. The max keeps the second term from going negative
        // when there are more long entries than glyphs.
        const std::uint64_t metrics = 4ull * long_metrics_ + 2ull * std::max(0, int(glyphs_) - int(long_metrics_));
        if (metrics > hmtx_.size) fail("hmtx: shorter than its metrics");

        // Every glyph's place in glyf, in order and inside it.
        const std::uint64_t entries = std::uint64_t(glyphs_) + 1;
        if (entries * (long_format_ ? 4 : 2) > loca_.size) fail("loca: shorter than its glyphs");
        // Offsets that never decrease and stay inside glyf let glyph() subtract a start from an
        // end in unsigned arithmetic without wrapping.
        std::uint64_t previous = 0;
        for (std::uint64_t i = 0; i < entries; ++i) {
            const std::uint64_t at = location(std::uint32_t(i));
            if (at < previous || at > glyf_.size) fail("loca: a glyph outside glyf");
            previous = at;
        }

        index_map_ = index_map();
        for (int c = first; c < first + count; ++c) {
            // Its metrics are read whatever the index: one past the glyphs reads past hmtx.
            const std::uint32_t index = glyph_index(c);
            if (index >= glyphs_) fail("cmap: a glyph past the font's glyphs");
            // The returned box matters only to a composite parent; here the call is made for the
            // failures it can throw.
            glyph(index, 0);
        }
    }

private:
    // An absolute file offset and a length. Both come from 32-bit fields but are held in 64 bits,
    // so their sum cannot wrap past a bounds check.
    struct Table {
        std::uint64_t at = 0, size = 0;
    };
    struct Box {
        double x0, y0, x1, y1;
    };

    [[noreturn]] static void fail(const std::string& what) { throw Damage{what}; }
    // `end` is exclusive, so a read finishing exactly at the file's size passes.
    void need(std::uint64_t end, const char* what) const {
        if (end > d_.size()) fail(std::string(what) + " past the end of the file");
    }
    std::uint8_t u8(std::uint64_t at) const {
        need(at + 1, "a read");
        return d_[at];
    }
    // Font files are big-endian. The bound here is the file alone; a caller that must stay inside
    // a table uses u16_in or makes its own check.
    std::uint16_t u16(std::uint64_t at) const {
        need(at + 2, "a read");
        return std::uint16_t(d_[at] << 8 | d_[at + 1]);
    }
    std::int16_t i16(std::uint64_t at) const { return std::int16_t(u16(at)); }
    std::uint32_t u32(std::uint64_t at) const {
        need(at + 4, "a read");
        return std::uint32_t(d_[at]) << 24 | std::uint32_t(d_[at + 1]) << 16 | std::uint32_t(d_[at + 2]) << 8 | d_[at + 3];
    }
    static std::uint32_t tag(const char* t) {
        return std::uint32_t(std::uint8_t(t[0])) << 24 | std::uint32_t(std::uint8_t(t[1])) << 16 |
               std::uint32_t(std::uint8_t(t[2])) << 8 | std::uint8_t(t[3]);
    }

    // The first directory entry of that name, as stb_truetype finds it.
    Table table(const char* name, std::uint64_t least) const {
        const std::uint16_t tables = u16(4);
        for (std::uint64_t i = 0; i < tables; ++i) {
            const std::uint64_t record = 12 + 16 * i;
            if (u32(record) != tag(name)) continue;
            const Table t{u32(record + 8), u32(record + 12)};
            if (t.at + t.size > d_.size()) fail(std::string(name) + ": past the end of the file");
            if (t.size < least) fail(std::string(name) + ": too short");
            return t;
        }
        fail(std::string("no ") + name + " table");
    }
    // A read inside a table.
    std::uint16_t u16_in(const Table& t, std::uint64_t at, const char* name) const {
        if (at < t.at || at + 2 > t.at + t.size) fail(std::string(name) + ": a read outside the table");
        return u16(at);
    }

    // The short format stores half the byte offset, so a stored 50 means byte 100. The result is
    // relative to the start of glyf, not of the file.
    std::uint64_t location(std::uint32_t glyph) const {
        return long_format_ ? u32(loca_.at + 4ull * glyph) : 2ull * u16(loca_.at + 2ull * glyph);
    }

    // The subtable stb_truetype picks: the last one that is Unicode (Microsoft's or the
    // Unicode platform's).
    Table index_map() const {
        const std::uint16_t count = u16_in(cmap_, cmap_.at + 2, "cmap");
        if (4 + 8ull * count > cmap_.size) fail("cmap: more encodings than it holds");
        std::optional<std::uint64_t> chosen;
        for (std::uint64_t i = 0; i < count; ++i) {
            const std::uint64_t record = cmap_.at + 4 + 8 * i;
            const std::uint16_t platform = u16(record), encoding = u16(record + 2);
            if (platform == 0 || (platform == 3 && (encoding == 1 || encoding == 10))) chosen = cmap_.at + u32(record + 4);
        }
        if (!chosen) fail("cmap: no Unicode encoding");
        if (*chosen + 4 > cmap_.at + cmap_.size) fail("cmap: a subtable outside the table");
        const std::uint16_t format = u16(*chosen);
        if (format != 0 && format != 4 && format != 6 && format != 12 && format != 13)
            fail("cmap: an unsupported subtable format");
        // The extent runs to the end of cmap rather than to the subtable's own stated length, so
        // that is the limit glyph_index() checks against.
        return {*chosen, cmap_.at + cmap_.size - *chosen};
    }

    // stbtt_FindGlyphIndex, each read checked.
    std::uint32_t glyph_index(int c) const {
        const Table& m = index_map_;
        const std::uint64_t at = m.at;
        switch (u16(at)) {
            case 0: {
                // The stated length includes a 6-byte header, so 262 covers characters 0 to 255. A
                // length below 6 makes the signed difference negative, and a character from 0 up
                // then maps to glyph 0.
                const std::uint16_t bytes = u16_in(m, at + 2, "cmap");
                if (c < bytes - 6) {
                    if (at + 6 + std::uint64_t(c) + 1 > m.at + m.size) fail("cmap: a read outside the table");
                    return d_[at + 6 + std::uint64_t(c)];
                }
                return 0;
            }
            case 6: {
                // One dense run of glyph numbers: with start 32 and count 95, character 65 is read
                // at offset 10 + 2 · 33 = 76.
                const std::uint16_t start = u16_in(m, at + 6, "cmap"), count = u16_in(m, at + 8, "cmap");
                if (c >= start && c < start + count) return u16_in(m, at + 10 + 2ull * (c - start), "cmap");
                return 0;
            }
            case 4: {
                // A binary search of the segments' end codes, steered by the file's own search
                // fields. With ends 40, 50, 60, 70, 65535, range 4, shift 1 and selector 2,
                // character 55 passes 50, steps back to index 0, stays below 60 at index 2, passes
                // 50 at index 1, and the final step forward lands on index 2, whose end is 60.
                const std::uint64_t segments = u16_in(m, at + 6, "cmap") >> 1;
                std::uint64_t range = u16_in(m, at + 8, "cmap") >> 1;
                std::uint16_t selector = u16_in(m, at + 10, "cmap");
                const std::uint64_t shift = u16_in(m, at + 12, "cmap") >> 1;
                const std::uint64_t ends = at + 14;
                std::uint64_t search = ends;
                if (c >= u16_in(m, search + shift * 2, "cmap")) search += shift * 2;
                search -= 2;
                for (; selector; --selector) {
                    range >>= 1;
                    if (c > u16_in(m, search + range * 2, "cmap")) search += range * 2;
                }
                search += 2;
                const std::uint64_t item = std::uint16_t((search - ends) >> 1);
                // Four parallel arrays follow the header, with a 2-byte gap after the first: ends,
                // starts, deltas, offsets. For five segments they begin at 14, 26, 36 and 46.
                const std::uint16_t start = u16_in(m, at + 14 + segments * 2 + 2 + 2 * item, "cmap");
                const std::uint16_t last = u16_in(m, ends + 2 * item, "cmap");
                if (c < start || c > last) return 0;
                const std::uint16_t offset = u16_in(m, at + 14 + segments * 6 + 2 + 2 * item, "cmap");
                // Without an offset the glyph is the character plus a signed delta, modulo 65536:
                // character 65 with delta -36 gives 29.
                if (offset == 0)
                    return std::uint16_t(c + std::int16_t(u16_in(m, at + 14 + segments * 4 + 2 + 2 * item, "cmap")));
                // The offset counts from the place of the offset word itself, which is why that
                // word's address is added back in.
                return u16_in(m, offset + 2ull * (c - start) + at + 14 + segments * 6 + 2 + 2 * item, "cmap");
            }
            default: {  // 12, 13: a binary search of groups (first, last, glyph)
                if (at + 16 > m.at + m.size) fail("cmap: a read outside the table");
                const std::uint32_t groups = u32(at + 12);
                std::int64_t low = 0, high = std::int32_t(groups);  // as stb_truetype reads it
                // The range is half open. A group count with its top bit set makes `high`
                // negative, so the loop is skipped and the result is glyph 0. An overlong count
                // fails only if the search reaches a group beyond the table.
                while (low < high) {
                    const std::int64_t mid = low + ((high - low) >> 1);
                    const std::uint64_t group = at + 16 + std::uint64_t(mid) * 12;
                    if (group + 12 > m.at + m.size) fail("cmap: more groups than it holds");
                    const std::uint32_t start = u32(group), last = u32(group + 4);
                    if (std::uint32_t(c) < start) {
                        high = mid;
                    } else if (std::uint32_t(c) > last) {
                        low = mid + 1;
                    } else {
                        const std::uint32_t glyph = u32(group + 8);
                        // In format 12 glyphs run on with the characters: a group from 65 with
                        // glyph 36 sends 67 to 38. In format 13 the whole group shares one glyph.
                        return u16(at) == 12 ? glyph + (std::uint32_t(c) - start) : glyph;
                    }
                }
                return 0;
            }
        }
    }

    // stbtt__GetGlyphShapeTT and the glyph's bitmap box; returns the box of its points.
    std::optional<Box> glyph(std::uint32_t index, int depth) {
        // run() has already refused such an index at depth 0, so this concerns a composite's
        // component number, which comes straight from the file.
        if (index >= glyphs_) return std::nullopt;  // drawn empty
        // Composites recurse with no limit of their own: one that contains itself never ends.
        if (depth > 8) fail("glyf: composite glyphs nested too deep");
        const std::uint64_t g1 = location(index), g2 = location(index + 1);
        // Equal offsets mean a glyph with no outline, such as a space.
        if (g1 == g2) return std::nullopt;
        const std::uint64_t at = glyf_.at + g1, end = glyf_.at + g2;
        if (end - at < 10) fail("glyf: a glyph shorter than its header");
        const int contours = i16(at);
        const Box header{double(i16(at + 2)), double(i16(at + 4)), double(i16(at + 6)), double(i16(at + 8))};
        if (header.x0 > header.x1 || header.y0 > header.y1) fail("glyf: a glyph box upside down");
        // Its bitmap must fit the atlas with the border stb_truetype keeps.
        if ((header.x1 - header.x0) * scale_ + 3 >= atlas_size_ || (header.y1 - header.y0) * scale_ + 3 >= atlas_size_)
            fail("glyf: a glyph larger than the atlas");
        auto within = [&](std::uint64_t p) {
            if (p > end) fail("glyf: a glyph's data past its end");
        };
        Box points{0, 0, 0, 0};
        if (contours > 0) {
            std::uint64_t p = at + 10;
            within(p + 2ull * contours + 2);
            // The last contour's end is the index of the last point, so 11 means 12 points. Adding
            // in 32 bits keeps 65535 from wrapping to zero.
            const std::uint32_t n = 1u + u16(p + 2ull * contours - 2);
            p += 2ull * contours;
            // The jump may land past the glyph's end; the flag loop catches that, since there is
            // at least one point and its first flag is checked.
            p += 2 + u16(p);  // the instructions
            std::vector<std::uint8_t> flags(n);
            std::uint8_t flag = 0, repeat = 0;
            for (std::uint32_t i = 0; i < n; ++i) {
                if (repeat == 0) {
                    within(p + 1);
                    flag = u8(p++);
                    // A repeat count of 3 makes one stored flag serve four points. Repeats left
                    // over after the last point are dropped.
                    if (flag & 8) {
                        within(p + 1);
                        repeat = u8(p++);
                    }
                } else {
                    --repeat;
                }
                flags[i] = flag;
            }
            // x then y: a byte with its sign in the flags, a same-as-before, or a signed short.
            for (int axis = 0; axis < 2; ++axis) {
                const std::uint8_t short_bit = axis ? 4 : 2, same_bit = axis ? 32 : 16;
                long v = 0, lo = 0, hi = 0;
                for (std::uint32_t i = 0; i < n; ++i) {
                    if (flags[i] & short_bit) {
                        within(p + 1);
                        v += (flags[i] & same_bit) ? u8(p) : -long(u8(p));
                        p += 1;
                    } else if (!(flags[i] & same_bit)) {
                        within(p + 2);
                        v += i16(p);
                        p += 2;
                    }
                    // The first point seeds both ends; otherwise a glyph lying from 50 to 400
                    // would seem to reach 0.
                    lo = i ? std::min(lo, v) : v;
                    hi = i ? std::max(hi, v) : v;
                }
                (axis ? points.y0 : points.x0) = double(lo);
                (axis ? points.y1 : points.x1) = double(hi);
            }
        } else if (contours < 0) {
            std::uint64_t p = at + 10;
            bool first = true;
            // Each pass moves `p` on by at least 6 bytes and checks it against the glyph's end, so
            // a chain of continuation flags cannot loop forever.
            for (bool more = true; more;) {
                within(p + 4);
                const std::uint16_t flags = u16(p), component = u16(p + 2);
                p += 4;
                // Arguments as point numbers to match are not read by stb_truetype (it asserts).
                if (!(flags & 2)) fail("glyf: a composite placed by matching points");
                // Two matrix columns, then the offset: x becomes m[0]·x + m[2]·y + m[4]. It starts
                // as the identity, which stands when no scale flag is set.
                double m[6] = {1, 0, 0, 1, 0, 0};
                if (flags & 1) {
                    within(p + 4);
                    m[4] = i16(p), m[5] = i16(p + 2);
                    p += 4;
                } else {
                    within(p + 2);
                    m[4] = std::int8_t(u8(p)), m[5] = std::int8_t(u8(p + 1));
                    p += 2;
                }
                // A signed fixed-point number with 14 fraction bits: 24576 reads as 1.5.
                auto f2dot14 = [&](std::uint64_t q) { return i16(q) / 16384.0; };
                if (flags & 8) {
                    within(p + 2);
                    m[0] = m[3] = f2dot14(p);
                    p += 2;
                } else if (flags & 64) {
                    within(p + 4);
                    m[0] = f2dot14(p), m[3] = f2dot14(p + 2);
                    p += 4;
                } else if (flags & 128) {
                    within(p + 8);
                    m[0] = f2dot14(p), m[1] = f2dot14(p + 2), m[2] = f2dot14(p + 4), m[3] = f2dot14(p + 6);
                    p += 8;
                }
                // An empty component adds no points, but its record has been consumed already, so
                // the next one is read from the right place.
                if (auto part = glyph(component, depth + 1)) {
                    // Its points as stb_truetype places them: m · (matrix · point + offset).
                    const double sx = std::sqrt(m[0] * m[0] + m[1] * m[1]), sy = std::sqrt(m[2] * m[2] + m[3] * m[3]);
                    // The mapping is affine, so the four mapped corners of the part's box bound
                    // all its points, even when it is rotated or mirrored.
                    for (double x : {part->x0, part->x1})
                        for (double y : {part->y0, part->y1}) {
                            const double px = sx * (m[0] * x + m[2] * y + m[4]), py = sy * (m[1] * x + m[3] * y + m[5]);
                            points = first ? Box{px, py, px, py}
                                           : Box{std::min(points.x0, px), std::min(points.y0, py),
                                                 std::max(points.x1, px), std::max(points.y1, py)};
                            first = false;
                        }
                }
                more = flags & 32;
            }
            if (first) return std::nullopt;
        } else {
            return std::nullopt;
        }
        // Points outside the box would be drawn outside the glyph's bitmap; a unit of slack for
        // a composite's rounding.
        const double slack = contours < 0 ? 1 : 0;
        if (points.x0 < header.x0 - slack || points.y0 < header.y0 - slack || points.x1 > header.x1 + slack ||
            points.y1 > header.y1 + slack)
            fail("glyf: a glyph's points outside its box");
        // The extent of the points, not the header's box, goes back, so a parent composite
        // transforms what its component really covers.
        return points;
    }

    // Held by reference, so the font's bytes must outlive the checker; truetype_damage uses it
    // only as a temporary within one call.
    const std::vector<unsigned char>& d_;
    float pixel_height_;
    int atlas_size_;
    Table head_, hhea_, maxp_, hmtx_, loca_, glyf_, cmap_, index_map_;
    std::uint16_t glyphs_ = 0, long_metrics_ = 0;
    int long_format_ = 0;
    float scale_ = 1;
};

}  // namespace

std::string truetype_damage(const std::vector<unsigned char>& font, int first, int count, float pixel_height,
                            int atlas_size) {
    // Only Damage becomes a message; another exception, such as a failed allocation, passes
    // through to the caller.
    try {
        TrueTypeCheck(font, pixel_height, atlas_size).run(first, count);
    } catch (const TrueTypeCheck::Damage& damage) {
        return damage.what;
    }
    return {};
}

}  // namespace vd::render
