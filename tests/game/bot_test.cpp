// The autoplay bot in the situations that once kept a run from ending.
#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>

#include "bot/autoplay.h"
#include "game_fixture.h"
#include "objectives/break_script.h"
#include "objectives/satellite_script.h"
#include "platform/ads/ads.h"
#include "platform/input/input.h"
#include "platform/nav/components.h"
#include "platform/nav/path_finder.h"
#include "platform/ui/graphics.h"

namespace game {
namespace {

using vd::Object;
using vd::Vec3;

class BotTest : public test::GameTest {
protected:
    void SetUp() override {
        test::GameTest::SetUp();
        open("SampleScene");
        frames(1);
        vd::nav::system()->wait();
        // The ghost stands still far off unless a test brings it.
        ghost().get<GhostController>()->set_enabled(false);
        ghost().get<vd::nav::NavAgent>()->set_enabled(false);
        ghost().set_position({900, 0.25f, 900});
        frames(1);
    }
    static Object ghost() { return vd::world().find("Ghost_01"); }
    static Object body() { return vd::world().find("RigidBodyFPSController"); }
    // Plays with the bot until `done`, at most `cap` frames; the frames played.
    int play(int cap, const std::function<bool()>& done) {
        int n = 0;
        for (; n < cap && !done(); ++n) {
            bot.act();
            vd::run_frame();
            if (vd::ads::pending() > 0) usleep(200);  // the network answers on its own thread
        }
        return n;
    }
    static bool message_is(const char* text) {
        auto* line = vd::world().find("Canvas/Message2").get<vd::ui::Text>();
        return line && line->text == text;
    }
    // The item loose at `at`, out of its box if it was boxed.
    static Object put(const std::string& name, Vec3 at) {
        if (Object box = find("Box-" + name)) {
            box.get<BreakScript>()->breakbox();
            vd::world().destroy(box);
        }
        Object item = find(name);
        item.set_position(at);
        // As breaking the box with the axe would have told the player.
        if (name == "Battery") player().battery = item;
        if (name == "Sat key") player().key = item;
        return item;
    }
    // The cell centre among the maze's four corners with the longest route to the satellite.
    static Vec3 far_corner(float* route) {
        vd::nav::PathFinder finder(vd::nav::system()->mesh());
        const Vec3 satellite = find("Container/Satellite").position();
        Vec3 best;
        *route = 0;
        for (Vec3 c : {Vec3(7.5f, 0, 7.5f), Vec3(997.5f, 0, 7.5f), Vec3(7.5f, 0, 997.5f), Vec3(997.5f, 0, 997.5f)}) {
            const float length = finder.find_path(c, {satellite.x, 0, satellite.z}).length();
            if (length > *route) {
                *route = length;
                best = c;
            }
        }
        return best;
    }
    // The player at `at`, with an item a step in front.
    void start_at(Vec3 at, const std::string& item) {
        body().set_position({at.x, body().position().y, at.z});
        body().set_euler_angles({0, 0, 0});
        put(item, {at.x, 0.5f, at.z + 1.2f});
        frames(2);
    }
    Autoplay bot;
};

TEST_F(BotTest, a_teleport_to_the_satellite_for_the_battery_leaves_one_for_the_key) {
    float route = 0;
    const Vec3 corner = far_corner(&route);
    ASSERT_GT(route, 900.0f);  // far more than the frames below could walk
    vd::world().destroy(find("Letter"));
    vd::LogCapture log;
    start_at(corner, "Battery");
    play(3000, [] { return SatelliteScript::shared.battery; });
    ASSERT_TRUE(SatelliteScript::shared.battery);

    start_at(corner, "Sat key");  // the same long way with the key
    const int frames_taken = play(3000, [] { return SatelliteScript::shared.key; });
    EXPECT_TRUE(SatelliteScript::shared.key) << "still walking after " << frames_taken << " frames";
    EXPECT_EQ(log.count("autoplay: teleported next to the satellite"), 2u);
}

TEST_F(BotTest, the_ghost_close_at_the_satellite_does_not_send_the_bot_there_again_and_again) {
    // Just landed by the satellite with the key, the battery in, the ghost a few steps off.
    find("Container/Satellite").get<SatelliteScript>()->place_battery();
    vd::world().destroy(find("Letter"));
    const Vec3 dish = find("Container").position();
    start_at(dish - Vec3(3, 0, 0), "Sat key");
    ghost().set_position(body().position() + Vec3(0, -0.65f, 5));
    vd::LogCapture log;
    const int frames_taken = play(1200, [] { return SatelliteScript::shared.key; });
    EXPECT_TRUE(SatelliteScript::shared.key) << "after " << frames_taken << " frames";
    EXPECT_EQ(log.count("autoplay: the ghost is close: watching a video for a help"), 0u);
}

TEST_F(BotTest, a_teleport_before_the_letter_was_read_leaves_it_behind) {
    Object letter = find("Letter");
    ASSERT_TRUE(letter);
    body().set_position(letter.position() + Vec3(40, 0.8f, 0));  // as a teleport away would
    vd::LogCapture log;
    play(300, [&] { return log.contains("autoplay: leaving the letter behind"); });
    EXPECT_TRUE(log.contains("autoplay: leaving the letter behind"));
    for (const std::string& line : log.lines()) EXPECT_EQ(line.rfind("autoplay: heading for Letter", 0), std::string::npos);
    EXPECT_TRUE(letter);  // still where it was
}

TEST_F(BotTest, the_weapon_taken_along_with_an_item_is_dropped_and_the_run_goes_on) {
    // It turns Use into Shoot: the bot looks up, away from everything, and presses Take.
    vd::world().destroy(find("Letter"));
    const Vec3 at = body().position();
    Object weapon = put("Weapon", {at.x, 0.5f, at.z + 1.2f});
    player().weapon = weapon;
    body().get<vd::input::FirstPersonController>()->face(weapon.position());
    frames(1);
    player().OnClick();
    ASSERT_TRUE(shared().h_weapon);
    play(300, [] { return !shared().h_weapon; });
    EXPECT_FALSE(shared().h_weapon);
    EXPECT_FALSE(weapon.parent());
}

TEST_F(BotTest, an_item_lying_in_line_with_the_weapon_is_taken_alone) {
    vd::world().destroy(find("Letter"));
    const Vec3 at = body().position();
    player().battery = put("Battery", {at.x, 0.3f, at.z + 1.2f});
    player().weapon = put("Weapon", {at.x, 0.3f, at.z + 1.5f});  // just behind it, as it would be taken along
    frames(30);                                                  // both come to rest
    vd::LogCapture log;
    play(600, [] { return shared().h_battery; });
    EXPECT_TRUE(shared().h_battery);
    EXPECT_FALSE(shared().h_weapon);
    EXPECT_EQ(log.count("autoplay: took Battery"), 1u);
}

}  // namespace
}  // namespace game
