/*
 * Each test here gets a newly started process with a fixed seed and the test content, then builds
 * a canvas and elements in its world. Buttons made by the fixture report into one shared map of
 * counts, which the tests read after tapping.
 */
#pragma once
// A fresh process with the interface's components and console commands, and builders for a
// canvas and its elements.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "platform/app/console.h"
#include "platform/app/frame.h"
#include "platform/app/process.h"
#include "platform/scene/world.h"
#include "platform/ui/controls.h"
#include "platform/ui/graphics.h"
#include "platform/ui/layout.h"
#include "platform/ui/touch.h"
#include "platform/ui/ui.h"

namespace vd::test {

inline void expect_box(const std::optional<ui::Box>& actual, const ui::Box& expected) {
    // This returns from the helper alone, so an empty box is not dereferenced while the calling
    // test goes on.
    ASSERT_TRUE(actual.has_value());
    EXPECT_NEAR(actual->min.x, expected.min.x, 1e-3f);
    EXPECT_NEAR(actual->min.y, expected.min.y, 1e-3f);
    EXPECT_NEAR(actual->max.x, expected.max.x, 1e-3f);
    EXPECT_NEAR(actual->max.y, expected.max.y, 1e-3f);
}

class UiTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The interface's components are registered and the game's left out before the process
        // starts.
        set_platform_registration(ui::register_components);
        set_game_registration({});
        ProcessOptions options;
        options.seed = 1;
        options.content = VD_TESTS_DIR "/content";
        start_process(options);
        reset_console();
    }
    // Hooks set by one test would otherwise still run in the next test's frames.
    void TearDown() override { set_frame_hooks({}); }

    // A 1920 × 1080 canvas.
    Object canvas(std::string name = "Canvas") {
        Object o = world().create(std::move(name));
        o.add<ui::Canvas>();
        return o;
    }
    // An element anchored at the parent's centre.
    static Object element(std::string name, Object parent, Vec2 position, Vec2 size) {
        Object o = world().create(std::move(name), parent);
        auto* rect = o.add<ui::Rect>();
        rect->position = position;
        rect->size = size;
        return o;
    }
    // A button that counts its clicks in clicks[name].
    Object button(std::string name, Object parent, Vec2 position = {0, 0}, Vec2 size = {200, 100}) {
        Object o = element(name, parent, position, size);
        o.add<ui::Image>();
        // The handler keeps its own copy of the name but points at this fixture, so it must not
        // run once the fixture is gone.
        o.add<ui::Button>()->add_click([this, name] { ++clicks[name]; });
        return o;
    }
    ui::TapResult tap_center(Object o) { return ui::tap(ui::center_of(o).value()); }

    std::map<std::string, int> clicks;
};

}  // namespace vd::test
