// Boxes, the fade and the reward button's pulse.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "game_fixture.h"
#include "objectives/break_script.h"
#include "objectives/fondu_script.h"
#include "objectives/reward_script.h"
#include "platform/physics/components.h"
#include "platform/core/log.h"
#include "platform/scene/resources.h"
#include "platform/ui/graphics.h"
#include "tests/temp_path.h"

namespace game {
namespace {

using vd::Object;

class PropsTest : public test::GameTest {};

TEST_F(PropsTest, breaking_a_box_leaves_the_item_under_its_plain_name_where_the_box_stood) {
    open("SampleScene");
    Object box = vd::world().instantiate(*vd::resources().template_("Box"), {300, 1, 300}, vd::Quat(1, 0, 0, 0));
    box.set_name("Box-Battery");
    auto* breaker = box.get<BreakScript>();
    breaker->go = "Battery";
    if (Object loose = find("Battery")) vd::world().destroy(loose);
    frames(1);

    const vd::Vec3 where = box.position();
    box.get<BreakScript>()->breakbox();
    const Object item = find("Battery");
    ASSERT_TRUE(item);
    EXPECT_EQ(item.name(), "Battery");
    EXPECT_EQ(item.position(), where);
    EXPECT_EQ(item.euler_angles(), vd::Vec3(0, 0, 0));
    EXPECT_EQ(box.position(), vd::Vec3(0, -10, 0));
    EXPECT_FALSE(box.get<vd::physics::RigidBody>()->use_gravity());
    frames(1);  // the component goes at the end of the frame: no second break
    EXPECT_EQ(box.get<BreakScript>(), nullptr);
}

TEST_F(PropsTest, a_damaged_template_loses_no_item) {
    // A content folder whose box and battery templates are damaged.
    const std::filesystem::path dir = vd::tests::temp_path("damaged");
    std::filesystem::remove_all(dir);
    std::filesystem::copy(VD_CONTENT_DIR, dir, std::filesystem::copy_options::recursive);
    std::ofstream(dir / "templates" / "Box.json") << "{\"template\": \"Box\", \"object\": ";
    vd::set_resources_root(dir.string());
    vd::LogCapture log;
    open("SampleScene");
    vd::world().flush_destroys();
    // Every item is still there, loose, and the damage was reported by file.
    for (const char* item : {"Compass", "Axe", "Weapon", "Camera", "Sat key", "Battery"}) EXPECT_TRUE(find(item)) << item;
    bool reported = false;
    for (const auto& line : log.lines()) reported |= line.find("Box.json") != std::string::npos;
    EXPECT_TRUE(reported);

    // A box whose item's template is damaged stays whole when broken.
    std::ofstream(dir / "templates" / "Battery.json") << "[";
    vd::set_resources_root(dir.string());
    Object box = vd::world().create("Box-Battery");
    box.add<BreakScript>()->go = "Battery";
    vd::world().destroy(find("Battery"));
    frames(1);
    EXPECT_FALSE(box.get<BreakScript>()->breakbox());
    frames(1);
    EXPECT_TRUE(box.get<BreakScript>());
    std::filesystem::remove_all(dir);
}

TEST_F(PropsTest, the_fade_darkens_freezes_once_and_clears_in_220_steps) {
    open("SampleScene");
    auto* fade = find("Canvas/Fondu").get<FonduScript>();
    auto* image = find("Canvas/Fondu").get<vd::ui::Image>();
    fade->fondu = true;
    std::vector<float> alphas;
    std::vector<double> clock_jumps;
    for (int step = 1; step <= 221; ++step) {
        const double before = vd::clock().seconds();
        frames(1);
        alphas.push_back(image->color.a);
        clock_jumps.push_back(vd::clock().seconds() - before);
    }
    EXPECT_FLOAT_EQ(alphas[0], 0.0f);     // the first colour written is transparent black
    EXPECT_FLOAT_EQ(alphas[109], 1.09f);  // the darkest before the freeze
    EXPECT_FLOAT_EQ(alphas[110], 1.10f);  // and right after it
    EXPECT_FLOAT_EQ(alphas[219], 0.01f);  // the last step of the fade
    EXPECT_FALSE(fade->fondu);
    int freezes = 0;
    for (double jump : clock_jumps) freezes += jump > 1.9;
    EXPECT_EQ(freezes, 1);
    EXPECT_GT(clock_jumps[110], 2.0);  // on the step that found count at 110
    EXPECT_FLOAT_EQ(alphas[220], alphas[219]);  // over: nothing more is written
}

TEST_F(PropsTest, the_pulse_has_a_period_of_121_steps_between_scale_1_and_1_1875) {
    open("SampleScene");
    const Object button = find("Canvas/RewardButton");
    auto* pulse = button.get<RewardScript>();
    pulse->down = true;  // set by the scene: first cleared, then a normal pulse
    frames(1);
    EXPECT_FALSE(pulse->down);
    std::vector<float> scales;
    for (int i = 0; i < 242; ++i) {
        frames(1);
        scales.push_back(button.local_scale().x);
        EXPECT_EQ(button.local_scale().z, 1.0f);
    }
    for (int i = 0; i < 121; ++i) EXPECT_FLOAT_EQ(scales[i], scales[i + 121]) << i;
    EXPECT_EQ(std::count(scales.begin(), scales.begin() + 121, 1.1875f), 1);
    EXPECT_EQ(std::count(scales.begin(), scales.begin() + 121, 1.0f), 2);
}

}  // namespace
}  // namespace game
