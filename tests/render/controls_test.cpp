// Input without a window: the canvas in the window, pointers, keys and gamepad sticks as the
// game's input, the view settings, the frame pacer and window sizes from the command line.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "app/game.h"
#include "platform/app/frame.h"
#include "platform/app/process.h"
#include "platform/input/input.h"
#include "platform/render/components.h"
#include "platform/render/letterbox.h"
#include "platform/scene/world.h"
#include "platform/ui/controls.h"
#include "platform/ui/layout.h"
#include "platform/ui/touch.h"
#include "platform/window/controls.h"
#include "platform/window/pace.h"
#include "platform/window/settings.h"
#include "platform/window/window.h"
#include "player/new_behaviour_script.h"

namespace vd::test {
namespace {

// Drives window controls, letterbox, pacer and view settings by direct calls and checks what the
// game then reads: the stick, yaw and pitch, button clicks, field of view. Plain tests cover the
// pure arithmetic; the fixture loads the real scene and shares one controls object whose view is
// 1280 × 720. Pointer positions start as canvas points, y up, and are turned into window pixels, y
// down, before they go in. The stick can be read straight after a call, while looks and taps wait
// for a frame or a delivery of input before they show.
void expect_near(Vec2 a, Vec2 b, float tolerance = 0.01f) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
}

TEST(Letterbox, TheCanvasFitsWholeCentredAndUpsideUp) {
    // Both sizes are 16:9, so there are no bars and one canvas unit is 2/3 of a pixel. Window y
    // runs down and canvas y up, which is why the window's bottom-left (0, 720) is the canvas
    // origin.
    const render::Letterbox same({1920, 1080}, {1280, 720});
    expect_near(same.to_canvas({0, 720}), {0, 0});
    expect_near(same.to_canvas({1280, 0}), {1920, 1080});
    expect_near(same.to_canvas({640, 360}), {960, 540});

    // Square window: bars above and below.
    const render::Letterbox tall({1920, 1080}, {1000, 1000});
    // The width decides the scale: 1000 / 1920 makes the canvas 562.5 pixels high, leaving (1000 −
    // 562.5) / 2 = 218.75 for each bar.
    expect_near(tall.to_canvas({0, 1000 - 218.75f}), {0, 0});
    expect_near(tall.to_canvas({1000, 218.75f}), {1920, 1080});
    // Wide window: bars at the sides.
    const render::Letterbox wide({1920, 1080}, {2000, 720});
    // Here the height decides: 720 / 1080 makes the canvas 1280 pixels wide, so it spans x from
    // 360 to 1640.
    expect_near(wide.to_canvas({360, 720}), {0, 0});
    expect_near(wide.to_canvas({1640, 0}), {1920, 1080});

    // The two mappings must undo each other, bars included, since the tests below aim with one and
    // the controls read with the other.
    for (Vec2 p : {Vec2(3, 5), Vec2(1900, 17), Vec2(960, 1079)}) expect_near(tall.to_canvas(tall.to_window(p)), p);
}

TEST(WindowSize, ParsesWidthByHeight) {
    EXPECT_EQ(window::parse_size("1280x720"), (render::Size{1280, 720}));
    EXPECT_EQ(window::parse_size("800X600"), (render::Size{800, 600}));
    // The whole string has to match: a missing side, a zero or negative one, trailing letters, an
    // inner space and an oversized width all give no size at all.
    for (const char* bad : {"", "1280", "x720", "1280x", "0x720", "-5x5", "1280x720p", "99999x10", "12 80x720"})
        EXPECT_FALSE(window::parse_size(bad)) << bad;
}

TEST(Pacer, SleepsTheRestOfEachSixtiethAndRecoversFromOddClocks) {
    constexpr double kPeriod = 1.0 / 60.0;
    window::Pacer pacer;
    EXPECT_EQ(pacer.wait(100.0), 0) << "the first frame starts the schedule";
    // The next frame is due at 100 + 1/60, so the 5 ms already spent come off the wait.
    EXPECT_NEAR(pacer.wait(100.005), kPeriod - 0.005, 1e-9);
    // A frame that ran late by a little: the next starts at once, the schedule holds.
    const double late = 100.0 + 2 * kPeriod + 0.004;
    EXPECT_EQ(pacer.wait(late), 0);
    // Due times stay on the grid begun at 100.0: this call is 5 ms past the second tick, so the
    // wait ends on the third. Counting afresh from the late frame would give a period less 1 ms
    // instead.
    EXPECT_NEAR(pacer.wait(late + 0.001), kPeriod - 0.005, 1e-9);

    // A long stall: no burst of frames afterwards, the schedule starts afresh.
    EXPECT_EQ(pacer.wait(200.0), 0);
    EXPECT_NEAR(pacer.wait(200.002), kPeriod - 0.002, 1e-9);
    // A clock gone backwards: never a wait longer than one frame.
    EXPECT_EQ(pacer.wait(50.0), 0);
    EXPECT_LE(pacer.wait(50.001), kPeriod);
    // The schedule now starts at 50.0, and this call comes 1 ms after its first tick, so the wait
    // runs to the second.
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
        // Must be the same size as in window_point, or the points the tests press would land
        // elsewhere on the canvas.
        controls.set_view({1280, 720});
    }
    // Looked up by name at each call, so it finds the current player even after a test has loaded
    // the scene again.
    static Object player() { return world().find("RigidBodyFPSController"); }
    static input::FirstPersonController& controller() { return *player().get<input::FirstPersonController>(); }
    // Counts the clicks of the game's buttons from now on.
    std::map<std::string, int>& count_clicks() {
        // The path is captured by value and becomes the key in the map; a button that was never
        // clicked reads as 0.
        for (const char* path : {window::kTakeButton, window::kUseButton, window::kPauseButton})
            world().find(path).get<ui::Button>()->add_click([this, path] { ++clicks[path]; });
        return clicks;
    }
    std::map<std::string, int> clicks;
    // Fixed to the fixture's 1280 × 720 view. A test that changes the view has to convert through
    // controls.view() instead.
    static Vec2 window_point(Vec2 canvas) { return render::Letterbox({1920, 1080}, {1280, 720}).to_window(canvas); }
    window::Controls controls;
};

TEST_F(ControlsTest, KeysDriveTheStickAndRunning) {
    controls.key(window::Key::forward, true);
    expect_near(input::stick(), {0, 1});
    controls.key(window::Key::left, true);
    // Two keys at once give a push of length 1, not (−1, 1), so a diagonal is no faster than
    // straight ahead.
    expect_near(input::stick(), {-0.7071f, 0.7071f});
    controls.key(window::Key::forward, false);
    controls.key(window::Key::left, false);
    expect_near(input::stick(), {0, 0});
    controls.key(window::Key::back, true);
    // Lets go of the back key without a key-up event for it.
    controls.release_all();
    expect_near(input::stick(), {0, 0});
}

TEST_F(ControlsTest, ALeftHalfDragIsTheStick) {
    controls.press(7, window_point({300, 300}));
    // The push is measured from where the finger went down, not from a fixed centre: 75 canvas
    // units up give 0.5, so a full push takes 150.
    controls.drag(7, window_point({300, 375}));
    expect_near(input::stick(), {0, 0.5f});  // half of kStickReach, forward
    // 600 units to the right is four times the full reach, and still left of the canvas middle at
    // 960.
    controls.drag(7, window_point({900, 300}));
    {
        SCOPED_TRACE("clamped to a full push");
        expect_near(input::stick(), {1, 0});
    }
    // Held on past the end of the drag, so that its direction can take over at the release.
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
    // The drag is only gathered until a frame lets the controller turn the player.
    run_frame();
    // The remainder brings the difference into −180 to 180, so a turn across 0/360 still compares
    // correctly.
    EXPECT_NEAR(std::remainder(player().euler_angles().y - yaw, 360.0f), 100 * window::kLookPerUnit, 0.05f);
    {
        SCOPED_TRACE("the look half leaves the stick alone");
        expect_near(input::stick(), {0, 0});
    }
    controls.release(3);
}

TEST_F(ControlsTest, APressTapsTheInterfaceWhereItLands) {
    // This local count hides the fixture's map of the same name.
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

TEST_F(ControlsTest, AClickOnAButtonsPixelsTapsItAtEveryAspectAndTheBarsTapNothing) {
    // Aiming at the letter shows Take.
    controller().face(world().find("Letter").position());
    run_frame();
    const Object take = world().find(window::kTakeButton);
    ASSERT_TRUE(take.active_in_scene());
    count_clicks();
    // A canvas position, so it holds for both window sizes; only its pixel changes.
    const Vec2 centre = *ui::center_of(take);
    int expected = 0;
    for (const Vec2 size : {Vec2(1280, 720), Vec2(1024, 768)}) {
        SCOPED_TRACE(testing::Message() << size.x << " x " << size.y);
        controls.set_view(size);
        // Uses the view just set, since window_point knows only the first size.
        const Vec2 pixel = controls.view().to_window(centre);
        controls.press(window::kMousePointer, pixel);
        controls.release(window::kMousePointer);
        // Delivers the queued taps without running a whole frame.
        ui::deliver_input();
        EXPECT_EQ(clicks[window::kTakeButton], ++expected);
    }
    // 1024 × 768 shows the 1920 × 1080 canvas 576 points high: 96-point bars above and below.
    ASSERT_NEAR(controls.view().offset.y, 96, 0.01f);
    // Above Pause (a window point read as canvas without the bar's offset lands on it) and below Take.
    const float pause_x = controls.view().to_window(*ui::center_of(world().find(window::kPauseButton))).x;
    // The canvas covers window y from 96 to 672, so 40 lies in the upper bar and 740 and 767 in
    // the lower. This relies on the loop above having ended on 1024 × 768.
    for (const Vec2 bar : {Vec2(pause_x, 40), Vec2(controls.view().to_window(centre).x, 740), Vec2(30, 767)}) {
        controls.press(window::kMousePointer, bar);
        controls.release(window::kMousePointer);
    }
    ui::deliver_input();
    EXPECT_EQ(clicks[window::kTakeButton], expected);
    EXPECT_EQ(clicks[window::kUseButton] + clicks[window::kPauseButton], 0);
}

TEST_F(ControlsTest, ActionsTapOnlyTheButtonsShown) {
    count_clicks();
    const Object use = world().find(window::kUseButton);
    use.set_active(false);
    world().find(window::kTakeButton).set_active(false);
    // A hidden button refuses the action and the result says so; the delivery below shows that
    // nothing was queued either.
    EXPECT_FALSE(controls.act(window::Action::use));
    EXPECT_FALSE(controls.act(window::Action::take));
    ui::deliver_input();
    EXPECT_EQ(clicks[window::kUseButton] + clicks[window::kTakeButton], 0);

    use.set_active(true);
    EXPECT_TRUE(controls.act(window::Action::use));
    ui::deliver_input();
    EXPECT_EQ(clicks[window::kUseButton], 1);
    EXPECT_EQ(clicks[window::kTakeButton], 0);
}

TEST_F(ControlsTest, TheStickKnobShowsTheKeysPush) {
    const Object knob = world().find("Canvas/Joystick/Stick");
    const Vec2 rest = *ui::center_of(knob);
    const float travel = knob.get<input::Joystick>()->travel;
    controls.key(window::Key::forward, true);
    controls.key(window::Key::right, true);
    run_frame();
    // Two keys push 0.7071 along each axis, and the knob shifts by that share of its travel from
    // its resting place.
    expect_near(*ui::center_of(knob) - rest, Vec2(0.7071f, 0.7071f) * travel, 0.1f);
    controls.release_all();
    run_frame();
    expect_near(*ui::center_of(knob), rest, 0.1f);
}

TEST_F(ControlsTest, ADragOnThePauseSliderMovesItAndNeitherTheStickNorTheViewEvenAfterResume) {
    auto* script = game::NewBehaviourScript::current();
    script->HideAndShowMenu();
    run_frame();
    auto* slider = world().find("Canvas/PausePanel/Slider").get<ui::Slider>();
    const ui::Box bar = *ui::box_of(slider->object());
    const float y = bar.center().y;
    // Taken before any drag, as the view to be found again after Resume.
    const float yaw = player().euler_angles().y, pitch = controller().pitch();
    struct Case {
        const char* what;
        std::int64_t pointer;
        float from, to;  // canvas x
        float value;
    } cases[] = {
        {"a finger from the bar's part on the stick's half", 4, bar.min.x + 40, bar.min.x + bar.size().x * 0.75f, 0.75f},
        {"the mouse from its part on the look half, past its end", window::kMousePointer, bar.max.x - 40, 1900, 1},
    };
    // The order matters: the second case leaves the slider at 1, the value behind the sensitivity
    // checked at the end.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        controls.press(k.pointer, window_point({k.from, y}));
        run_frame();
        // Up and down off the bar as it goes: a held slider follows the pointer's x.
        controls.drag(k.pointer, window_point({(k.from + k.to) / 2, y + 60}));
        controls.drag(k.pointer, window_point({k.to, y - 30}));
        run_frame();
        EXPECT_NEAR(slider->value(), k.value, 0.01f);
        expect_near(input::stick(), {0, 0});
        controls.release(k.pointer);
        // The bar's middle would read about 0.5 if the slider still followed this pointer after
        // its release.
        controls.drag(k.pointer, window_point({bar.center().x, y}));
        run_frame();
        EXPECT_NEAR(slider->value(), k.value, 0.01f) << "let go, it stays";
    }
    // A drag on the look half beside the panel while paused, then Resume.
    controls.press(5, window_point({1700, 300}));
    controls.drag(5, window_point({1900, 200}));
    controls.release(5);
    run_frame();
    controls.press(6, window_point(*ui::center_of(world().find("Canvas/PausePanel/Cancel"))));
    controls.release(6);
    run_frame();
    ASSERT_FALSE(script->pmenu);
    // One more frame after the menu has closed, so a look kept from the pause would show up in the
    // yaw and pitch below.
    run_frame();
    EXPECT_NEAR(std::remainder(player().euler_angles().y - yaw, 360.0f), 0, 1e-3f);
    EXPECT_NEAR(controller().pitch(), pitch, 1e-3f);
    EXPECT_NEAR(controller().sensitivity_x, 1.1f, 1e-3f) << "the new sensitivity holds";
}

TEST(PadDeadZone, CutsTheRestAndStretchesTheRestBackToFullTilt) {
    expect_near(window::past_dead_zone({0.1f, -0.1f}), {0, 0});
    expect_near(window::past_dead_zone({window::kPadDeadZone, 0}), {0, 0});
    expect_near(window::past_dead_zone({0, 1}), {0, 1});
    // What remains beyond the zone is stretched to the full range: (0.6 − 0.2) / (1 − 0.2) = 0.5,
    // with the sign kept.
    expect_near(window::past_dead_zone({-0.6f, 0}), {-0.5f, 0});  // halfway past 0.2
    // A diagonal keeps its direction, and a corner of the square reads as full tilt.
    const Vec2 corner = window::past_dead_zone({1, 1});
    // The corner's raw length is about 1.41, which is cut to 1 along the same direction.
    EXPECT_NEAR(glm::length(corner), 1, 1e-4f);
    EXPECT_NEAR(corner.x, corner.y, 1e-6f);
}

TEST_F(ControlsTest, PadSticksMoveAndTurnAndTheTriggerUsesOncePerPull) {
    // The length is about 0.11, inside the dead zone, so a stick that rests slightly off centre
    // does not move the player.
    controls.pad_move({0.05f, 0.1f});
    expect_near(input::stick(), {0, 0});
    controls.pad_move({0, 1});
    expect_near(input::stick(), {0, 1});
    controls.key(window::Key::back, true);
    {
        SCOPED_TRACE("a tilted pad wins over the keys");
        expect_near(input::stick(), {0, 1});
    }
    controls.pad_move({0, 0});
    expect_near(input::stick(), {0, -1});
    controls.key(window::Key::back, false);

    const float yaw = player().euler_angles().y;
    // Set once and held: each step adds a frame's worth of turning, and the frame after it applies
    // that turn.
    controls.pad_look({1, 0});
    for (int i = 0; i < 10; ++i) {
        controls.step(kFrameSeconds);
        run_frame();
    }
    EXPECT_NEAR(std::remainder(player().euler_angles().y - yaw, 360.0f), window::kPadLookRate * 10 * kFrameSeconds,
                0.05f);
    controls.release_all();
    controls.step(kFrameSeconds);
    run_frame();
    EXPECT_NEAR(std::remainder(player().euler_angles().y - yaw, 360.0f), window::kPadLookRate * 10 * kFrameSeconds,
                0.05f)
        << "the look stick let go with the focus";

    count_clicks();
    world().find(window::kUseButton).set_active(true);
    // Pulling and letting go have separate thresholds. 0.6 is the first pull; 0.9, the dip to 0.4
    // and 0.7 all belong to it; 0.1 lets go, so 0.55 counts as the second. If 0.4 had counted as
    // letting go, there would be three clicks.
    for (float v : {0.2f, 0.6f, 0.9f, 0.4f, 0.7f, 0.1f, 0.55f}) controls.pad_trigger(v);
    ui::deliver_input();
    EXPECT_EQ(clicks[window::kUseButton], 2) << "pulled at 0.6 and again at 0.55 after resting at 0.1";
}

TEST_F(ControlsTest, InvertedLookPitchesTheOtherWay) {
    input::FirstPersonController& c = controller();
    const float level = c.pitch();
    c.look({0, 10});
    EXPECT_NEAR(c.pitch(), level - 10, 1e-3f) << "up looks up: a smaller pitch";
    c.invert_y = true;
    c.look({0, 10});
    // Two inverted looks take the pitch from level − 10 to level + 10; a single one would only
    // bring it back to level.
    c.look({0, 10});
    EXPECT_NEAR(c.pitch(), level + 10, 1e-3f);
    {
        SCOPED_TRACE("the sideways look is not inverted");
        const float yaw = player().euler_angles().y;
        c.look({5, 0});
        EXPECT_NEAR(std::remainder(player().euler_angles().y - yaw, 360.0f), 5, 1e-3f);
    }
}

TEST_F(ControlsTest, ViewSettingsLayOverTheScenesCamerasAndController) {
    auto* camera = world().find("RigidBodyFPSController/MainCamera").get<render::Camera>();
    // With nothing set, the scene's own field of view and look direction stay.
    window::apply({});
    EXPECT_EQ(camera->fov, 65) << "the scene's own";
    EXPECT_FALSE(controller().invert_y);
    window::apply({.invert_look = true, .fov = 90});
    EXPECT_EQ(camera->fov, 90);
    EXPECT_TRUE(controller().invert_y);
    // Too wide a value is clamped to the limit, not refused.
    window::apply({.fov = 500});
    EXPECT_EQ(camera->fov, window::kMaxFov);

    // A scene loaded later gets them too.
    ASSERT_TRUE(world().load_now("SampleScene"));
    world().run_starts();
    window::apply({.invert_look = true, .fov = 50});
    // The camera is found again by path, because the pointer taken above belongs to the scene
    // before the load.
    EXPECT_EQ(world().find("RigidBodyFPSController/MainCamera").get<render::Camera>()->fov, 50);
    EXPECT_TRUE(controller().invert_y);
}

}  // namespace
}  // namespace vd::test
