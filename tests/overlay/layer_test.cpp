// Canvas layers: the order elements are drawn in and which one a tap reaches.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/app/process.h"
#include "platform/scene/world.h"
#include "platform/ui/controls.h"
#include "platform/ui/graphics.h"
#include "platform/ui/layout.h"
#include "platform/ui/touch.h"

namespace vd {
namespace {

// A canvas with one full-screen button, named after the canvas.
Object canvas(const std::string& name, std::int32_t layer) {
    Object c = world().create(name);
    c.add<ui::Canvas>()->layer = layer;
    Object b = world().create(name + "Button", c);
    auto* rect = b.add<ui::Rect>();
    rect->anchor_min = Vec2(0);
    rect->anchor_max = Vec2(1);
    rect->size = Vec2(0);
    b.add<ui::Button>();
    return c;
}

std::vector<std::string> drawn() {
    std::vector<std::string> names;
    ui::for_each_shown([&](Object element, const ui::Box&) { names.push_back(element.name()); });
    return names;
}

TEST(LayerTest, a_higher_layer_is_drawn_later_and_tapped_first_and_equal_layers_keep_their_root_order) {
    set_platform_registration({});
    set_game_registration({});
    start_process();
    canvas("Top", 100);
    canvas("Game", 0);
    canvas("Hud", 0);
    canvas("Under", -1);
    EXPECT_EQ(drawn(), (std::vector<std::string>{"Under", "UnderButton", "Game", "GameButton", "Hud", "HudButton",
                                                 "Top", "TopButton"}));
    EXPECT_EQ(ui::tap({960, 540}).receiver.name(), "TopButton");
    world().find("Top").get<ui::Canvas>()->layer = 0;  // now it is the earliest root of layer 0
    EXPECT_EQ(ui::tap({960, 540}).receiver.name(), "HudButton");
}

}  // namespace
}  // namespace vd
