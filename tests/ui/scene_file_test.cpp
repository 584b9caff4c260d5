/*
 * These tests load the Menu scene from the test content and check that what the file says reaches
 * the live components, then that the loaded scene responds to taps. Loading happens in the
 * fixture's set-up, so both tests start from a freshly loaded menu. Fields are read straight from
 * the components, and once through the console.
 */
#include "platform/scene/resources.h"
#include "ui_fixture.h"

namespace vd {
namespace {

using json = nlohmann::json;
using test::UiTest;

class UiSceneTest : public UiTest {
protected:
    void SetUp() override {
        // The base set-up has to come first, as it starts the process and names the content folder
        // that the load reads from. A failed load is fatal here, so the test body is then skipped.
        UiTest::SetUp();
        ASSERT_TRUE(world().load_now("Menu")) << resources().last_error();
    }
};

TEST_F(UiSceneTest, a_scene_file_sets_every_interface_field) {
    EXPECT_EQ(world().find("Canvas").get<ui::Canvas>()->width, 1280);
    // Bottom-centre anchor raised by 100, then scaled 1.2x: 360 x 96 around (640, 100).
    const ui::Box play{{460, 52}, {820, 148}};
    test::expect_box(ui::box_of(world().find("Canvas/Play")), play);
    // The label ends up with the button's own box, so the button's 1.2x scale has reached its
    // child.
    test::expect_box(ui::box_of(world().find("Canvas/Play/Label")), play);

    auto* image = world().find("Canvas/Play").get<ui::Image>();
    EXPECT_EQ(image->color, (Color{0x20 / 255.0f, 0x30 / 255.0f, 0x40 / 255.0f, 1}));
    EXPECT_EQ(image->texture, "button");
    EXPECT_TRUE(image->hit_test);
    auto* label = world().find("Canvas/Play/Label").get<ui::Text>();
    EXPECT_EQ(label->text, "Play");
    EXPECT_EQ(label->color, (Color{1, 0.5f, 0.25f, 1}));
    EXPECT_EQ(label->size, 40);

    auto* weapon = world().find("Canvas/Weapon").get<ui::Dropdown>();
    EXPECT_EQ(weapon->selected(), "Axe");
    EXPECT_FALSE(weapon->interactable);
    EXPECT_EQ(world().find("Canvas/Volume").get<ui::Slider>()->value(), 10);  // 12 clamped
    auto* ad = world().find("Canvas/Ad").get<ui::RawImage>();
    EXPECT_FALSE(ad->enabled());
    EXPECT_EQ(ad->texture, "banner");
    EXPECT_FALSE(ad->hit_test);
    // Zero alpha makes the Block invisible, yet it still catches taps, as the next test shows.
    EXPECT_EQ(world().find("Canvas/Block").get<ui::Image>()->color.a, 0);

    const json got = *console().execute("get Canvas/Play/Label");
    // The index depends on the order in which the console lists the label's components.
    EXPECT_EQ(got["components"][1]["fields"]["text"], "Play");
}

TEST_F(UiSceneTest, the_block_swallows_taps_on_the_menu_until_it_is_hidden) {
    int plays = 0;
    world().find("Canvas/Play").get<ui::Button>()->add_click([&] { ++plays; });

    json answer = *console().execute("tap Canvas/Play");
    // The tap is aimed at Play's centre but lands on the Block above it, which has no click to
    // run.
    EXPECT_EQ(answer["receiver"], "Canvas/Block");
    EXPECT_EQ(answer["handled"], false);

    world().find("Canvas/Block").set_active(false);
    answer = *console().execute("tap Canvas/Play");
    EXPECT_EQ(answer["receiver"], "Canvas/Play");
    EXPECT_EQ(answer["handled"], true);
    // One click in total also proves that the first tap did not reach the handler.
    EXPECT_EQ(plays, 1);
}

}  // namespace
}  // namespace vd
