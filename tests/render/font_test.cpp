// Damaged and missing fonts: refused with what is wrong, never read outside the file.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "platform/core/log.h"
#include "platform/render/font.h"
#include "platform/scene/resources.h"
#include "tests/render/render_fixture.h"

namespace vd::test {
namespace {

// Damages copies of an installed TrueType font and checks that the baker refuses them with a
// fitting message or, where random changes do no harm, bakes them. Small big-endian helpers find a
// table, a character's glyph and that glyph's data in the raw bytes, so a case can break one
// chosen field. The fixture keeps the intact bytes; a test copies them, damages the copy and bakes
// it through a temporary file. Further tests measure the built-in font and draw a menu whose font
// file is damaged.
constexpr const char* kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

using Bytes = std::vector<unsigned char>;

// Big-endian, as TrueType stores its numbers: bytes 0x01 0x02 read as 0x0102. The caller keeps n
// to 4 or less and at + n within d.
std::uint32_t be(const Bytes& d, std::size_t at, int n) {
    std::uint32_t v = 0;
    for (int i = 0; i < n; ++i) v = v << 8 | d[at + std::size_t(i)];
    return v;
}
// Fills from the last byte back, taking the low 8 bits of v each time, so bits above n bytes are
// dropped. The size of d and the font's checksums stay as they were.
void put(Bytes& d, std::size_t at, int n, std::uint32_t v) {
    for (int i = n; i-- > 0; v >>= 8) d[at + std::size_t(i)] = std::uint8_t(v);
}

// A table's directory record (12 + 16 i) and its place in the file.
struct Table {
    // Bytes from the start of the file. Through record a case can overwrite the tag itself
    // (record) or the table's offset (record + 8).
    std::size_t record = 0, at = 0, size = 0;
};
Table table(const Bytes& d, const char* tag) {
    for (std::size_t i = 0; i < be(d, 4, 2); ++i) {
        const std::size_t r = 12 + 16 * i;
        // A 16-byte record holds tag, checksum, offset and length, 4 bytes each, hence r + 8 and r
        // + 12.
        if (std::string(d.begin() + long(r), d.begin() + long(r) + 4) == tag) return {r, be(d, r + 8, 4), be(d, r + 12, 4)};
    }
    // All zeros stand for a missing tag; callers count on the intact font having the tables they
    // ask for.
    return {};
}

// The glyph a character maps to, through the font's format-4 Unicode subtable.
std::uint32_t glyph_of(const Bytes& d, char c) {
    const Table cmap = table(d, "cmap");
    for (std::size_t i = 0; i < be(d, cmap.at + 2, 2); ++i) {
        // After a 4-byte header come 8-byte records; the last 4 bytes of each give the subtable's
        // place relative to cmap, not to the file.
        const std::size_t sub = cmap.at + be(d, cmap.at + 4 + 8 * i + 4, 4);
        if (be(d, sub, 2) != 4) continue;
        // The field holds twice the number of segments.
        const std::size_t segments = be(d, sub + 6, 2) / 2;
        for (std::size_t s = 0; s < segments; ++s) {
            // Four parallel arrays of 2-byte entries, with 2 spare bytes after the first. With 10
            // segments, entry 0 has its end at sub + 14, start at sub + 36, delta at sub + 56 and
            // range at sub + 76.
            const std::size_t end_at = sub + 14 + 2 * s, start_at = end_at + 2 * segments + 2;
            const std::size_t delta_at = start_at + 2 * segments, range_at = delta_at + 2 * segments;
            const std::uint32_t start = be(d, start_at, 2), end = be(d, end_at, 2);
            if (std::uint32_t(c) < start || std::uint32_t(c) > end) continue;
            const std::uint32_t range = be(d, range_at, 2);
            // The sum wraps at 65536, which lets a delta act as a negative number: 65 + 0xFFE3 is
            // 65572, so glyph 36.
            if (range == 0) return (std::uint32_t(c) + be(d, delta_at, 2)) & 0xFFFF;
            // A non-zero range is a distance in bytes from its own place in the file to the glyph
            // number of the segment's first character.
            return be(d, range_at + range + 2 * (std::uint32_t(c) - start), 2);
        }
    }
    // Glyph 0 is the font's missing-character glyph, so it also serves as "not found".
    return 0;
}
// Where that glyph's data starts in the file.
std::size_t glyph_at(const Bytes& d, std::uint32_t glyph) {
    const bool long_loca = be(d, table(d, "head").at + 50, 2) == 1;
    const Table loca = table(d, "loca");
    // Short entries are stored halved: 300 means byte 600 of glyf.
    const std::size_t offset = long_loca ? be(d, loca.at + 4 * glyph, 4) : 2 * be(d, loca.at + 2 * glyph, 2);
    return table(d, "glyf").at + offset;
}

class DamagedFontTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::ifstream in(kDejaVu, std::ios::binary);
        // A skip here keeps the test body from running, so the built-in font's test is skipped too
        // when this file is absent.
        if (!in) GTEST_SKIP() << kDejaVu << " is not installed";
        font.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        // The process id keeps test processes running side by side from overwriting each other's
        // file.
        path = (std::filesystem::temp_directory_path() / ("vardenhal-damaged-" + std::to_string(::getpid()) + ".ttf")).string();
    }
    void TearDown() override { std::filesystem::remove(path); }

    // Bakes the bytes as a font file.
    std::optional<render::Font> bake(const Bytes& bytes, std::string& error) const {
        // The stream is a temporary, closed at the end of this statement, so the bytes are on file
        // before bake reads them. Opening truncates, so nothing of a longer earlier case remains.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));
        return render::Font::bake(path, error);
    }

    Bytes font;
    std::string path;
};

TEST_F(DamagedFontTest, a_truncated_or_misdirected_font_is_refused_with_what_is_wrong) {
    // Places are measured on the intact font; the damage functions use them on fresh copies, which
    // have the same layout.
    const Table glyf = table(font, "glyf"), loca = table(font, "loca"), cmap = table(font, "cmap");
    const Table hhea = table(font, "hhea"), head = table(font, "head"), maxp = table(font, "maxp");
    const std::uint32_t a = glyph_of(font, 'A');
    // With glyph 0 the cases about 'A' would damage some other glyph.
    ASSERT_NE(a, 0u);
    const bool long_loca = be(font, head.at + 50, 2) == 1;
    struct Case {
        const char* what;
        std::function<void(Bytes&)> damage;
        const char* reason;
    } cases[] = {
        {"empty", [](Bytes& d) { d.clear(); }, "a read past the end of the file"},
        {"cut inside the header", [](Bytes& d) { d.resize(3); }, "a read past the end of the file"},
        {"cut inside the table directory", [](Bytes& d) { d.resize(100); }, "table directory past the end of the file"},
        {"cut in half", [](Bytes& d) { d.resize(d.size() / 2); }, "past the end of the file"},
        {"short by one byte of glyf", [&](Bytes& d) { d.resize(glyf.at + glyf.size - 1); },
         ": past the end of the file"},  // the tables after glyf first
        {"not a font", [](Bytes& d) { std::fill(d.begin(), d.begin() + 4, 'x'); }, "not a TrueType font"},
        {"more tables than the directory holds", [](Bytes& d) { put(d, 4, 2, 0xFFFF); },
         "table directory past the end of the file"},
        {"glyf far past the end", [&](Bytes& d) { put(d, glyf.record + 8, 4, 0xFFFFFF00u); },
         "glyf: past the end of the file"},
        {"no hhea", [&](Bytes& d) { put(d, hhea.record, 4, 0x78787878u); }, "no hhea table"},
        {"a glyph's place past glyf",
         [&](Bytes& d) {
             // A glyph's data runs from its own loca entry to the next, so entry a + 1 is where
             // 'A' ends. In the short form 0xFFF0 means byte 131040.
             if (long_loca)
                 put(d, loca.at + 4 * (a + 1), 4, 0x7FFFFFF0u);
             else
                 put(d, loca.at + 2 * (a + 1), 2, 0xFFF0u);
         },
         "loca: a glyph outside glyf"},
        {"the Unicode subtable past cmap", [&](Bytes& d) {
             // Each record is redirected, so it does not matter which subtable the baker picks.
             for (std::size_t i = 0; i < be(d, cmap.at + 2, 2); ++i) put(d, cmap.at + 4 + 8 * i + 4, 4, 0x00FFFFF0u);
         }, "cmap: a subtable outside the table"},
        {"ascent equal to descent", [&](Bytes& d) { put(d, hhea.at + 6, 2, be(d, hhea.at + 4, 2)); },
         "hhea: ascent not above descent"},
        {"no glyphs", [&](Bytes& d) { put(d, maxp.at + 4, 2, 0); }, "maxp: no glyphs"},
        {"no metrics", [&](Bytes& d) { put(d, hhea.at + 34, 2, 0); }, "hhea: no horizontal metrics"},
        {"an unknown glyph index format", [&](Bytes& d) { put(d, head.at + 50, 2, 7); },
         "head: unknown glyph index format"},
        {"'A' upside down", [&](Bytes& d) { put(d, glyph_at(d, a) + 2, 2, 0x7000); },
         "glyf: a glyph box upside down"},
        {"'A' a composite of itself",
         [&](Bytes& d) {
             // Found before the writes below. A glyph starts with its contour count, then x min, y
             // min, x max and y max, 2 bytes each; its own data begins at g + 10.
             const std::size_t g = glyph_at(d, a);
             put(d, g, 2, 0xFFFF);        // -1 contours: a composite
             put(d, g + 10, 2, 0x0002);   // offsets as x, y bytes; no more parts
             put(d, g + 12, 2, a);        // the part is 'A' itself
         },
         "glyf: composite glyphs nested too deep"},
        {"'A' with more points than data",
         [&](Bytes& d) {
             const std::size_t g = glyph_at(d, a);
             // One 2-byte end point per contour: with 2 contours the last is at g + 12.
             put(d, g + 10 + 2 * (be(d, g, 2) - 1), 2, 0xFFF0);  // its last contour ends at point 65520
         },
         "glyf: a glyph's data past its end"},
        {"'A' huge", [&](Bytes& d) {
             const std::size_t g = glyph_at(d, a);
             put(d, g + 2, 2, 0x8001);  // x from -32767
             put(d, g + 6, 2, 0x7FFF);  // to 32767
         }, "glyf: a glyph larger than the atlas"},
    };
    for (const Case& k : cases) {
        // A fresh copy each time, so damages do not add up.
        Bytes damaged = font;
        k.damage(damaged);
        std::string error;
        EXPECT_FALSE(bake(damaged, error)) << k.what;
        // rfind from position 0 matches only at the start, so the message must open with the
        // file's path.
        EXPECT_EQ(error.rfind(path + ": a damaged font (", 0), 0u) << k.what << ": " << error;
        EXPECT_NE(error.find(k.reason), std::string::npos) << k.what << ": " << error;
    }
    std::string error;
    // If the intact font failed too, the refusals above would prove nothing.
    EXPECT_TRUE(bake(font, error)) << "the undamaged font: " << error;
}

// What the table above cannot list: every truncation and bytes changed at random where the font
// is read. Each is baked or refused; none may be read outside the file (the asan preset sees it).
TEST_F(DamagedFontTest, fonts_cut_anywhere_or_changed_at_random_are_baked_or_refused_never_misread) {
    // A fixed seed gives the same damage on every run, so a failure can be repeated.
    std::mt19937 random(11);
    int baked = 0, refused = 0;
    auto attempt = [&](const Bytes& bytes) {
        std::string error;
        if (bake(bytes, error)) {
            ++baked;
        } else {
            ++refused;
            EXPECT_FALSE(error.empty());
        }
    };
    // Cuts from 1/61 to 60/61 of the file, so neither the empty nor the whole font is among them.
    for (int i = 1; i <= 60; ++i) attempt(Bytes(font.begin(), font.begin() + long(font.size() * std::size_t(i) / 61)));
    // Where stb_truetype reads: the directory, the tables it finds there, the first glyphs.
    const std::vector<Table> read = {{0, 0, 12 + 16 * be(font, 4, 2)}, table(font, "head"), table(font, "hhea"),
                                     table(font, "maxp"), table(font, "cmap"),
                                     {0, table(font, "loca").at, 1024}, {0, table(font, "hmtx").at, 1024},
                                     {0, table(font, "glyf").at, 60'000}};
    for (int i = 0; i < 240; ++i) {
        Bytes damaged = font;
        const Table& t = read[std::size_t(i) % read.size()];
        // One to four bytes. As there are 8 ranges, each is tried 30 times with the same count:
        // the directory always gets 1 byte, maxp always 4.
        for (int k = 1 + i % 4; k-- > 0;) damaged[t.at + random() % t.size] = std::uint8_t(random());
        attempt(damaged);
    }
    // The cuts alone give at most 60, so at least one randomly changed font must be refused as
    // well.
    EXPECT_GT(refused, 60);  // every cut font, and many changed ones
    EXPECT_GT(baked, 0);     // a changed byte that stb_truetype does not read does no harm
}

TEST_F(DamagedFontTest, the_built_in_font_bakes_every_printable_character_inside_its_line) {
    const render::Font f = render::Font::builtin();
    for (char c = 32; c < 127; ++c) {
        const std::string one(1, c);
        EXPECT_GT(f.width(one, 36), 0) << c;
        for (const auto& q : f.quads(one, 36)) {
            // y is measured upward from the baseline: with a line height of 42 and an ascent of
            // 34, a letter may reach down to -8.
            EXPECT_GE(q.min.y, -(f.line_height(36) - f.ascent(36))) << c;
            EXPECT_LE(q.max.y, f.ascent(36) + 0.01f) << c;
        }
    }
    EXPECT_EQ(f.quads(" ", 36).size(), 0u);
    EXPECT_EQ(f.quads("Hg", 36).size(), 2u);
    const auto solid = f.solid_uv() * float(f.atlas_size());
    // solid_uv is a fraction of the atlas; scaled to pixels, it must land on a fully covered one,
    // at row times width plus column.
    EXPECT_EQ(f.atlas()[std::size_t(solid.y) * f.atlas_size() + std::size_t(solid.x)], 255);
}

// The menu drawn offscreen with the content folder's font damaged: one log line, and the buttons'
// words in the built-in font where the blank buttons used to be.
TEST_F(DamagedFontTest, the_menus_words_show_in_the_built_in_font_when_the_font_cannot_be_read) {
    setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("vardenhal-font-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::copy(VD_CONTENT_DIR, dir, std::filesystem::copy_options::recursive);
    std::filesystem::create_directories(dir / "fonts");
    const std::string file = (dir / "fonts" / "DejaVuSans.ttf").string();
    const Table glyf = table(font, "glyf");
    struct Case {
        const char* what;
        std::function<void(Bytes&)> damage;  // null: the font as installed
    } cases[] = {
        {"as installed", nullptr},
        {"empty", [](Bytes& d) { d.clear(); }},
        {"cut short", [](Bytes& d) { d.resize(30'000); }},
        {"glyf misplaced", [&](Bytes& d) { put(d, glyf.record + 8, 4, 0xFFFFFF00u); }},
    };
    // Set by the first case and compared against by the later ones, so "as installed" must stay
    // first.
    int lit_as_installed = 0;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Bytes bytes = font;
        if (k.damage) k.damage(bytes);
        std::ofstream(file, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));
        game::start_automated(1);
        set_resources_root(dir.string());
        // Must exist before the display opens, since the font's log line is checked straight after
        // that.
        LogCapture log;
        std::string error;
        auto display = open_display({320, 180}, error);
        if (!display) GTEST_SKIP() << "no GL context can be created on this machine: " << error;
        if (k.damage) {
            // Stops the test here if there is no line, as the checks below read lines()[0].
            ASSERT_EQ(log.lines().size(), 1u);
            EXPECT_EQ(log.lines()[0].rfind("render: " + file + ": a damaged font (", 0), 0u) << log.lines()[0];
            EXPECT_NE(log.lines()[0].find("); the text is drawn in the built-in font"), std::string::npos) << log.lines()[0];
        } else {
            EXPECT_TRUE(log.lines().empty()) << log.lines().front();
        }
        ASSERT_TRUE(world().load_now("main"));
        world().run_starts();
        run_frame();
        display->renderer().draw();
        const std::string shot = (dir / "menu.png").string();
        ASSERT_TRUE(display->renderer().screenshot(shot, error)) << error;
        const auto picture = render::read_picture(shot, error);
        ASSERT_TRUE(picture) << error;
        // The labels' white letters on the buttons' dark grey and red.
        int lit = 0;
        for (const char* button : {"Canvas/Play", "Canvas/About", "Canvas/Exit"})
            lit += count(*picture, area_of(world().find(button), *picture),
                         [](Rgb c) { return c.r > 170 && c.g > 170 && c.b > 170; });
        if (!k.damage) lit_as_installed = lit;
        EXPECT_GT(lit, 40) << "the buttons' words";
        // The built-in letters may cover fewer pixels, so a third is enough: 300 as installed asks
        // for more than 100.
        EXPECT_GT(lit, lit_as_installed / 3);
        // The display goes before the process is stopped; the next case starts both anew and so
        // reads the font file again.
        display.reset();
        stop_process();
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace vd::test
