// The GL renderer offscreen: where things land on screen, static batches that follow changes,
// the game's start view and its cost, the interface, screenshots, the window's events.
#include <SDL.h>

#include <fstream>
#include <set>

#include "platform/app/console.h"
#include "platform/core/log.h"
#include "platform/input/input.h"
#include "platform/ui/controls.h"
#include "platform/ui/graphics.h"
#include "platform/ui/layout.h"
#include "tests/render/render_fixture.h"
#include "tests/temp_path.h"

namespace vd::test {
namespace {

// Where any pixel of the colour lies: the box around them, or nothing.
struct Spot {
    // The bounds are inclusive and start inside out, so the first match sets all four. With no
    // match they mean nothing, and a check such as `max_y` below the middle would pass, so tests
    // check `count` first.
    int count = 0;
    int min_x = 1 << 30, min_y = 1 << 30, max_x = -1, max_y = -1;
};
// Separate patches of the colour merge into one box: matches at (10, 5) and (200, 90) give x 10 to
// 200 and y 5 to 90.
template <class Pred>
Spot find(const render::Picture& p, Pred pred) {
    Spot s;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            const auto* px = p.pixel(x, y);
            if (!pred(Rgb{px[0], px[1], px[2]})) continue;
            ++s.count;
            s.min_x = std::min(s.min_x, x);
            s.max_x = std::max(s.max_x, x);
            s.min_y = std::min(s.min_y, y);
            s.max_y = std::max(s.max_y, y);
        }
    return s;
}
// Compares the channels' proportions, so shading that darkens a colour evenly keeps its hue. With
// green at 100 the others must be below 33; grey and white fail at any brightness.
bool greenish(Rgb c) { return c.g > 80 && c.r < c.g / 3 && c.b < c.g / 3; }
bool bluish(Rgb c) { return c.b > 80 && c.r < c.b / 3 && c.g < c.b / 3; }

TEST_F(RenderTest, ABoxInFrontOfTheCameraFillsTheCentre) {
    camera();
    // A unit box centred 3 ahead on the camera's axis, so its near face lies 2.5 away and covers
    // the middle pixel.
    box("Red", {0, 0, 3}, {1, 0, 0, 1});
    const auto p = shot("red-box");
    ASSERT_EQ(p.width, kSize.width);
    ASSERT_EQ(p.height, kSize.height);
    const Rgb c = at(p, p.width / 2, p.height / 2);
    EXPECT_TRUE(reddish(c)) << c.r << " " << c.g << " " << c.b;
    // Nothing behind the camera shows, and the corners are the dark background.
    EXPECT_LT(at(p, 0, 0).r, 30);
}

TEST_F(RenderTest, TheBrightnessLightensOrDarkensTheScene) {
    camera();
    // A dark grey leaves room both ways: 0.25 doubled is 0.5, short of clipping at 1, and halved
    // is 0.125. White could not show the lightening.
    box("Grey", {0, 0, 3}, {0.25f, 0.25f, 0.25f, 1});
    const Rgb as_made = at(shot("brightness-1"), kSize.width / 2, kSize.height / 2);
    render::set_brightness(2);
    const Rgb brighter = at(shot("brightness-2"), kSize.width / 2, kSize.height / 2);
    render::set_brightness(0.5f);
    const Rgb darker = at(shot("brightness-0.5"), kSize.width / 2, kSize.height / 2);
    // Put back before the checks: the brightness is set through a free function and not on the
    // camera or the box.
    render::set_brightness(1);
    // The margin of 20 levels out of 255 keeps a mere rounding difference from passing as a
    // change.
    EXPECT_GT(brighter.r, as_made.r + 20) << as_made.r << " → " << brighter.r;
    EXPECT_LT(darker.r + 20, as_made.r) << as_made.r << " → " << darker.r;
}

TEST_F(RenderTest, TheWorldsAxesLandWhereTheViewerExpects) {
    // x right, y up, z forward: a box up shows in the top rows of the file, one right on the right.
    camera();
    // Half a unit wide, this box spans y 0.95 to 1.45, wholly above the view's axis. The next
    // spans x 1.55 to 2.05, wholly to the right, but y -0.25 to 0.25, so it must cross the middle
    // row.
    box("Up", {0, 1.2f, 4}, {0, 1, 0, 1}, Vec3(0.5f));
    box("Right", {1.8f, 0, 4}, {0, 0, 1, 1}, Vec3(0.5f));
    box("Behind", {0, 0, -3}, {1, 0, 0, 1});
    const auto p = shot("axes");
    const Spot up = find(p, greenish), right = find(p, bluish), behind = find(p, reddish);
    ASSERT_GT(up.count, 0);
    ASSERT_GT(right.count, 0);
    // `max_y` is the lowest row of the green, so the whole box is in the upper half, not just its
    // top.
    EXPECT_LT(up.max_y, p.height / 2);
    EXPECT_GT(up.min_x, p.width / 3);
    EXPECT_LT(up.max_x, p.width * 2 / 3);
    EXPECT_GT(right.min_x, p.width / 2);
    EXPECT_LT(right.min_y, p.height / 2);
    EXPECT_GT(right.max_y, p.height / 2);
    EXPECT_EQ(behind.count, 0);
}

TEST_F(RenderTest, EveryShapeShowsItsFrontFaces) {
    // With back faces culled, a shape wound the wrong way would show nothing from outside.
    camera();
    const char* shapes[] = {"box", "sphere", "capsule", "quad"};
    for (const char* name : shapes) {
        Object o = box(name, {0, 0, 3}, {1, 0, 0, 1});
        // The helper has already added the mesh, so the shape is changed before anything is drawn.
        o.get<render::Mesh>()->shape = name;
        const auto p = shot(std::string("shape-") + name);
        EXPECT_TRUE(reddish(at(p, p.width / 2, p.height / 2))) << name;
        // Destruction waits for the flush. Without it the previous shape would still stand in the
        // same place and could hide one that draws nothing.
        world().destroy(o);
        world().flush_destroys();
    }
}

TEST_F(RenderTest, AMissingTextureDrawsThePlainColour) {
    camera();
    box("Red", {0, 0, 3}, {1, 0, 0, 1}, Vec3(1), "no-such-texture");
    // The capture has to exist before the first draw, since the creation of the box above is not
    // where the report is counted.
    LogCapture log;
    const auto p = shot("missing-texture");
    EXPECT_TRUE(reddish(at(p, p.width / 2, p.height / 2)));
    // A second draw of the same scene: a renderer that reported the texture at each draw would
    // give two lines instead of one.
    shot("missing-texture-again");
    std::size_t said = 0;
    for (const auto& line : log.lines()) said += line.find("no-such-texture") != std::string::npos;
    EXPECT_EQ(said, 1u) << "reported once";
}

TEST_F(RenderTest, StaticBatchesFollowMovesArrivalsAndDepartures) {
    camera();
    Object a = box("A", {0, 0, 3}, {1, 0, 0, 1});
    EXPECT_TRUE(reddish(at(shot("batch-1"), kSize.width / 2, kSize.height / 2)));
    // Shows that batches are in use at all; otherwise the checks below would pass without testing
    // whether they are rebuilt.
    EXPECT_GE(renderer().stats().batches, 1);

    // Changes the object in place between two draws, with no call that tells the renderer to
    // rebuild.
    a.set_position({0, 0, -3});  // behind the camera now
    EXPECT_FALSE(reddish(at(shot("batch-2"), kSize.width / 2, kSize.height / 2))) << "a stale batch";

    // Takes the spot that A has left, so green in the middle can only come from the new box.
    box("B", {0, 0, 3}, {0, 1, 0, 1});  // arrives after the batches were built
    EXPECT_TRUE(greenish(at(shot("batch-3"), kSize.width / 2, kSize.height / 2)));

    world().find("B").set_active(false);
    EXPECT_FALSE(greenish(at(shot("batch-4"), kSize.width / 2, kSize.height / 2))) << "a hidden mesh drawn";
}

TEST_F(RenderTest, TheGameStartViewIsAFewCheapDraws) {
    ASSERT_TRUE(world().load_now("SampleScene"));
    world().run_starts();
    run_frame();
    run_frame();
    const auto p = shot("start-view");
    std::set<int> colours;
    // Every third pixel both ways is enough to count colours: 107 × 60, or 6420 samples at 320 ×
    // 180.
    for (int y = 0; y < p.height; y += 3)
        for (int x = 0; x < p.width; x += 3) {
            const Rgb c = at(p, x, y);
            // Packs the three channels into one number as the set's key: {1, 2, 3} becomes 65536 +
            // 512 + 3 = 66051.
            colours.insert(c.r << 16 | c.g << 8 | c.b);
        }
    EXPECT_GT(colours.size(), 20u) << "one flat colour";

    // Read after the screenshot, whose draw these figures describe. The limits are a budget, not
    // exact counts, so the scene can change a little without breaking the test.
    const render::Stats s = renderer().stats();
    EXPECT_LT(s.draw_calls, 100);
    EXPECT_LT(s.triangles, 50'000);
    // The maze's walls are batched, and most of them culled.
    EXPECT_GT(s.batches, 50);
    // Whole-number division: with 200 batches, at most 49 may be drawn.
    EXPECT_LT(s.batches_drawn, s.batches / 4);
    EXPECT_LT(s.dynamic_meshes, 30);
}

TEST_F(RenderTest, TextShowsInItsRectInItsColour) {
    camera();
    Object canvas = world().create("Canvas");
    canvas.add<ui::Canvas>();
    Object label = world().create("Label", canvas);
    auto* rect = label.add<ui::Rect>();
    // Both anchors are the canvas's top-left corner, so the position is an offset from there,
    // negative y going down, and the size is the full size.
    rect->anchor_min = rect->anchor_max = {0, 1};
    rect->position = {400, -200};  // centre (400, 880): top-left quarter
    rect->size = {600, 200};
    auto* text = label.add<ui::Text>();
    text->text = "HELLO";
    text->size = 120;
    text->color = {0, 1, 0, 1};
    const auto p = shot("text");
    const Spot s = find(p, greenish);
    ASSERT_GT(s.count, 50);
    // The rect in pixels: x [100, 700] and y [100, 300] of 1920 × 1080, at 320 × 180 a sixth.
    EXPECT_GE(s.min_x, 100 / 6 - 1);
    // The divisions drop fractions, and one pixel is allowed each way: x may run from 15 to 117
    // and y from 15 to 51.
    EXPECT_LE(s.max_x, 700 / 6 + 1);
    EXPECT_GE(s.min_y, 100 / 6 - 1);
    EXPECT_LE(s.max_y, 300 / 6 + 1);
    EXPECT_GT(s.max_x - s.min_x, 200 / 6) << "five letters wide";

    label.set_active(false);
    // The same search finds nothing once the label is hidden, so the green above was its text.
    EXPECT_EQ(find(shot("text-hidden"), greenish).count, 0);
}

TEST_F(RenderTest, ImagesSlidersAndDropdownsDraw) {
    camera();
    Object canvas = world().create("Canvas");
    canvas.add<ui::Canvas>();
    // The anchors stay at their defaults, so positions are offsets from the canvas's centre (960,
    // 540), y upwards. The slider at 300 is centred on picture row 40, the dropdown at -300 on row
    // 140.
    const auto element = [&](const char* name, Vec2 position, Vec2 size) {
        Object o = world().create(name, canvas);
        auto* r = o.add<ui::Rect>();
        r->position = position;
        r->size = size;
        return o;
    };
    element("Panel", {-600, 0}, {300, 300}).add<ui::Image>()->color = {0, 0, 1, 1};
    Object slider = element("Slider", {0, 300}, {600, 60});
    slider.add<ui::Slider>()->set_value(0.5f);
    slider.add<ui::Image>()->color = {0.4f, 0.4f, 0.45f, 1};  // its bar, listed after it as in the game
    Object dropdown = element("Dropdown", {0, -300}, {600, 120});
    dropdown.add<ui::Dropdown>()->options = {"First", "Second"};

    const auto p = shot("widgets");
    const Spot panel = find(p, bluish);
    ASSERT_GT(panel.count, 0);
    // The panel's centre in pixels: canvas x 360, a sixth of which is 60.
    EXPECT_NEAR((panel.min_x + panel.max_x) / 2, (960 - 600) / 6, 2);
    // The slider's knob sits at its middle; its bar fills only the left half.
    const auto light = [](Rgb c) { return c.r > 150 && c.g > 150 && c.b > 150; };
    // The search covers the whole picture, the dropdown's text included, so only the topmost row
    // is used: it belongs to the slider in the upper half.
    const Spot bar = find(p, light);
    ASSERT_GT(bar.count, 0);
    EXPECT_LT(bar.min_y, p.height / 2);
    const int bar_row = (1080 / 2 - 300) / 6;
    int right_half_lit = 0;
    // Starts 60 units right of the centre to clear the knob: pixels 170 to 209 on row 40.
    for (int x = (960 + 60) / 6; x < (960 + 300) / 6; ++x) right_half_lit += light(at(p, x, bar_row));
    EXPECT_EQ(right_half_lit, 0);
    // The dropdown shows its selected option's text.
    int text_lit = 0;
    // Rows 131 to 147 and columns 110 to 209, inside the dropdown's box, so the light pixels
    // counted belong to its text.
    for (int y = (540 + 250) / 6; y < (540 + 350) / 6; ++y)
        for (int x = (960 - 300) / 6; x < (960 + 300) / 6; ++x) text_lit += light(at(p, x, y));
    EXPECT_GT(text_lit, 10);
}

TEST_F(RenderTest, TheScreenshotCommandAnswersWithTheFile) {
    camera();
    box("Red", {0, 0, 3}, {1, 0, 0, 1});
    render::install_console();
    run_frame();
    const std::string path = vd::tests::temp_path("console-shot.png").string();
    // Removes a picture left by an earlier run, so the one read back below must have been written
    // by this command.
    std::remove(path.c_str());
    auto answer = console().execute("screenshot " + path);
    ASSERT_TRUE(answer);
    EXPECT_EQ((*answer)["screenshot"], path);
    EXPECT_EQ((*answer)["width"], kSize.width);
    EXPECT_EQ((*answer)["height"], kSize.height);
    std::string error;
    const auto p = render::read_picture(path, error);
    ASSERT_TRUE(p) << error;
    EXPECT_TRUE(reddish(at(*p, p->width / 2, p->height / 2)));

    // A folder that does not exist and a missing path both bring an answer with an error in it,
    // not an empty answer.
    EXPECT_TRUE(console().execute("screenshot /no/such/folder/x.png")->contains("error"));
    EXPECT_TRUE(console().execute("screenshot")->contains("error"));
    // Comes last because the command has no renderer to draw with from here on. The next test's
    // SetUp attaches the shared display again.
    render::set_current_renderer(nullptr);
    EXPECT_TRUE(console().execute("screenshot " + path)->contains("error")) << "headless";
}

TEST_F(RenderTest, AFreshRendererDrawsBeforeItsFirstScreenshot) {
    std::string error;
    // Its size differs from the shared display's, so the width of 64 in the answer shows which
    // renderer took the picture.
    auto fresh = open_display({64, 48}, error);
    ASSERT_TRUE(fresh) << error;
    EXPECT_FALSE(fresh->renderer().drawn());
    render::install_console();
    camera();
    box("Red", {0, 0, 3}, {1, 0, 0, 1});
    // No frame or draw comes before this, so the command itself has to draw; `drawn()` turns from
    // false to true through it.
    auto answer = console().execute("screenshot " + vd::tests::temp_path("fresh.png").string());
    ASSERT_TRUE(answer && answer->contains("width")) << answer->dump();
    EXPECT_EQ((*answer)["width"], 64);
    EXPECT_TRUE(fresh->renderer().drawn());
    // The second display closes first and the shared one is attached after it, so the suite is
    // left with the shared display attached.
    fresh.reset();
    display()->attach();
}

TEST_F(RenderTest, WindowEventsBecomeInput) {
    window::Window& w = display()->window();
    int pauses = 0;
    std::vector<bool> focus;
    // Both handlers refer to locals of this test, while the window lives on for the suite; they
    // are cleared at the end.
    w.set_handlers({[&] { ++pauses; }, [&](bool f) { focus.push_back(f); }});
    const auto push_key = [](SDL_Scancode code, bool down) {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.keysym.scancode = code;
        // An assertion in a lambda leaves only the lambda: a failed push is recorded, and the test
        // goes on.
        ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError() << " " << SDL_WasInit(SDL_INIT_EVERYTHING);
    };
    push_key(SDL_SCANCODE_W, true);
    push_key(SDL_SCANCODE_D, true);
    w.pump();
    // Two keys at right angles give a direction of length 1, not (1, 1): each part is 1/√2, about
    // 0.7071.
    EXPECT_NEAR(input::stick().x, 0.7071f, 1e-3f);
    EXPECT_NEAR(input::stick().y, 0.7071f, 1e-3f);
    push_key(SDL_SCANCODE_ESCAPE, true);
    w.pump();
    EXPECT_EQ(pauses, 1);

    // W and D were pressed and get no key-up event, so only the loss of focus can bring the stick
    // back to zero.
    SDL_Event lost{};
    lost.type = SDL_WINDOWEVENT;
    lost.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    SDL_PushEvent(&lost);
    w.pump();
    EXPECT_EQ(focus, std::vector<bool>{false});
    EXPECT_EQ(input::stick(), Vec2(0)) << "keys let go when the focus goes";

    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    // A queued event has no effect until the window is pumped.
    EXPECT_FALSE(quit_requested());
    w.pump();
    EXPECT_TRUE(quit_requested());
    w.set_handlers({});
}

TEST(NoDisplay, OpeningFailsCleanlyAndTheGameFallsBackHeadless) {
    const char* before = std::getenv("SDL_VIDEODRIVER");
    // Copied at once, since the setenv below may invalidate the pointer that getenv returned.
    const std::string saved = before ? before : "";
    setenv("SDL_VIDEODRIVER", "nonexistent", 1);
    window::Window w;
    EXPECT_FALSE(w.open({}));
    EXPECT_FALSE(w.is_open());
    EXPECT_NE(w.error().find("no display"), std::string::npos) << w.error();
    w.pump();  // harmless when closed

    // Starts after the window's own failure above, so the single line counted comes from
    // `run_windowed`.
    LogCapture log;
    EXPECT_FALSE(window::run_windowed({}, {}, {}));
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_NE(log.lines()[0].find("running headless"), std::string::npos) << log.lines()[0];
    // An unset variable and an empty one are different states, so the one that was unset is
    // removed again and not set to an empty string.
    if (before)
        setenv("SDL_VIDEODRIVER", saved.c_str(), 1);
    else
        unsetenv("SDL_VIDEODRIVER");
}

}  // namespace
}  // namespace vd::test
