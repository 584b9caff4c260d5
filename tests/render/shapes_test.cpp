// The shapes' geometry and the font's layout, without GL.
#include <gtest/gtest.h>

#include "platform/render/font.h"
#include "platform/render/models.h"
#include "platform/render/shapes.h"

namespace vd::test {
namespace {

TEST(Shapes, FitTheUnitBoxAndFaceOutwards) {
    const std::pair<const char*, render::Geometry> shapes[] = {
        {"box", render::make_box()},
        {"sphere", render::make_sphere()},
        {"capsule", render::make_capsule(1.8f)},
        {"quad", render::make_quad()},
    };
    for (const auto& [name, g] : shapes) {
        SCOPED_TRACE(name);
        ASSERT_GT(g.triangles(), 0u);
        Vec3 lo(1e9f), hi(-1e9f);
        for (const auto& v : g.vertices) {
            lo = glm::min(lo, v.position);
            hi = glm::max(hi, v.position);
        }
        EXPECT_NEAR(lo.x, -0.5f, 1e-4f);
        EXPECT_NEAR(hi.y, 0.5f, 1e-4f);
        // Only an upper limit in z, where x and y must reach the face, so a shape without depth
        // passes too.
        EXPECT_LE(hi.z, 0.5f + 1e-4f);
        // Counter-clockwise seen from outside: the plain cross product points inwards here.
        for (std::size_t i = 0; i < g.indices.size(); i += 3) {
            const auto& a = g.vertices[g.indices[i]];
            const auto& b = g.vertices[g.indices[i + 1]];
            const auto& c = g.vertices[g.indices[i + 2]];
            // The summed vertex normals stand for the triangle's outward side, which also works
            // where the corners' normals differ, as on a sphere. The comparison is strict: a
            // triangle with two equal corners has a zero cross product, gives 0 and fails.
            const Vec3 cross = glm::cross(b.position - a.position, c.position - a.position);
            ASSERT_LT(glm::dot(cross, a.normal + b.normal + c.normal), 0) << "triangle " << i / 3;
        }
    }
    // Six faces of two triangles each. An unknown name falls back to the box here, while
    // model_named returns null for one.
    EXPECT_EQ(render::make_box().triangles(), 12u);
    EXPECT_EQ(render::shape_named("a model not made yet"), render::Shape::box);
}

// Squeezed into the unit box, a model is culled by its Mesh's box and drawn at its authored size.
TEST(Models, StayInTheUnitBoxWithTheirTexturesInRange) {
    for (const char* name : {"letter", "axe", "weapon", "compass", "ircamera", "key", "battery", "crate", "cabinet",
                             "dish", "keypad", "aircraft", "aircraft_lights", "beam", "ghost", "glint"}) {
        SCOPED_TRACE(name);
        const render::Model* m = render::model_named(name);
        ASSERT_TRUE(m);
        EXPECT_EQ(m, render::model_named(name)) << "made once";
        const render::Geometry& g = m->geometry;
        ASSERT_GT(g.triangles(), 0u);
        // An index equal to the vertex count is already one past the end, so the comparison is
        // strict.
        for (std::uint16_t i : g.indices) ASSERT_LT(i, g.vertices.size());
        Vec3 lo(1e9f), hi(-1e9f);
        for (const auto& v : g.vertices) {
            lo = glm::min(lo, v.position);
            hi = glm::max(hi, v.position);
            ASSERT_NEAR(glm::length(v.normal), 1, 1e-3f);
            ASSERT_TRUE(v.uv.x >= 0 && v.uv.x <= 1 && v.uv.y >= 0 && v.uv.y <= 1) << v.uv.x << ", " << v.uv.y;
        }
        EXPECT_GE(glm::min(lo.x, glm::min(lo.y, lo.z)), -0.5f - 1e-3f);
        EXPECT_LE(glm::max(hi.x, glm::max(hi.y, hi.z)), 0.5f + 1e-3f);
        // Not lost in its box either: it reaches most of the way along its longest side.
        const Vec3 span = hi - lo;
        EXPECT_GT(glm::max(span.x, glm::max(span.y, span.z)), 0.45f);
    }
    EXPECT_FALSE(render::model_named("box")) << "a plain shape";
    EXPECT_FALSE(render::model_named("a model not made yet"));
}

TEST(Shapes, ACapsuleKeepsItsEndsRoundWhenStretched) {
    // Stretched by (1, 2, 1), the end's points lie 0.5 from their centre at (0, ±0.5, 0).
    const auto g = render::make_capsule(2.0f);
    for (const auto& v : g.vertices) {
        // With y doubled the capsule is 2 high and 1 wide. Its top vertex at y 0.5 lands on 1,
        // which is 0.5 above the centre at 0.5. Points within ±0.5 belong to the straight side and
        // are skipped.
        const Vec3 p = v.position * Vec3(1, 2, 1);
        if (std::abs(p.y) <= 0.5f) continue;
        EXPECT_NEAR(glm::length(p - Vec3(0, p.y > 0 ? 0.5f : -0.5f, 0)), 0.5f, 1e-4f);
    }
}

// Each font test bakes the font anew. When that fails, as on a machine without this DejaVu file,
// the test is skipped rather than failed; a skip in SetUp also keeps the body from running, so the
// bodies dereference the optional unchecked.
class FontTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        font = render::Font::bake("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", error);
        if (!font) GTEST_SKIP() << error;
    }
    std::optional<render::Font> font;
};

TEST_F(FontTest, BakesAndRefusesWhatDoesNotFit) {
    std::string error;
    EXPECT_FALSE(render::Font::bake("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", error, 48, 64));
    EXPECT_NE(error.find("fit"), std::string::npos) << error;
    EXPECT_FALSE(render::Font::bake("/no/such/font.ttf", error));
    // The texture coordinate runs from 0 to 1, so times the atlas size it is a texel. Dropping the
    // fraction gives its column and row, and row times size plus column gives its byte.
    const auto solid = font->solid_uv() * float(font->atlas_size());
    EXPECT_EQ(font->atlas()[std::size_t(solid.y) * font->atlas_size() + std::size_t(solid.x)], 255);
}

TEST_F(FontTest, WrapsAtSpacesWithinTheWidth) {
    const std::string text = "Find the battery and the key, put them in the satellite dish, and call for help.";
    const auto lines = font->wrap(text, 34, 400);
    ASSERT_GT(lines.size(), 2u);
    // Joining the lines with single spaces must give the text back, so a break swallows its one
    // space and loses nothing else.
    std::string joined;
    for (const auto& line : lines) {
        EXPECT_LE(font->width(line, 34), 400) << line;
        joined += (joined.empty() ? "" : " ") + line;
    }
    EXPECT_EQ(joined, text);
    EXPECT_EQ(font->wrap("one\ntwo", 34, 1000).size(), 2u);
    // A word wider than the limit stays whole on a line of its own instead of being cut or
    // dropped.
    EXPECT_EQ(font->wrap("unbreakable", 34, 10), std::vector<std::string>{"unbreakable"});
}

TEST_F(FontTest, QuadsScaleWithSizeAndSitOnTheBaseline) {
    const auto small = font->quads("Hg", 20);
    const auto big = font->quads("Hg", 40);
    ASSERT_EQ(small.size(), 2u);
    // Heights count upwards from the baseline, so a negative min.y lies below it. Doubling the
    // size doubles the top of the H, give or take half a pixel.
    EXPECT_NEAR(big[0].max.y, small[0].max.y * 2, 0.5f);
    EXPECT_NEAR(small[0].min.y, 0, 1.0f) << "H stands on the baseline";
    EXPECT_LT(small[1].min.y, -1) << "g hangs below it";
    EXPECT_GT(small[1].min.x, small[0].max.x - 1) << "left to right";
    EXPECT_EQ(font->quads("é", 20).size(), 1u) << "one '?' for a two-byte character";
}

}  // namespace
}  // namespace vd::test
