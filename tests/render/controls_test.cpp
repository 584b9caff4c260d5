// Input without a window: the canvas in the window, pointers and keys as the game's input, the
// frame pacer and window sizes from the command line.
#include <gtest/gtest.h>

#include "app/game.h"
#include "platform/app/frame.h"
#include "platform/app/process.h"
#include "platform/input/input.h"
#include "platform/render/letterbox.h"
#include "platform/scene/world.h"
#include "platform/ui/controls.h"
#include "platform/window/controls.h"
#include "platform/window/pace.h"
#include "platform/window/window.h"

namespace vd::test {
namespace {

void expect_near(Vec2 a, Vec2 b, float tolerance = 0.01f) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
}

TEST(Letterbox, TheCanvasFitsWholeCentredAndUpsideUp) {
    const render::Letterbox same({1920, 1080}, {1280, 720});
    expect_near(same.to_canvas({0, 720}), {0, 0});
    expect_near(same.to_canvas({1280, 0}), {1920, 1080});
    expect_near(same.to_canvas({640, 360}), {960, 540});

    // Square window: bars above and below.
    const render::Letterbox tall({1920, 1080}, {1000, 1000});
    expect_near(tall.to_canvas({0, 1000 - 218.75f}), {0, 0});
    expect_near(tall.to_canvas({1000, 218.75f}), {1920, 1080});
    // Wide window: bars at the sides.
    const render::Letterbox wide({1920, 1080}, {2000, 720});
    expect_near(wide.to_canvas({360, 720}), {0, 0});
    expect_near(wide.to_canvas({1640, 0}), {1920, 1080});

    for (Vec2 p : {Vec2(3, 5), Vec2(1900, 17), Vec2(960, 1079)}) expect_near(tall.to_canvas(tall.to_window(p)), p);
}

TEST(WindowSize, ParsesWidthByHeight) {
    EXPECT_EQ(window::parse_size("1280x720"), (render::Size{1280, 720}));
    EXPECT_EQ(window::parse_size("800X600"), (render::Size{800, 600}));
    for (const char* bad : {"", "1280", "x720", "1280x", "0x720", "-5x5", "1280x720p", "99999x10", "12 80x720"})
        EXPECT_FALSE(window::parse_size(bad)) << bad;
}

TEST(Pacer, SleepsTheRestOfEachSixtiethAndRecoversFromOddClocks) {
    constexpr double kPeriod = 1.0 / 60.0;
    window::Pacer pacer;
    EXPECT_EQ(pacer.wait(100.0), 0) << "the first frame starts the schedule";
    EXPECT_NEAR(pacer.wait(100.005), kPeriod - 0.005, 1e-9);
    // A frame that ran late by a little: the next starts at once, the schedule holds.
    const double late = 100.0 + 2 * kPeriod + 0.004;
    EXPECT_EQ(pacer.wait(late), 0);
    EXPECT_NEAR(pacer.wait(late + 0.001), kPeriod - 0.005, 1e-9);

    // A long stall: no burst of frames afterwards, the schedule starts afresh.
    EXPECT_EQ(pacer.wait(200.0), 0);
    EXPECT_NEAR(pacer.wait(200.002), kPeriod - 0.002, 1e-9);
    // A clock gone backwards: never a wait longer than one frame.
    EXPECT_EQ(pacer.wait(50.0), 0);
    EXPECT_LE(pacer.wait(50.001), kPeriod);
    EXPECT_NEAR(pacer.wait(50.001 + kPeriod), kPeriod - 0.001, 1e-9);
}

class ControlsTest : public ::testing::Test {
protected:
    void SetUp() override {
        game::install();
        ProcessOptions options;
        options.seed = 1;
        start_process(options);
        ASSERT_TRUE(world().load_now("SampleScene"));
        world().run_starts();
        controls.set_view({1280, 720});
    }
    static Object player() { return world().find("RigidBodyFPSController"); }
    static Vec2 window_point(Vec2 canvas) { return render::Letterbox({1920, 1080}, {1280, 720}).to_window(canvas); }
    window::Controls controls;
};

TEST_F(ControlsTest, KeysDriveTheStickAndRunning) {
    controls.key(window::Key::forward, true);
    expect_near(input::stick(), {0, 1});
    controls.key(window::Key::left, true);
    expect_near(input::stick(), {-0.7071f, 0.7071f});
    controls.key(window::Key::forward, false);
    controls.key(window::Key::left, false);
    expect_near(input::stick(), {0, 0});
    controls.key(window::Key::back, true);
    controls.release_all();
    expect_near(input::stick(), {0, 0});
}

TEST_F(ControlsTest, ALeftHalfDragIsTheStick) {
    controls.press(7, window_point({300, 300}));
    controls.drag(7, window_point({300, 375}));
    expect_near(input::stick(), {0, 0.5f});  // half of kStickReach, forward
    controls.drag(7, window_point({900, 300}));
    {
        SCOPED_TRACE("clamped to a full push");
        expect_near(input::stick(), {1, 0});
    }
    controls.key(window::Key::back, true);
    {
        SCOPED_TRACE("the drag wins over the keys");
        expect_near(input::stick(), {1, 0});
    }
    controls.release(7);
    {
        SCOPED_TRACE("the keys' direction once the drag ends");
        expect_near(input::stick(), {0, -1});
    }
}

TEST_F(ControlsTest, ARightHalfDragTurnsTheView) {
    const float yaw = player().euler_angles().y;
    controls.press(3, window_point({1400, 500}));
    controls.drag(3, window_point({1500, 500}));
    run_frame();
    EXPECT_NEAR(std::remainder(player().euler_angles().y - yaw, 360.0f), 100 * window::kLookPerUnit, 0.05f);
    {
        SCOPED_TRACE("the look half leaves the stick alone");
        expect_near(input::stick(), {0, 0});
    }
    controls.release(3);
}

TEST_F(ControlsTest, APressTapsTheInterfaceWhereItLands) {
    int clicks = 0;
    // "Use": anchored bottom-right, centred 200 in from the right and 150 up.
    world().find("Canvas/Use").get<ui::Button>()->add_click([&] { ++clicks; });
    controls.press(window::kMousePointer, window_point({1920 - 200, 150}));
    controls.release(window::kMousePointer);
    run_frame();
    EXPECT_EQ(clicks, 1);
    controls.press(window::kMousePointer, window_point({1920 - 200, 600}));
    run_frame();
    EXPECT_EQ(clicks, 1) << "a press elsewhere";
}

}  // namespace
}  // namespace vd::test
