/*
 * These tests pin how a box on screen is worked out from a Rect's anchors, position and size and
 * from the scales of the objects above it. They build small trees with the fixture's helpers, ask
 * box_of or center_of for the result, and compare it in canvas units with y growing upwards. The
 * first test covers a Rect directly on the canvas, the second adds parents and scale, and the last
 * settles which objects have no box at all.
 */
#include "ui_fixture.h"

namespace vd {
namespace {

using test::expect_box;
using test::UiTest;
using ui::Box;

// The size is added to the span between the anchors, and the position moves the centre. In the
// first case both anchors meet at (960, 540), so the centre is (1060, 490) and the box reaches 100
// and 50 to either side. In the inset case the span is 1920 x 1080, and -40 and -20 shrink it to
// 1880 x 1060.
TEST_F(UiTest, a_rect_is_placed_on_the_canvas_by_its_anchors_offset_and_size) {
    struct Case {
        const char* what;
        Vec2 anchor_min, anchor_max, position, size;
        Box expected;
    } cases[] = {
        {"a centre point, offset", {0.5f, 0.5f}, {0.5f, 0.5f}, {100, -50}, {200, 100}, {{960, 440}, {1160, 540}}},
        {"stretched over the canvas, inset", {0, 0}, {1, 1}, {0, 0}, {-40, -20}, {{20, 10}, {1900, 1070}}},
        {"the top-right corner", {1, 1}, {1, 1}, {-60, -60}, {100, 100}, {{1810, 970}, {1910, 1070}}},
        {"a strip along the bottom", {0, 0}, {1, 0}, {0, 50}, {0, 100}, {{0, 0}, {1920, 100}}},
    };
    Object c = canvas();
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Object o = world().create("E", c);
        auto* rect = o.add<ui::Rect>();
        rect->anchor_min = k.anchor_min;
        rect->anchor_max = k.anchor_max;
        rect->position = k.position;
        rect->size = k.size;
        expect_box(ui::box_of(o), k.expected);
    }
}

// With the panel scaled 2x, its corner lies (200, 100) from the centre and moves to (400, 200),
// that is (1460, 740). The child's 20 units become 40 there, and its own 0.5x brings them back to
// 20 around that same point.
TEST_F(UiTest, a_child_is_laid_out_in_its_parents_box_and_scaled_around_the_centres_above_it) {
    // The panel spans (860, 440)-(1260, 640), centre (1060, 540).
    struct Case {
        const char* what;
        Vec2 anchor_min, anchor_max, size;
        Vec2 panel_scale, child_scale;
        bool under_plain_group;
        Box expected;
    } cases[] = {
        {"the left half", {0, 0}, {0.5f, 1}, {0, 0}, {1, 1}, {1, 1}, false, {{860, 440}, {1060, 640}}},
        {"the left half, through a group without a Rect", {0, 0}, {0.5f, 1}, {0, 0}, {1, 1}, {1, 1}, true,
         {{860, 440}, {1060, 640}}},
        {"the left half of a panel stretched 2x wide", {0, 0}, {0.5f, 1}, {0, 0}, {2, 1}, {1, 1}, false,
         {{660, 440}, {1060, 640}}},
        {"the top-right corner of a panel scaled 2x", {1, 1}, {1, 1}, {20, 20}, {2, 2}, {1, 1}, false,
         {{1440, 720}, {1480, 760}}},
        {"the top-right corner, itself scaled 0.5x", {1, 1}, {1, 1}, {20, 20}, {1, 1}, {0.5f, 0.5f}, false,
         {{1255, 635}, {1265, 645}}},
        {"both scales compose", {1, 1}, {1, 1}, {20, 20}, {2, 2}, {0.5f, 0.5f}, false, {{1450, 730}, {1470, 750}}},
    };
    Object c = canvas();
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Object panel = UiTest::element("Panel", c, {100, 0}, {400, 200});
        panel.set_local_scale({k.panel_scale, 1});
        // The plain group has no Rect, so the child's anchors must resolve against the panel's box
        // as if the group were not there.
        Object parent = k.under_plain_group ? world().create("Group", panel) : panel;
        Object child = world().create("Child", parent);
        auto* rect = child.add<ui::Rect>();
        rect->anchor_min = k.anchor_min;
        rect->anchor_max = k.anchor_max;
        rect->size = k.size;
        child.set_local_scale({k.child_scale, 1});
        expect_box(ui::box_of(child), k.expected);
    }
}

TEST_F(UiTest, only_a_canvas_and_the_rects_below_one_have_a_box) {
    Object c = canvas();
    c.get<ui::Canvas>()->width = 800;
    c.get<ui::Canvas>()->height = 600;
    expect_box(ui::box_of(c), {{0, 0}, {800, 600}});
    EXPECT_EQ(ui::center_of(element("E", c, {0, 0}, {100, 100})), Vec2(400, 300));

    EXPECT_FALSE(ui::box_of(world().create("NoRect", c)));
    // A Rect alone is not enough: without a Canvas above it there is nothing to measure against.
    EXPECT_FALSE(ui::box_of(element("NoCanvas", world().create("Root"), {0, 0}, {100, 100})));
    EXPECT_FALSE(ui::center_of(Object()));
}

}  // namespace
}  // namespace vd
