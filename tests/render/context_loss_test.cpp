// A phone may lose the GL context while the game is in the background: the renderer is made
// again on the new one and draws the same picture, textures and text included.
#include <SDL.h>
#include <gtest/gtest.h>

#include "app/game.h"
#include "platform/app/frame.h"
#include "platform/app/process.h"
#include "platform/audio/system.h"
#include "platform/render/components.h"
#include "platform/scene/world.h"
#include "platform/window/display.h"
#include "tests/render/render_fixture.h"

namespace vd {
namespace {

// A textured wall before the start menu's words: shapes, textures, the font atlas, the programs.
void build_scene() {
    Object cam = world().create("Camera");
    cam.add<render::Camera>();
    Object wall = world().create("Wall");
    wall.set_position({0, 0, 4});
    auto* mesh = wall.add<render::Mesh>();
    mesh->size = {3, 2, 0.5f};
    mesh->texture = "wall";
}

render::Picture picture(window::Display& display) {
    display.renderer().draw();
    render::Picture p;
    std::string error;
    EXPECT_TRUE(display.renderer().capture(p, error)) << error;
    return p;
}

TEST(ContextLoss, a_lost_context_is_replaced_and_the_renderer_made_again_draws_the_same_frame) {
    std::string error;
    auto display = test::open_display({320, 180}, error);
    if (!display) GTEST_SKIP() << "no GL context can be created on this machine: " << error;
    audio::configure({audio::Output::Silent, ""});
    game::install();
    start_process({});
    display->attach();
    ASSERT_TRUE(world().load_now("main"));
    world().run_starts();
    build_scene();
    run_frame();
    const render::Picture before = picture(*display);

    // What a phone's driver does when it cannot keep the context: a new one in its place, the
    // old one and every object in it gone, and SDL's word that it happened.
    SDL_Window* window = SDL_GL_GetCurrentWindow();
    SDL_GLContext old = SDL_GL_GetCurrentContext();
    ASSERT_TRUE(window && old);
    SDL_GLContext fresh = SDL_GL_CreateContext(window);
    ASSERT_TRUE(fresh) << SDL_GetError();
    SDL_GL_DeleteContext(old);
    SDL_GL_MakeCurrent(window, fresh);
    SDL_Event reset{};
    reset.type = SDL_RENDER_DEVICE_RESET;
    SDL_PushEvent(&reset);

    const render::Renderer* lost = &display->renderer();
    run_frame();  // its input step sees the reset
    EXPECT_NE(&display->renderer(), lost) << "the renderer is made again";
    const render::Picture after = picture(*display);
    ASSERT_EQ(after.width, before.width);
    ASSERT_EQ(after.height, before.height);
    EXPECT_TRUE(after.rgba == before.rgba) << "the same frame on the new context";
    display.reset();  // deletes the window's context: the new one, not the lost one
    stop_process();
}

}  // namespace
}  // namespace vd
