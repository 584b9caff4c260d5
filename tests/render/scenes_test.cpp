// The game's scenes drawn offscreen, checked for what a player must see rather than exact pixels:
// the menu's and the game-over screen's red titles, the letter lit at the start of the maze, the
// ghost seen during the death frames, the fade to black, the infrared camera's green, and the
// field of view.
#include <cmath>
#include <filesystem>

#include "objectives/fondu_script.h"
#include "platform/app/console.h"
#include "platform/render/models.h"
#include "platform/scene/resources.h"
#include "platform/input/input.h"
#include "platform/ui/graphics.h"
#include "platform/ui/layout.h"
#include "tests/render/render_fixture.h"

namespace vd::test {
namespace {

Area whole(const render::Picture& p) { return {0, 0, p.width, p.height}; }

struct Means {
    double r = 0, g = 0, b = 0;
    double brightness() const { return (r + g + b) / 3; }
};
Means means(const render::Picture& p) {
    Means m;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            const auto* px = p.pixel(x, y);
            m.r += px[0];
            m.g += px[1];
            m.b += px[2];
        }
    const double n = double(p.width) * p.height;
    return {m.r / n, m.g / n, m.b / n};
}

// The letter's paper, #e8e0c8, as the maze's light leaves it: bright, warm, barely saturated.
// Warmer than the grey of the on-screen stick over the lit floor.
bool paper(Rgb c) { return c.r > 120 && c.g > 110 && c.b > 85 && c.r - c.b > 25 && c.r - c.b < 90; }

class ScenesTest : public RenderTest {
protected:
    static void open(const char* scene, int frames = 2) {
        ASSERT_TRUE(world().load_now(scene));
        world().run_starts();
        for (int i = 0; i < frames; ++i) run_frame();
    }
    static Object find(std::string_view path) { return world().find(path); }
    static Object player() { return find("RigidBodyFPSController"); }
};

TEST_F(ScenesTest, TheMenuAndTheGameOverScreenShowTheirRedTitles) {
    for (const char* scene : {"main", "gameover"}) {
        SCOPED_TRACE(scene);
        open(scene);
        const Object title = find("Canvas/Title");
        ASSERT_TRUE(title);
        const auto p = shot(std::string("title-") + scene);
        Area in = area_of(title, p);
        // Over the game-over screen's top-left blood stain only its title is red.
        if (const Object blood = find("Canvas/Blood1")) in.x0 = std::max(in.x0, area_of(blood, p).x1);
        const int lit = count(p, in, reddish);
        EXPECT_GT(lit, 150) << "the title's letters";
        title.set_active(false);
        const auto without = shot(std::string("title-hidden-") + scene);
        EXPECT_LT(count(without, in, reddish), lit / 10) << "the red there is the title's";
    }
}

TEST_F(ScenesTest, TheLetterLiesLitInFrontOfThePlayerAtTheStart) {
    open("SampleScene");
    const Object letter = find("Letter");
    player().get<input::FirstPersonController>()->face(letter.position());
    run_frame();
    const auto p = shot("letter");
    // Facing it: it sits in the middle of the view, about 9° of the 65° across, ~25 pixels.
    const Area middle{p.width / 2 - 30, p.height / 2 - 30, p.width / 2 + 30, p.height / 2 + 30};
    const int lit = count(p, middle, paper);
    EXPECT_GT(lit, 60);
    EXPECT_GT(lit, count(p, whole(p), paper) / 2) << "the paper-coloured pixels are the letter's";

    letter.set_active(false);
    EXPECT_LT(count(shot("letter-gone"), middle, paper), lit / 10);
}

TEST_F(ScenesTest, TheGhostFillsTheMiddleOfTheViewDuringTheDeathFrames) {
    open("SampleScene");
    // Within the 2 units of the catch: the death frames stand it at y -1.9 before the player,
    // who looks level along +x, and bring it closer frame by frame.
    const Vec3 body = player().position();
    console().execute("place Ghost_01 " + std::to_string(body.x) + " 0.25 " + std::to_string(body.z + 1.2f));
    for (int i = 0; i < 60; ++i) run_frame();  // 1.2 units off
    ASSERT_FALSE(find("Canvas")) << "caught: the interface is gone";
    const auto seen = shot("death-frame");
    find("Ghost_01/Figure").set_active(false);
    const auto empty = shot("death-frame-empty");

    // The middle of the view, a fifth across and a third high: its face at the eye.
    const Area middle{seen.width * 2 / 5, seen.height / 3, seen.width * 3 / 5, seen.height * 2 / 3};
    double difference = 0;
    for (int y = middle.y0; y < middle.y1; ++y)
        for (int x = middle.x0; x < middle.x1; ++x) {
            const Rgb a = at(seen, x, y), b = at(empty, x, y);
            difference += std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
        }
    difference /= 3.0 * (middle.x1 - middle.x0) * (middle.y1 - middle.y0);
    EXPECT_GT(difference, 15) << "mean difference per channel, of 255";
    const auto pale = [](Rgb c) { return c.r > 130 && c.g > 120 && c.b > 110; };
    const int face = count(seen, middle, pale);
    EXPECT_GT(face, (middle.x1 - middle.x0) * (middle.y1 - middle.y0) / 12) << "its pale face";
    EXPECT_LT(count(empty, middle, pale), face / 10);
}

// A misspelt model would draw as a plain box, a misspelt texture as its plain colour: neither
// fails on its own.
TEST_F(ScenesTest, EveryMeshOfTheGameNamesAShapeOrModelAndATextureThatExist) {
    open("SampleScene");
    for (const char* name : {"Aircraft", "Box", "Bullet", "Letter", "Axe", "Weapon", "Compass", "Camera", "Sat key",
                             "Battery"}) {
        const auto made = resources().template_(name);
        ASSERT_TRUE(made) << name;
        world().instantiate(*made, {0, -50, 0}, Quat(1, 0, 0, 0));
    }
    int models = 0;
    for (const render::Mesh* mesh : render::live_meshes()) {
        const std::string& s = mesh->shape;
        const bool plain = s == "box" || s == "sphere" || s == "capsule" || s == "quad";
        EXPECT_TRUE(plain || render::model_named(s)) << mesh->object().name() << ": " << s;
        models += plain ? 0 : 1;
        if (!mesh->texture.empty()) {
            EXPECT_TRUE(std::filesystem::exists(resources().path("textures", mesh->texture, ".png")))
                << mesh->object().name() << ": " << mesh->texture;
        }
    }
    EXPECT_GE(models, 16) << "the items twice, the satellite's four, the ghost, the aircraft's three";
}

// How much of an area is edges: pixels whose luminance differs by more than 6 of 255 from the
// pixel two to the right or two below. A plainly coloured wall in the lantern's soft light has
// next to none; bricks, their joints and their relief have many.
double edge_share(const render::Picture& p, Area a) {
    const auto luma = [&](int x, int y) {
        const auto* px = p.pixel(x, y);
        return 0.3 * px[0] + 0.59 * px[1] + 0.11 * px[2];
    };
    int edges = 0, n = 0;
    for (int y = a.y0; y < a.y1 - 2; ++y)
        for (int x = a.x0; x < a.x1 - 2; ++x, ++n) {
            const double c = luma(x, y);
            edges += std::abs(luma(x + 2, y) - c) > 6 || std::abs(luma(x, y + 2) - c) > 6;
        }
    return double(edges) / std::max(n, 1);
}

TEST_F(ScenesTest, TheMazesWallsAreBrickAndTheirBricksOneSizeWhicheverWayAWallRuns) {
    open("SampleScene");
    // The first two walls built: the Top and the Left of cell (0, 0), one along x, one along z,
    // meeting at the maze's corner (-7.5, -7.5). Three units in front of each, level, at eye height.
    const Object maze1 = find("Maze1");
    ASSERT_GE(maze1.child_count(), 2u);
    struct View {
        const char* name;
        Vec3 stand, look;
    } views[] = {
        {"wall-along-x", {-2.5f, 0.9f, -4.25f}, {-2.5f, 1.5f, -7.5f}},
        {"wall-along-z", {-4.25f, 0.9f, -2.5f}, {-7.5f, 1.5f, -2.5f}},
    };
    double share[2] = {};
    for (int i = 0; i < 2; ++i) {
        player().set_position(views[i].stand);
        player().get<input::FirstPersonController>()->face(views[i].look);
        run_frame();
        const auto p = shot(views[i].name);
        // The middle of the view: wall only, above the floor and below its top.
        share[i] = edge_share(p, {p.width / 4, p.height / 4, p.width * 3 / 4, p.height * 3 / 4});
        EXPECT_GT(share[i], 0.15) << views[i].name << ": a flat wall";
    }
    // World-space bricks: the same joints a pixel on either wall, seen the same way.
    EXPECT_NEAR(share[0] / share[1], 1.0, 0.35);
}

TEST_F(ScenesTest, TheFadeDarkensTheWholeFrame) {
    open("SampleScene");
    const double before = means(shot("fade-before")).brightness();
    EXPECT_GT(before, 8) << "the start view is dark, but not black";
    find("Canvas/Fondu").get<game::FonduScript>()->fondu = true;
    // At a hundredth of opacity a frame, fully black after 100 frames; at 110 it holds still.
    for (int i = 0; i < 105; ++i) run_frame();
    EXPECT_LT(means(shot("fade-black")).brightness(), 1.0);
}

TEST_F(ScenesTest, TheInfraredCameraTintsTheViewGreen) {
    open("SampleScene");
    const Means plain = means(shot("ir-off"));
    EXPECT_LT(plain.g, 1.3 * plain.r) << "green already";
    find("Canvas/IRCam").get<ui::RawImage>()->set_enabled(true);
    const Means ir = means(shot("ir-on"));
    EXPECT_GT(ir.g, 1.5 * ir.r);
    EXPECT_GT(ir.g, 1.5 * ir.b);
    EXPECT_GT(ir.g, plain.g + 10);
}

TEST_F(ScenesTest, ANarrowerFieldOfViewShowsTheSameThingLarger) {
    auto* lens = camera().get<render::Camera>();
    box("Red", {0, 0, 6}, {1, 0, 0, 1});
    const auto red_rows = [](const render::Picture& p) {
        int rows = 0;
        for (int y = 0; y < p.height; ++y) rows += count(p, {0, y, p.width, y + 1}, reddish) > 0;
        return rows;
    };
    lens->fov = 60;
    const int wide = red_rows(shot("fov-60"));
    ASSERT_GT(wide, 10);
    lens->fov = 30;
    // The picture's height spans 2·tan(fov/2) at unit distance.
    const double expected = std::tan(glm::radians(30.0)) / std::tan(glm::radians(15.0));
    EXPECT_NEAR(double(red_rows(shot("fov-30"))) / wide, expected, 0.1);
}

TEST_F(ScenesTest, AScaledSceneStillFillsTheFrameUnderAFullSizeInterface) {
    camera();
    box("Red", {0, 0, 6}, {1, 0, 0, 1});
    Object canvas = world().create("Canvas");
    canvas.add<ui::Canvas>();
    Object bar = world().create("Bar", canvas);
    auto* rect = bar.add<ui::Rect>();
    rect->position = {-600, -300};
    rect->size = {6, 400};  // one pixel wide at 320 × 180
    bar.add<ui::Image>()->color = {0, 1, 0, 1};
    const auto rows = [](const render::Picture& p, auto pred) {
        int n = 0;
        for (int y = 0; y < p.height; ++y) n += count(p, {0, y, p.width, y + 1}, pred) > 0;
        return n;
    };
    const auto green = [](Rgb c) { return c.g > 200 && c.r < 60; };
    const auto full = shot("scale-1");
    renderer().set_scene_scale(0.5f);
    const auto half = shot("scale-half");
    renderer().set_scene_scale(0.1f);
    EXPECT_EQ(renderer().scene_scale(), 0.25f);
    renderer().set_scene_scale(1);

    ASSERT_EQ(half.width, full.width);
    ASSERT_EQ(half.height, full.height);
    EXPECT_TRUE(reddish(at(half, half.width / 2, half.height / 2))) << "the box stretched back over the centre";
    EXPECT_NEAR(rows(half, reddish), rows(full, reddish), 2);
    // The interface is drawn after the stretch: its one-pixel bar stays one sharp pixel wide.
    EXPECT_EQ(count(half, whole(half), green), count(full, whole(full), green));
    EXPECT_GT(count(full, whole(full), green), 50);
}

}  // namespace
}  // namespace vd::test
