// The desktop's play controls through the offscreen window's event queue: E, F, the mouse and
// gamepad buttons and sticks as the game's buttons and look, and the mouse captured while playing.
#include <SDL.h>

#include <cmath>
#include <map>
#include <string>

#include "platform/ads/ads.h"
#include "platform/input/input.h"
#include "platform/ui/controls.h"
#include "platform/ui/layout.h"
#include "platform/ui/touch.h"
#include "player/new_behaviour_script.h"
#include "tests/render/render_fixture.h"
#include "tests/render/sdl_events.h"

namespace vd::test {
namespace {

// Press and release go into the queue together, so the next frame handles the whole click. `point`
// is in window coordinates and may be fractional, as canvas points converted to the window often
// are; each coordinate is rounded to the nearest whole one, 10.6 to 11.
void click(Vec2 point) {
    for (auto type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
        SDL_Event e{};
        e.type = type;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = int(std::lround(point.x));
        e.button.y = int(std::lround(point.y));
        push(e);
    }
}

// Fills only the relative movement; the position stays 0, 0 and no button is marked as held. That
// is enough for a captured pointer, whose steps turn the view.
void mouse_motion(int xrel, int yrel) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.xrel = xrel;
    e.motion.yrel = yrel;
    push(e);
}

// A left-button drag with the pointer free: down at the first point, through the others, up at the last.
void mouse_drag(std::initializer_list<Vec2> points) {
    // Null marks the first point, which becomes the press. Later it points into the initializer
    // list, whose elements live until the call ends. The list needs at least one point, since the
    // release reads `last`.
    const Vec2* last = nullptr;
    for (const Vec2& p : points) {
        SDL_Event e{};
        if (!last) {
            e.type = SDL_MOUSEBUTTONDOWN;
            e.button.button = SDL_BUTTON_LEFT;
            e.button.x = int(std::lround(p.x));
            e.button.y = int(std::lround(p.y));
        } else {
            e.type = SDL_MOUSEMOTION;
            e.motion.state = SDL_BUTTON_LMASK;
            e.motion.x = int(std::lround(p.x));
            e.motion.y = int(std::lround(p.y));
            // The step is rounded from the exact difference, not from the two rounded positions,
            // so the two can differ by one: from 0.4 to 0.6 the position goes from 0 to 1 while
            // the step is 0.
            e.motion.xrel = int(std::lround(p.x - last->x));
            e.motion.yrel = int(std::lround(p.y - last->y));
        }
        push(e);
        last = &p;
    }
    // The release repeats the last point. Three points therefore make four events: down at the
    // first, a motion to the second and to the third, and up at the third.
    SDL_Event up{};
    up.type = SDL_MOUSEBUTTONUP;
    up.button.button = SDL_BUTTON_LEFT;
    up.button.x = int(std::lround(last->x));
    up.button.y = int(std::lround(last->y));
    push(up);
}

// Each test starts in a focused SampleScene with its own counters. Tests push SDL events and then
// run a frame, or only pump the window where input state alone matters, and read the effect from
// the counters, the player's angles or a screenshot.
class PlayControlsTest : public RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        // A skip in the base SetUp returns from that function only. Without this check the lines
        // below would go on to use a display that was not opened.
        if (IsSkipped()) return;
        ASSERT_TRUE(world().load_now("SampleScene"));
        world().run_starts();
        // The shared window may have lost its focus in an earlier test.
        SDL_Event gained{};
        gained.type = SDL_WINDOWEVENT;
        gained.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
        push(gained);
        // The first handler is called for a pause, the second for focus changes, which these tests
        // leave out. The pause handler only counts and opens no panel, so a test that needs one
        // activates it itself.
        window().set_handlers({[this] { ++pauses; }, {}});
        run_frame();
        // `path` is captured by value: the loop variable is gone when a click arrives, while the
        // string literal it points to remains.
        for (const char* path : {"Canvas/Take", "Canvas/Use", "Canvas/Pause"})
            world().find(path).get<ui::Button>()->add_click([this, path] { ++clicks[path]; });
    }
    // TearDown also runs after a skipped SetUp, when there is no display. The handlers must go
    // because the window outlives this fixture object, whose `this` the pause handler holds.
    void TearDown() override {
        if (display()) window().set_handlers({});
    }
    static window::Window& window() { return display()->window(); }
    static Object player() { return world().find("RigidBodyFPSController"); }
    static float yaw() { return player().euler_angles().y; }
    // The signed shortest turn in degrees, so crossing 0 does no harm: from 350 to 10 the
    // difference is -340 and the result 20. A turn beyond 180 folds over to the other sign.
    static float turned(float since) { return std::remainder(yaw() - since, 360.0f); }
    // The game sets Use's switch each frame from what is aimed at; a frame's input sees it as set here.
    static void show_use() { world().find("Canvas/Use").set_active(true); }
    // The element must have a box in the current layout, because the optional centre is
    // dereferenced unchecked.
    static Vec2 window_point_of(const char* path) { return window_point(*ui::center_of(world().find(path))); }
    static Vec2 window_point(Vec2 canvas) { return window().controls().view().to_window(canvas); }
    // The frame's pixel at a canvas point (the canvas fills the square-pixelled frame).
    static Rgb pixel_at(const render::Picture& p, Vec2 canvas) {
        const Vec2 w = window_point(canvas);
        return at(p, int(w.x), int(w.y));
    }
    // Each channel is compared by itself, so a shift in one is not averaged away: against a red of
    // 33, 45 still matches and 46 does not.
    static bool near(Rgb a, Rgb b, int tolerance = 12) {
        return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
    }
    // Pixels of a canvas box much brighter than `ground`: the text drawn on it.
    static int brighter_than(const render::Picture& p, const ui::Box& box, Rgb ground) {
        // Canvas y grows upwards and window y downwards, so the corner with the box's largest y
        // becomes the top left one, and the loops run from `a` to `b` in rising order.
        const Vec2 a = window_point({box.min.x, box.max.y}), b = window_point({box.max.x, box.min.y});
        int n = 0;
        for (int y = int(a.y); y < int(b.y); ++y)
            for (int x = int(a.x); x < int(b.x); ++x) {
                // The channel sums are compared. On a ground of {33, 31, 31}, sum 95, a pixel must
                // exceed 245: a grey of 82 counts and one of 81 does not.
                const Rgb c = at(p, x, y);
                n += c.r + c.g + c.b > ground.r + ground.g + ground.b + 150;
            }
        return n;
    }

    int pauses = 0;
    std::map<std::string, int> clicks;
};

// The click counts add up through the test, so each expected number includes the presses before
// it.
TEST_F(PlayControlsTest, KeysAndPadButtonsPressTheGameButtonsAndPause) {
    // The game shows Take from what the player aims at, so a frame has to pass after the turn
    // before E has an active button to tap.
    player().get<input::FirstPersonController>()->face(world().find("Letter").position());
    run_frame();
    ASSERT_TRUE(world().find("Canvas/Take").active_in_scene()) << "aiming at the letter shows Take";

    key(SDL_SCANCODE_E);
    run_frame();
    EXPECT_EQ(clicks["Canvas/Take"], 1);
    world().find("Canvas/Use").set_active(false);
    key(SDL_SCANCODE_F);
    run_frame();
    EXPECT_EQ(clicks["Canvas/Use"], 0) << "Use is hidden: F taps nothing";
    show_use();
    key(SDL_SCANCODE_F);
    run_frame();
    EXPECT_EQ(clicks["Canvas/Use"], 1);

    pad_button(SDL_CONTROLLER_BUTTON_A);
    run_frame();
    EXPECT_EQ(clicks["Canvas/Take"], 2);
    show_use();
    pad_button(SDL_CONTROLLER_BUTTON_X);
    run_frame();
    show_use();
    // The trigger is an axis, so its press is read from how far it is pulled, here about 92% of
    // the 32767 range. With F and X before it, this makes Use's third click.
    pad_axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 30000);
    run_frame();
    EXPECT_EQ(clicks["Canvas/Use"], 3) << "X and the right trigger";
    // Lets the trigger go, so that the later frames do not find it held.
    pad_axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 0);

    pad_button(SDL_CONTROLLER_BUTTON_B);
    run_frame();
    EXPECT_EQ(pauses, 0) << "B in play: no panel to close";
    pad_button(SDL_CONTROLLER_BUTTON_START);
    run_frame();
    EXPECT_EQ(pauses, 1);
    // The same B did nothing a moment ago; only the panel being active changes its meaning.
    world().find("Canvas/PausePanel").set_active(true);
    pad_button(SDL_CONTROLLER_BUTTON_B);
    run_frame();
    EXPECT_EQ(pauses, 2) << "B closes the panel through the pause toggle";
    key(SDL_SCANCODE_AC_BACK);
    run_frame();
    EXPECT_EQ(pauses, 3) << "a phone's Back key, as Escape";
    // The pause inputs reach the window's handler directly and do not tap the on-screen Pause
    // button, which would count here.
    EXPECT_EQ(clicks["Canvas/Pause"], 0);
}

TEST_F(PlayControlsTest, GamepadSticksMoveAndTurnUntilUnplugged) {
    // About 9% and 6% of the full range, both small enough to read as an exact zero. Pumping the
    // window is enough to update the stick; no frame is needed.
    pad_axis(SDL_CONTROLLER_AXIS_LEFTX, 3000);  // a resting stick's drift
    pad_axis(SDL_CONTROLLER_AXIS_LEFTY, -2000);
    window().pump();
    EXPECT_EQ(input::stick(), Vec2(0));
    // SDL's vertical axis is negative when pushed away, so the sign turns over to give +1. The
    // sideways drift of 3000 is still set; even unfiltered it would be about 0.092, below the
    // limit checked.
    pad_axis(SDL_CONTROLLER_AXIS_LEFTY, -32768);  // pushed away: forward, and full tilt
    window().pump();
    EXPECT_NEAR(input::stick().y, 1, 0.01f);
    EXPECT_LT(std::abs(input::stick().x), 0.1f);

    const float before = yaw();
    pad_axis(SDL_CONTROLLER_AXIS_RIGHTX, 32767);
    // Thirty frames stand for half a second, a sixtieth each, so the expected turn is half the
    // rate per second.
    for (int i = 0; i < 30; ++i) run_frame();
    EXPECT_NEAR(turned(before), window::kPadLookRate * 0.5f, 0.1f) << "half a second at full tilt";

    // Both sticks are still at full tilt and no event centres them, so the removal itself has to
    // clear their state.
    SDL_Event removed{};
    removed.type = SDL_CONTROLLERDEVICEREMOVED;
    removed.cdevice.which = 12345;
    push(removed);
    run_frame();
    // Taken after the frame that handles the removal, so that only the following frame is held to
    // no turning.
    const float after = yaw();
    run_frame();
    EXPECT_EQ(input::stick(), Vec2(0));
    EXPECT_NEAR(turned(after), 0, 1e-3f);
}

// The blocks depend on their order: each of the first four ends with the pointer captured, which
// the next one starts from.
TEST_F(PlayControlsTest, ThePointerIsCapturedInPlayAndFreedForPanelsMenusAndEscape) {
    ASSERT_TRUE(window().pointer_captured());
    {
        SCOPED_TRACE("captured: the mouse looks and its left button is Use");
        const float before = yaw();
        mouse_motion(100, 0);
        run_frame();
        EXPECT_NEAR(turned(before), 100 * window::kLookPerPixel, 0.05f);
        show_use();
        // Aimed at Pause on purpose: while captured, the left button means Use wherever the
        // event's position lies.
        click(window_point_of("Canvas/Pause"));
        run_frame();
        EXPECT_EQ(clicks["Canvas/Use"], 1);
        EXPECT_EQ(clicks["Canvas/Pause"], 0) << "no tap where the hidden pointer happens to be";
    }
    {
        SCOPED_TRACE("a panel up: released, and the mouse clicks its buttons");
        world().find("Canvas/PausePanel").set_active(true);
        run_frame();
        EXPECT_FALSE(window().pointer_captured());
        const float before = yaw();
        mouse_motion(100, 0);
        run_frame();
        EXPECT_NEAR(turned(before), 0, 1e-3f);
        click(window_point_of("Canvas/PausePanel/Cancel"));  // the game's Resume
        run_frame();
        EXPECT_FALSE(world().find("Canvas/PausePanel").active_self());
        // The first frame handles the click that closes the panel; the capture is checked after
        // one more, which starts with no panel up.
        run_frame();
        EXPECT_TRUE(window().pointer_captured());
    }
    {
        SCOPED_TRACE("Escape lets go at once, and a click takes the pointer back");
        key(SDL_SCANCODE_ESCAPE);
        // Only the events are handled here, no frame runs, so the release cannot come from a frame
        // noticing an open panel.
        window().pump();
        EXPECT_FALSE(window().pointer_captured());
        EXPECT_EQ(pauses, 1);
        run_frame();
        EXPECT_FALSE(window().pointer_captured()) << "the handler opened no panel: still let go";
        click({10, 90});
        run_frame();
        EXPECT_TRUE(window().pointer_captured());
    }
    {
        SCOPED_TRACE("a full-screen ad: released for its close button");
        // A changed copy of the current settings: with no delay the ad can load within the few
        // frames allowed below, and a load that does not finish ends the loop and fails the
        // assertion.
        ads::Settings quick = ads::settings();
        quick.delay = 0;
        ads::configure(quick);
        ads::Interstitial ad = ads::Interstitial::make("test-unit");
        ad.load({});
        for (int i = 0; i < 5 && !ad.loaded(); ++i) run_frame();
        ASSERT_TRUE(ad.loaded());
        ad.show();
        run_frame();
        run_frame();
        EXPECT_FALSE(window().pointer_captured());
        ad.close();
        run_frame();
        run_frame();
        EXPECT_TRUE(window().pointer_captured());
    }
    {
        SCOPED_TRACE("the start menu");
        ASSERT_TRUE(world().load_now("main"));
        world().run_starts();
        run_frame();
        EXPECT_FALSE(window().pointer_captured());
    }
}

TEST_F(PlayControlsTest, TheRewardListShowsItsRowsWhenOpenAndAClickOnARowPicksIt) {
    auto* script = game::NewBehaviourScript::current();
    // The rows can be clicked only with the pointer free, which the open menu brings about; the
    // assertion below stops the test if it is still captured.
    script->HideAndShowMenu();
    script->rewardpanel.set_active(true);  // as a rewarded video opens it
    run_frame();
    run_frame();
    ASSERT_FALSE(window().pointer_captured());
    const Object element = world().find("Canvas/RewardPanel/Dropdown");
    auto* list = element.get<ui::Dropdown>();
    const ui::Box box = *ui::box_of(element);
    const int rows = int(list->options.size());
    // Where each row's plain ground shows: its right end, clear of the text.
    auto ground = [&](int i) {
        // 30 canvas units are 5 pixels in a picture 320 wide, where one pixel covers 6 units.
        const ui::Box row = ui::option_row(box, i);
        return Vec2(row.max.x - 30, row.center().y);
    };
    const Rgb kRow{33, 31, 31}, kChosen{107, 84, 46};
    // Below the panel the list lies over the maze, whose dark brick and stone can be the rows'
    // own grey: an empty night behind tells them apart.
    world().find("Maze1").set_active(false);
    world().find("Floor").set_active(false);
    // Shows that the sampled spots do not have the rows' colour beforehand, so a match in the next
    // picture comes from the open list.
    const render::Picture closed = shot("list-closed");
    for (int i = 0; i < rows; ++i) EXPECT_FALSE(near(pixel_at(closed, ground(i)), kRow)) << "row " << i << " before";

    click(window_point_of("Canvas/RewardPanel/Dropdown"));
    run_frame();
    ASSERT_TRUE(list->expanded());
    const render::Picture open = shot("list-open");
    for (int i = 0; i < rows; ++i) {
        SCOPED_TRACE(testing::Message() << "row " << i << ", " << list->options[std::size_t(i)]);
        // The selected row has a ground of its own, and the text is measured against that ground:
        // its sum is 237 instead of 95, so the text must be brighter there to count.
        const Rgb expected = i == list->value() ? kChosen : kRow;
        EXPECT_TRUE(near(pixel_at(open, ground(i)), expected));
        EXPECT_GT(brighter_than(open, ui::option_row(box, i), expected), 8) << "its text";
    }

    // Rows count from 0, so this is the fifth option.
    click(window_point(ui::option_row(box, 4).center()));
    run_frame();
    EXPECT_EQ(list->value(), 4);
    EXPECT_EQ(list->selected(), "The weapon");
    EXPECT_FALSE(list->expanded());
    const render::Picture picked = shot("list-picked");
    EXPECT_FALSE(near(pixel_at(picked, ground(rows - 1)), kRow)) << "the list is gone";

    click(window_point_of("Canvas/RewardPanel/Dropdown"));
    run_frame();
    // Canvas coordinates again: up and to the right, at (300, 30) in a 320 × 180 window. The click
    // closes the list without picking, so the value stays 4.
    click(window_point({1800, 900}));  // outside the list
    run_frame();
    EXPECT_FALSE(list->expanded());
    EXPECT_EQ(list->value(), 4);
}

TEST_F(PlayControlsTest, DraggingThePauseSliderMovesItsKnobAndNotTheView) {
    auto* script = game::NewBehaviourScript::current();
    script->HideAndShowMenu();
    run_frame();
    ASSERT_FALSE(window().pointer_captured());
    auto* slider = world().find("Canvas/PausePanel/Slider").get<ui::Slider>();
    slider->set_value(0.5f);  // from the middle of the bar (it opens at the player's look speed)
    run_frame();
    const ui::Box bar = *ui::box_of(slider->object());
    // Taken before the drag and compared after the panel closes, so any turn the drag caused would
    // show.
    const float facing = yaw(), pitch = player().get<input::FirstPersonController>()->pitch();
    // The fraction runs along the bar's width: on a bar starting at 100 and 600 wide, the knob at
    // 0.5 lies at 400 and the target at 580.
    const Vec2 knob = {bar.min.x + bar.size().x * slider->fraction(), bar.center().y};
    const Vec2 target = {bar.min.x + bar.size().x * 0.8f, bar.center().y};
    const Rgb kKnob{235, 230, 219};
    EXPECT_TRUE(near(pixel_at(shot("slider-before"), knob), kKnob));

    // The middle point strays 20 units upwards, and the motions carry relative steps that would
    // turn the view if they were taken as looking.
    mouse_drag({window_point(knob), window_point(knob + Vec2(60, 20)), window_point(target)});
    run_frame();
    // The tolerance leaves room for the pointer's rounding to whole window pixels, 6 canvas units
    // each at 320 × 180.
    EXPECT_NEAR(slider->value(), 0.8f, 0.02f);
    const render::Picture after = shot("slider-after");
    EXPECT_TRUE(near(pixel_at(after, target), kKnob)) << "the knob under the pointer";
    EXPECT_FALSE(near(pixel_at(after, knob), kKnob)) << "and no longer where it was";

    // The angles are checked only after the panel has closed and frames have run in play, where
    // movement held back from the drag would turn the player.
    click(window_point_of("Canvas/PausePanel/Cancel"));
    run_frame();
    run_frame();
    ASSERT_FALSE(script->pmenu);
    EXPECT_NEAR(turned(facing), 0, 1e-3f);
    EXPECT_NEAR(player().get<input::FirstPersonController>()->pitch(), pitch, 1e-3f);
}

}  // namespace
}  // namespace vd::test
