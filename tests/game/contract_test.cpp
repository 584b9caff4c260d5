// The scenes and templates hold everything the game's code looks up, in the state it expects.
#include <gtest/gtest.h>

#include "game_fixture.h"
#include "maze/mazegen.h"
#include "objectives/aircraft_controller.h"
#include "objectives/break_script.h"
#include "objectives/fondu_script.h"
#include "objectives/reward_script.h"
#include "objectives/satellite_script.h"
#include "objectives/shoot.h"
#include "screens/ad_manager_script.h"
#include "screens/game_over.h"
#include "screens/get_reward.h"
#include "screens/start_menu.h"
#include "platform/audio/audio.h"
#include "platform/input/input.h"
#include "platform/nav/components.h"
#include "platform/physics/components.h"
#include "platform/render/components.h"
#include "platform/scene/resources.h"
#include "platform/ui/controls.h"
#include "platform/ui/graphics.h"

namespace game {
namespace {

using vd::Object;

// Checks that `o` carries a component of each type in Ts.
template <class... Ts>
std::function<bool(Object)> has() {
    // The fold joins one null test per type with &&, so the check stops at the first type that is
    // missing and passes only when none is. The result is a single bool, so a failure message can
    // name the object but not which of its components was absent.
    return [](Object o) { return ((o.get<Ts>() != nullptr) && ...); };
}

// An aggregate, so a row may leave out the last value: {"Axe", has<...>()} keeps active at true,
// while {"Weapon/flam", {}, false} expects an object that is switched off.
struct Entry {
    // Only the slash separates levels; spaces and dots belong to the names, as in "Sat key" or
    // "Bone.001".
    const char* path;
    // An empty {} in a row makes an empty function, which check skips: such a row tests only that
    // the object exists and how its switch is set.
    std::function<bool(Object)> expected;
    bool active = true;  // its own switch when the scene is loaded
};

class ContractTest : public test::GameTest {
protected:
    // A fatal ASSERT in here returns from this helper alone; the test that called it goes on with
    // its next statement.
    void check(const char* scene, const std::vector<Entry>& entries) {
        // Loads without running the starts, unlike open(), so the values compared are those stored
        // in the scene, before any script has changed them.
        ASSERT_TRUE(vd::world().load_now(scene));
        for (const Entry& e : entries) {
            // Reach each object through its active parent by the lookup rules.
            const Object o = vd::world().find(e.path);
            // Fatal, because the checks below need the object. The two after it are not, so one
            // run can report several wrong rows.
            ASSERT_TRUE(o) << scene << ": \"" << e.path << "\" not found";
            // Compares the object's own switch, not its parents'. An object that is off can still
            // be found below an active parent, which is how "Weapon/flam" gets here.
            EXPECT_EQ(o.active_self(), e.active) << scene << ": " << e.path;
            if (e.expected) {
                EXPECT_TRUE(e.expected(o)) << scene << ": \"" << e.path << "\" lacks a component";
            }
        }
    }
};

using namespace vd;

TEST_F(ContractTest, the_game_scene_has_every_object_the_code_looks_up) {
    // Where a parent is listed, it comes before its children, so a missing parent is reported
    // under its own path. The lookups after the table dereference components without a null test
    // and rely on the rows that require them.
    check("SampleScene", {
        {"RigidBodyFPSController", has<NewBehaviourScript, input::FirstPersonController, physics::RigidBody, audio::AudioSource>()},
        {"RigidBodyFPSController/MainCamera", has<render::Camera, audio::AudioSource, audio::AudioListener, render::Light>()},
        {"RigidBodyFPSController/Visor", {}},
        {"Axe", has<physics::RigidBody>()},
        {"Weapon", has<Shoot, physics::RigidBody, physics::BoxCollider, render::Light, render::TorchLight>()},
        {"Weapon/flam", {}, false},
        {"Compass", has<physics::RigidBody>()},
        {"Camera", has<physics::RigidBody>()},
        {"Sat key", has<physics::RigidBody>()},
        {"Battery", has<physics::RigidBody>()},
        {"Letter", has<physics::RigidBody>()},
        {"Container", {}},
        {"Container/Satellite", has<SatelliteScript, audio::AudioSource>()},
        {"Container/Satellite/Battery-sat", {}},
        {"Container/Satellite/Keypad/Screen/LCD Light", has<render::Light>()},
        {"Ghost_01", has<GhostController, nav::NavAgent, physics::Collider>()},
        {"Ghost_01/Armature/Bone/Bone.001/Bone.002/Bone.003/Bone.004", {}},
        {"Maze1", {}},
        {"MazeBuilder", has<MazeGen>()},
        {"Canvas", {}},
        {"Canvas/Message", has<ui::Text>()},
        {"Canvas/Message2", has<ui::Text>()},
        {"Canvas/Take", has<ui::Button, ui::RawImage>()},
        {"Canvas/Use", has<ui::Button>()},
        {"Canvas/Use/Text", has<ui::Text>()},
        {"Canvas/Scompass", has<ui::RawImage>()},
        {"Canvas/IRCam", has<ui::RawImage>()},
        {"Canvas/Bulletzone", {}},
        {"Canvas/Bulletzone/Bullet1", has<ui::RawImage>()},
        {"Canvas/Bulletzone/Bullet5", has<ui::RawImage>()},
        {"Canvas/LetterUI", {}},
        {"Canvas/Pause", has<ui::Button>()},
        {"Canvas/PausePanel", {}},
        {"Canvas/PausePanel/Slider", has<ui::Slider>()},
        {"Canvas/PausePanel/Slider/Sensivalue", has<ui::Text>()},
        {"Canvas/PausePanel/MainButton", has<ui::Button>()},
        {"Canvas/PausePanel/Cancel", has<ui::Button>()},
        {"Canvas/PausePanel/Reward", has<ui::Button>()},
        {"Canvas/RewardButton", has<ui::Button, RewardScript>()},
        {"Canvas/RewardPanel", {}},
        {"Canvas/RewardPanel/Dropdown", has<ui::Dropdown>()},
        {"Canvas/RewardPanel/Message", has<ui::Text>()},
        {"Canvas/RewardPanel/Accept", has<ui::Button, GetReward>()},
        {"Canvas/Block", has<ui::Image>()},
        {"Canvas/Fondu", has<ui::Image, FonduScript>()},
        {"Canvas/DualTouchControls", {}},
        {"Canvas/Joystick", {}},
        {"Canvas/Joystick/Stick", has<input::Joystick>()},
        {"Canvas/Center", {}},
    });
    // Start states the scene must have.
    EXPECT_FALSE(find("RigidBodyFPSController/MainCamera").get<render::Light>()->enabled());
    // "Weapon" carries two separate light components, and each must start off.
    EXPECT_FALSE(find("Weapon").get<render::Light>()->enabled());
    EXPECT_FALSE(find("Weapon").get<render::TorchLight>()->enabled());
    EXPECT_FALSE(find("Container/Satellite/Keypad/Screen/LCD Light").get<render::Light>()->enabled());
    EXPECT_FALSE(find("Canvas/Scompass").get<ui::RawImage>()->enabled());
    EXPECT_FALSE(find("Canvas/IRCam").get<ui::RawImage>()->enabled());
    // Only the hit test is compared here, not whether the image is enabled.
    EXPECT_FALSE(find("Canvas/Block").get<ui::Image>()->hit_test);
    // Alpha 0 is fully transparent. Zero is exact in a float, so no tolerance is needed.
    EXPECT_EQ(find("Canvas/Fondu").get<ui::Image>()->color.a, 0.0f);
    EXPECT_EQ(find("Canvas/Use/Text").get<ui::Text>()->text, "Use");
    EXPECT_EQ(find("Canvas/RewardPanel/Dropdown").get<ui::Dropdown>()->options.size(), 7u);
    EXPECT_FALSE(find("Canvas/Fondu").get<FonduScript>()->fondu);
    EXPECT_FALSE(find("Weapon").get<Shoot>()->shoot);
    EXPECT_FALSE(find("Canvas/RewardButton").get<RewardScript>()->down);
    // The player starts inside the maze, in a cell near the middle, with the letter in front.
    const vd::Vec3 start = find("RigidBodyFPSController").position();
    // Grid lines lie at 10k - 7.5, so k = 50 and k = 51 give 492.5 and 502.5, and 497.5 is the
    // centre between them. Counting from 0, the player stands in cell 50 of 100 on both axes.
    EXPECT_NEAR(start.x, 497.5f, 1e-3f);
    EXPECT_NEAR(start.z, 497.5f, 1e-3f);
    // Only z is compared; the letter may stand to either side.
    EXPECT_GT(find("Letter").position().z, start.z);
}

TEST_F(ContractTest, the_menu_and_game_over_scenes_have_their_objects) {
    check("main", {
        {"Canvas/Play", has<ui::Button>()}, {"Canvas/About", has<ui::Button>()}, {"Canvas/Exit", has<ui::Button>()},
        {"Canvas/Loading", {}}, {"Canvas/TLoading", {}}, {"Canvas/Title", {}}, {"Canvas/Dev", {}},
        {"Menu", has<StartMenu>()},
    });
    // This camera's name has a space, unlike "MainCamera" under the player in the game scene. The
    // check of GameOver further down needs this scene to be the last one loaded.
    check("gameover", {
        {"Main Camera", has<audio::AudioSource>()}, {"Main Camera/Piano", has<audio::AudioSource>()},
        {"Canvas/Restart", has<ui::Button>()}, {"Canvas/Main Menu", has<ui::Button>()},
        {"Canvas/Loading", {}}, {"Canvas/TLoading", {}}, {"Canvas/Blood1", {}}, {"Canvas/Blood2", {}},
        {"Screen", has<GameOver>()},
    });
    EXPECT_FALSE(find("Screen").get<GameOver>()->show);
}

// The "(Clone)" suffix matters to game code: the ghost reacts to contact with an object named
// "Bullet(Clone)" and ignores one named "Wall(Clone)".
TEST_F(ContractTest, every_template_loads_and_clones_under_its_expected_name) {
    using namespace vd;
    struct Case {
        const char* name;
        // Called without a test for empty, so each case must supply it; calling an empty
        // std::function throws.
        std::function<bool(Object)> expected;
    } cases[] = {
        {"Bullet", has<physics::RigidBody, physics::Collider>()},
        {"Box", has<BreakScript, physics::RigidBody>()},
        {"Aircraft", has<AircraftController, physics::RigidBody, audio::AudioSource>()},
        {"AdManager", has<AdManagerScript>()},
        {"Compass", has<physics::RigidBody>()},
        {"Weapon", has<Shoot, physics::RigidBody>()},
        {"Camera", has<physics::RigidBody>()},
        {"Sat key", has<physics::RigidBody>()},
        {"Battery", has<physics::RigidBody>()},
    };
    // The scene already has objects called "Weapon", "Compass" and so on, so the suffix also tells
    // the clones from them. Clones are not removed between cases.
    open("SampleScene");
    for (const Case& c : cases) {
        auto prefab = resources().template_(c.name);
        // Fatal, since the next line dereferences the prefab. The message is built only on
        // failure, so last_error() is read right after the lookup that failed.
        ASSERT_TRUE(prefab) << c.name << ": " << resources().last_error();
        const Object clone = world().instantiate(*prefab);
        // The conversion to std::string is needed because two C strings cannot be joined with +.
        EXPECT_EQ(clone.name(), std::string(c.name) + "(Clone)");
        EXPECT_TRUE(clone.active_in_scene());
        EXPECT_TRUE(c.expected(clone)) << c.name;
    }
    // Every sound the game plays is a named clip.
    for (const char* clip : {"Amb_Burn", "Misc_Ghost", "shoot", "satcom", "satcom2", "saved", "JetEngine",
                             "Misc_Laugh", "Hit_Piano"})
        EXPECT_EQ(audio::clip(clip)->name, clip);
}

}  // namespace
}  // namespace game
