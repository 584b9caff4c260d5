// The console's number arguments on the game scene: each command takes its range and no more.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "game_fixture.h"
#include "platform/app/console.h"
#include "platform/input/input.h"

namespace game::test {
namespace {

using json = nlohmann::json;

// Sends command lines to the console on the maze scene and checks the JSON replies and the state
// left behind. The first test gives arguments that must be refused: it copies the body's pose, the
// clock and the frame count beforehand, expects an error for each line, then compares. The second
// gives values at the ends of the ranges and expects no error. The fixture adds nothing to
// GameTest.
class ConsoleTest : public GameTest {};

TEST_F(ConsoleTest, numbers_out_of_range_are_refused_with_the_commands_range_and_change_nothing) {
    open("SampleScene");
    frames(2);
    const vd::Object body = find("RigidBodyFPSController");
    const vd::Vec3 at = body.position();
    const vd::Vec3 facing = body.euler_angles();
    const std::int64_t ticks = vd::clock().ticks();
    const std::int64_t frame = vd::world().frame();

    // 1e39 is more than a float can hold, and nan fails every ordered comparison, so a check that
    // only rejects "less than" and "more than" would let it through. Three numbers where two are
    // due get the same usage text as a number out of range. The step in "clock +-1e11" is -1e11
    // seconds, which ends below -62135596800 from any clock under 37864403200.
    struct Case {
        const char* line;
        const char* error;
    } cases[] = {
        {"place RigidBodyFPSController 1e39 0 0", "usage: place PATH X Y Z (each from -100000 to 100000)"},
        {"place RigidBodyFPSController 100001 0 0", "usage: place PATH X Y Z (each from -100000 to 100000)"},
        {"place RigidBodyFPSController 0 nan 0", "usage: place PATH X Y Z (each from -100000 to 100000)"},
        {"place RigidBodyFPSController 0 0 -inf", "usage: place PATH X Y Z (each from -100000 to 100000)"},
        {"clock +1e300", "usage: clock +SECONDS | clock =UNIX (the clock stays within Unix seconds -62135596800 "
                         "to 253402300799, the years 1 to 9999)"},
        {"clock =99999999999999", "usage: clock +SECONDS | clock =UNIX (the clock stays within Unix seconds "
                                  "-62135596800 to 253402300799, the years 1 to 9999)"},
        {"clock +-1e11", "usage: clock +SECONDS | clock =UNIX (the clock stays within Unix seconds -62135596800 "
                         "to 253402300799, the years 1 to 9999)"},
        {"clock =nan", "usage: clock +SECONDS | clock =UNIX (the clock stays within Unix seconds -62135596800 to "
                       "253402300799, the years 1 to 9999)"},
        {"frames 1e9", "usage: frames N (a whole number from 0 to 100000000)"},
        {"frames -1", "usage: frames N (a whole number from 0 to 100000000)"},
        {"frames 2.5", "usage: frames N (a whole number from 0 to 100000000)"},
        {"stick 1.5 0", "usage: stick X Y (each from -1 to 1)"},
        {"stick 0 nan", "usage: stick X Y (each from -1 to 1)"},
        {"stick 0.5 0.5 0.5", "usage: stick X Y (each from -1 to 1)"},
        {"look 1e30 0", "usage: look DX DY (degrees, each from -3600 to 3600)"},
        {"look 0 -inf", "usage: look DX DY (degrees, each from -3600 to 3600)"},
        {"look 1 2 3", "usage: look DX DY (degrees, each from -3600 to 3600)"},
        {"tap_at 1921 10", "usage: tap_at X Y (canvas units, X from 0 to 1920, Y from 0 to 1080)"},
        {"tap_at 10 1e39", "usage: tap_at X Y (canvas units, X from 0 to 1920, Y from 0 to 1080)"},
        {"tap_at -1 10", "usage: tap_at X Y (canvas units, X from 0 to 1920, Y from 0 to 1080)"},
    };
    // The reply must equal an object with the error alone, so an extra field fails too. The
    // parentheses round the json value keep the macro from splitting its arguments at the inner
    // comma.
    for (const Case& k : cases) EXPECT_EQ(vd::console().execute(k.line), (json{{"error", k.error}})) << k.line;

    EXPECT_EQ(body.position(), at);
    // Compared before the frame below is run, as a frame can itself move these on.
    EXPECT_EQ(vd::clock().ticks(), ticks);
    EXPECT_EQ(vd::world().frame(), frame);
    EXPECT_EQ(vd::input::stick(), vd::Vec2(0));
    frames(1);  // a refused look is not turned on the next frame either
    EXPECT_EQ(body.euler_angles(), facing);
}

TEST_F(ConsoleTest, numbers_at_the_ends_of_their_ranges_are_taken) {
    open("SampleScene");
    const char* lines[] = {"place Letter 100000 -100000 0", "clock =253402300799", "clock =-62135596800",
                           "clock +0",     "frames 0",  "stick -1 1", "look -3600 3600", "tap_at 1920 1080",
                           "tap_at 0 0"};
    for (const char* line : lines) EXPECT_FALSE(vd::console().execute(line)->contains("error")) << line;
    // The low end is set after the high one and +0 adds nothing to it, so the clock must rest
    // here; with the two swapped it would stand at 253402300799.
    EXPECT_EQ(vd::clock().unix_seconds(), -62'135'596'800);
}

}  // namespace
}  // namespace game::test
