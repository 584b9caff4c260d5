/*
 * These tests follow a touch from a canvas point to the control that takes it, and check what that
 * control does with it. Most build a few elements, tap a point, and compare the receiver, the
 * handled flag and the click counts. The receiver and the flag are separate answers: an element
 * can catch a tap and still run nothing. The later tests cover pointers held over several calls,
 * taps queued for the next frame, and taps given as console commands.
 */
#include <functional>

#include "ui_fixture.h"

namespace vd {
namespace {

using json = nlohmann::json;
using test::UiTest;

TEST_F(UiTest, a_tap_at_a_buttons_centre_runs_each_of_its_handlers_once_in_order) {
    Object play = button("Play", canvas());
    // A label over the button takes no touches of its own.
    element("Label", play, {0, 0}, {200, 100}).add<ui::Text>()->text = "Play";
    std::vector<int> order;
    // The fixture's counting handler was added when the button was built, so these two run after
    // it.
    play.get<ui::Button>()->add_click([&] { order.push_back(1); });
    play.get<ui::Button>()->add_click([&] { order.push_back(2); });

    const ui::TapResult hit = tap_center(play);
    EXPECT_EQ(hit.receiver, play);
    EXPECT_TRUE(hit.handled);
    EXPECT_EQ(clicks["Play"], 1);
    EXPECT_EQ(order, (std::vector<int>{1, 2}));

    // The button spans (860, 490)-(1060, 590), so this point hits nothing and the counts must stay
    // as they were.
    const ui::TapResult miss = ui::tap({10, 10});
    EXPECT_FALSE(miss.receiver);
    EXPECT_FALSE(miss.handled);
    EXPECT_EQ(clicks["Play"], 1);
}

TEST_F(UiTest, a_copied_button_starts_without_the_originals_handlers) {
    Object play = button("Play", canvas());
    // The original carries the fixture's counting handler. If cloning took it along, the click on
    // the copy would show up in the original's count.
    auto copy = play.get<ui::Button>()->clone();
    static_cast<ui::Button&>(*copy).click();
    EXPECT_EQ(clicks["Play"], 0);
}

// In the first two cases the Image goes on catching the tap, so a dead button still shields what
// lies beneath it. In the last two the whole element drops out of hit testing and the tap finds no
// receiver.
TEST_F(UiTest, a_button_that_cannot_click_runs_no_handler) {
    struct Case {
        const char* what;
        std::function<void(Object canvas, Object button)> change;
        bool still_receives;  // its Image still catches the tap
    } cases[] = {
        {"not interactable", [](Object, Object b) { b.get<ui::Button>()->interactable = false; }, true},
        {"its Button disabled", [](Object, Object b) { b.get<ui::Button>()->set_enabled(false); }, true},
        {"its object inactive", [](Object, Object b) { b.set_active(false); }, false},
        {"its canvas disabled", [](Object c, Object) { c.get<ui::Canvas>()->set_enabled(false); }, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Object c = canvas();
        Object b = button("Play", c);
        k.change(c, b);
        // The tap point is taken after the change, so an inactive object and one on a disabled
        // canvas must still have a box; tap_center would throw without one.
        const ui::TapResult result = tap_center(b);
        EXPECT_EQ(result.receiver, k.still_receives ? b : Object());
        EXPECT_FALSE(result.handled);
        EXPECT_EQ(clicks["Play"], 0);
        world().destroy(c);
        // Flushing carries out the destroy before the next case builds its own canvas, so an old
        // one cannot catch that case's tap.
        world().flush_destroys();
    }
}

TEST_F(UiTest, an_image_over_a_button_blocks_the_tap_only_while_it_hit_tests) {
    struct Case {
        const char* what;
        bool raw;
        bool hit_test;
        bool enabled;
        bool blocks;
    } cases[] = {
        {"an Image", false, true, true, true},
        {"an Image with hit_test off", false, false, true, false},
        {"a disabled Image", false, true, false, false},
        {"a RawImage", true, true, true, true},
        {"a RawImage with hit_test off", true, false, true, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // Each case names its button Play, so a count left over from the case before would spoil
        // the check.
        clicks.clear();
        Object c = canvas();
        Object play = button("Play", c);
        // Made after the button under the same canvas, the block lies on top of it. Its anchors
        // stretch it over the whole canvas, so it covers the button's centre.
        Object block = world().create("Block", c);
        auto* rect = block.add<ui::Rect>();
        rect->anchor_min = {0, 0};
        rect->anchor_max = {1, 1};
        rect->size = {0, 0};
        Component* cover = nullptr;
        if (k.raw) {
            auto* raw = block.add<ui::RawImage>();
            raw->hit_test = k.hit_test;
            cover = raw;
        } else {
            auto* image = block.add<ui::Image>();
            // Fully transparent on purpose: whether an Image blocks depends on hit_test and on
            // being enabled, not on what can be seen.
            image->color = {0, 0, 0, 0};
            image->hit_test = k.hit_test;
            cover = image;
        }
        cover->set_enabled(k.enabled);

        const ui::TapResult result = tap_center(play);
        EXPECT_EQ(result.receiver, k.blocks ? block : play);
        EXPECT_EQ(result.handled, !k.blocks);
        EXPECT_EQ(clicks["Play"], k.blocks ? 0 : 1);
        world().destroy(c);
        world().flush_destroys();
    }
}

// Order follows the tree, not the time of creation: a child lies over its parent, a later sibling
// with its children lies over an earlier sibling with its children, and a later canvas over an
// earlier one. At (960, 540) A, B and C all overlap, and B wins although C was made after it.
TEST_F(UiTest, the_topmost_element_under_the_point_receives_the_tap) {
    Object back = canvas("Back");
    Object a = button("A", back, {-100, 0}, {400, 200});  // (660, 440)-(1060, 640)
    Object b = button("B", back, {100, 0}, {400, 200});   // (860, 440)-(1260, 640)
    button("D", b, {100, 0}, {50, 50});                   // (1135, 515)-(1185, 565)
    button("C", a, {100, 0}, {50, 50});                   // (935, 515)-(985, 565), made last
    button("E", canvas("Front"), {300, 0}, {100, 100});   // (1210, 490)-(1310, 590)

    struct Case {
        const char* what;
        Vec2 point;
        const char* winner;
    } cases[] = {
        {"A alone", {700, 540}, "A"},
        {"a later sibling over an earlier one", {960, 600}, "B"},
        {"a later sibling over the earlier one's child, though the child was made last", {960, 540}, "B"},
        {"a child over its parent", {1160, 540}, "D"},
        {"a later canvas over an earlier one", {1250, 540}, "E"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        clicks.clear();
        const ui::TapResult result = ui::tap(k.point);
        EXPECT_EQ(result.receiver.name(), k.winner);
        // Comparing the whole map shows that no other button was clicked. This needs the clear
        // above, and no earlier read through clicks[name], which would insert a zero entry.
        EXPECT_EQ(clicks, (std::map<std::string, int>{{k.winner, 1}}));
    }
}

// The value comes from how far across the bar the tap lands: (860 - 760) / 400 is 0.25, and over
// the range 0 to 10 that gives 2.5.
TEST_F(UiTest, a_tap_sets_a_slider_from_where_it_lands_across_it) {
    Object volume = element("Volume", canvas(), {0, 0}, {400, 40});  // x from 760 to 1160
    auto* slider = volume.add<ui::Slider>();
    slider->set_range(0, 10);
    std::vector<float> changes;
    slider->add_change([&](float v) { changes.push_back(v); });

    EXPECT_TRUE(ui::tap({860, 540}).handled);
    EXPECT_FLOAT_EQ(slider->value(), 2.5f);
    EXPECT_TRUE(ui::tap({860, 540}).handled);  // the same value: no change to report

    slider->interactable = false;
    // At 1060 the tap would have set 7.5, so the unchanged value shows that the locked slider
    // ignored it.
    EXPECT_FALSE(ui::tap({1060, 540}).handled);
    EXPECT_FLOAT_EQ(slider->value(), 2.5f);
    EXPECT_EQ(changes, (std::vector<float>{2.5f}));
}

// The press ties pointer 1 to the slider, and from then on only its x matters: 1060 gives 300 /
// 400 of the range, or 7.5, even far above the bar. Past the right end the value stops at 10.
// After the release the same pointer moves nothing.
TEST_F(UiTest, a_slider_pressed_follows_its_pointer_until_released_and_only_that_pointer) {
    Object volume = element("Volume", canvas(), {0, 0}, {400, 40});  // x from 760 to 1160
    auto* slider = volume.add<ui::Slider>();
    slider->set_range(0, 10);
    EXPECT_EQ(ui::receiver_at({860, 540}), volume);
    EXPECT_TRUE(ui::press(1, {860, 540}).handled);
    EXPECT_FALSE(ui::move(2, {1060, 540})) << "another finger holds nothing";
    EXPECT_TRUE(ui::move(1, {1060, 900}));  // off the bar, still its x
    EXPECT_FLOAT_EQ(slider->value(), 7.5f);
    EXPECT_TRUE(ui::move(1, {2000, 540}));
    EXPECT_FLOAT_EQ(slider->value(), 10);
    ui::release(1);
    EXPECT_FALSE(ui::move(1, {860, 540}));
    EXPECT_FLOAT_EQ(slider->value(), 10);
    // A press that begins elsewhere grabs nothing, even when it moves over the bar.
    EXPECT_FALSE(ui::receiver_at({100, 100}));
    ui::press(3, {100, 100});
    EXPECT_FALSE(ui::move(3, {860, 540}));
    EXPECT_FLOAT_EQ(slider->value(), 10);
}

// Reversed bounds are swapped, and the value is pulled into whatever range is set. Narrowing the
// range to 0 to 4 therefore takes the value from 10 down to 4. The slider here stands alone,
// without an object.
TEST_F(UiTest, a_slider_keeps_its_value_in_its_range) {
    ui::Slider slider;
    slider.set_range(10, 2);  // reversed
    EXPECT_EQ(slider.min(), 2);
    EXPECT_EQ(slider.max(), 10);
    EXPECT_EQ(slider.value(), 2);
    slider.set_value(50);
    EXPECT_EQ(slider.value(), 10);
    EXPECT_FLOAT_EQ(slider.fraction(), 1);
    slider.set_range(0, 4);
    EXPECT_EQ(slider.value(), 4);
}

TEST_F(UiTest, a_dropdown_opens_on_a_tap_and_select_clamps_closes_and_reports_changes) {
    auto* weapon = element("Weapon", canvas(), {0, 0}, {300, 60}).add<ui::Dropdown>();
    weapon->options = {"Teleport", "Axe", "Torch"};
    std::vector<std::int32_t> changes;
    weapon->add_change([&](std::int32_t v) { changes.push_back(v); });

    EXPECT_TRUE(tap_center(weapon->object()).handled);
    EXPECT_TRUE(weapon->expanded());
    EXPECT_EQ(ui::receiver_at({10, 10}), weapon->object()) << "the open list takes every tap";
    // There are three options, so 7 is clamped to the last index, 2.
    weapon->select(7);
    EXPECT_FALSE(weapon->expanded());
    EXPECT_EQ(weapon->value(), 2);
    EXPECT_EQ(weapon->selected(), "Torch");
    // Selecting the current index reports nothing, while -1 is clamped to 0 and does, which leaves
    // exactly two changes.
    weapon->select(2);
    weapon->select(-1);
    EXPECT_EQ(changes, (std::vector<std::int32_t>{2, 0}));
}

TEST_F(UiTest, a_queued_tap_waits_for_the_input_phase_of_the_next_frame) {
    FrameHooks hooks;
    // Queued taps are delivered by this hook, so without it run_frame would leave them waiting.
    // The fixture clears the hooks again after the test.
    hooks.input = ui::deliver_input;
    set_frame_hooks(hooks);
    Object play = button("Play", canvas());
    // A tap queued while taps are delivered waits for the frame after.
    play.get<ui::Button>()->add_click([&] {
        // The counting handler runs first, so the count is already 1 during the first click. The
        // condition queues one further tap and then stops, which is why the third frame adds
        // nothing.
        if (clicks["Play"] == 1) ui::queue_tap(*ui::center_of(play));
    });
    ui::queue_tap(*ui::center_of(play));
    EXPECT_EQ(clicks["Play"], 0);
    // If the tap queued during delivery were taken in the same frame, the count would be 2 here.
    run_frame();
    EXPECT_EQ(clicks["Play"], 1);
    run_frame();
    EXPECT_EQ(clicks["Play"], 2);
    run_frame();
    EXPECT_EQ(clicks["Play"], 2);
}

TEST_F(UiTest, a_tap_through_the_console_answers_what_received_it_and_whether_a_handler_ran) {
    Object c = canvas();
    Object play = button("Play", c);  // at the centre, (860, 490)-(1060, 590)
    // The label's centre is (960, 570), inside the button, and a Text takes no touches, so a tap
    // aimed at the label is received by Play.
    element("Label", play, {0, 30}, {100, 20}).add<ui::Text>();
    button("Locked", c, {0, -300}).get<ui::Button>()->interactable = false;

    struct Case {
        const char* line;
        json answer;
    } cases[] = {
        {"tap Canvas/Play", {{"tapped", "Canvas/Play"}, {"point", {960, 540}}, {"receiver", "Canvas/Play"}, {"handled", true}}},
        {"tap Canvas/Play/Label",
         {{"tapped", "Canvas/Play/Label"}, {"point", {960, 570}}, {"receiver", "Canvas/Play"}, {"handled", true}}},
        {"tap Canvas/Locked",
         {{"tapped", "Canvas/Locked"}, {"point", {960, 240}}, {"receiver", "Canvas/Locked"}, {"handled", false}}},
        {"tap Canvas/Nothing", {{"found", false}}},
        {"tap_at 10 10", {{"tapped_at", {10, 10}}, {"receiver", nullptr}, {"handled", false}}},
        {"tap_at 1000 500.5", {{"tapped_at", {1000, 500.5}}, {"receiver", "Canvas/Play"}, {"handled", true}}},
        {"tap_at 10", {{"error", "usage: tap_at X Y (canvas units, X from 0 to 1920, Y from 0 to 1080)"}}},
    };
    for (const Case& k : cases) EXPECT_EQ(console().execute(k.line), k.answer) << k.line;
    // The three clicks come from the tap on Play, the tap on its label and the tap at (1000,
    // 500.5).
    EXPECT_EQ(clicks["Play"], 3);
    EXPECT_EQ(clicks["Locked"], 0);
}

}  // namespace
}  // namespace vd
