// The phone's start-up, run here: a fresh process on the real clock, the start menu in a window,
// frames until the game quits.
#include <gtest/gtest.h>

#include "app/window_play.h"
#include "platform/app/frame.h"
#include "platform/audio/system.h"
#include "platform/scene/world.h"
#include "tests/render/render_fixture.h"

namespace {

TEST(PhoneEntry, opens_the_start_menu_in_a_window_and_plays_until_the_game_quits) {
    vd::audio::configure({vd::audio::Output::Silent, ""});
    {
        // The GL driver's modules, loaded once and kept (test::open_display): the entry's own
        // window then leaves no module to unload, whose blocks the leak check would report.
        std::string error;
        if (!vd::test::open_display({64, 64}, error)) GTEST_SKIP() << "no GL context can be created here: " << error;
    }
    int frames = 0;
    bool menu_shown = false;
    vd::set_frame_prologue([&] {
        menu_shown = menu_shown || vd::world().find("Canvas/Play");
        if (++frames == 30) vd::quit_application();
    });
    vd::window::Options options;
    options.offscreen = true;
    options.vsync = false;
    EXPECT_EQ(game::play_in_window(options), 0);
    vd::set_frame_prologue({});
    vd::clear_quit();
    EXPECT_EQ(frames, 30);
    EXPECT_TRUE(menu_shown);
}

}  // namespace
