/*
 * Draws staged views of the game to PNG files in /tmp and prints draw counts and a frame rate for
 * a person to judge; apart from the first scene load in each test, results are saved or printed,
 * not checked. The first test takes several shots from one loaded scene, so a panel, light or
 * position that must not show in a later shot is put back first. The second opens a real window,
 * runs the game loop against the clock and has another thread end it.
 */
#include "tests/render/render_fixture.h"
#include "platform/input/input.h"
#include "platform/ui/graphics.h"
namespace vd::test {
TEST_F(RenderTest, DebugShots) {
    renderer().resize({1280, 720});
    ASSERT_TRUE(world().load_now("SampleScene"));
    world().run_starts();
    run_frame();
    Object ghost = world().find("Ghost_01");
    ghost.set_position({497.5f, 0.25f, 505});
    for (int i = 0; i < 3; ++i) run_frame();
    // Placed again, so that a move made during the three frames does not shift the ghost in the
    // shot.
    ghost.set_position({497.5f, 0.25f, 505});
    renderer().resize({1280, 720});
    std::string e;
    renderer().draw();
    renderer().screenshot("/tmp/ghost.png", e);
    auto s = renderer().stats();
    printf("ghost: draws %d tris %ld batches %d/%d dyn %d\n", s.draw_calls, (long)s.triangles, s.batches_drawn, s.batches, s.dynamic_meshes);
    Object cam = world().find("RigidBodyFPSController/MainCamera");
    {
        auto* fpc = world().find("RigidBodyFPSController").get<input::FirstPersonController>();
        fpc->face(world().find("Letter").position());
        renderer().draw();
        renderer().screenshot("/tmp/letter.png", e);
        auto s2 = renderer().stats();
        printf("letter: draws %d tris %ld\n", s2.draw_calls, (long)s2.triangles);
        Object player = world().find("RigidBodyFPSController");
        player.set_position({497.5f, 12, 497.5f});
        cam.set_local_euler_angles({25, 0, 0});
        renderer().draw();
        renderer().screenshot("/tmp/high.png", e);
        s2 = renderer().stats();
        printf("high: draws %d tris %ld batches %d/%d\n", s2.draw_calls, (long)s2.triangles, s2.batches_drawn, s2.batches);
        player.set_position({497.5f, 0.9f, 497.5f});
        cam.set_local_euler_angles({0, 0, 0});
    }
    cam.get<render::Light>()->set_enabled(true);
    world().find("Canvas/IRCam").get<ui::RawImage>()->set_enabled(true);
    world().find("Canvas/LetterUI").set_active(true);
    renderer().draw();
    renderer().screenshot("/tmp/ir.png", e);
    world().find("Canvas/LetterUI").set_active(false);
    world().find("Canvas/PausePanel").set_active(true);
    world().find("Canvas/IRCam").get<ui::RawImage>()->set_enabled(false);
    cam.get<render::Light>()->set_enabled(false);
    renderer().draw();
    renderer().screenshot("/tmp/pause.png", e);
    world().find("Canvas/PausePanel").set_active(false);
    world().find("Canvas/RewardPanel").set_active(true);
    renderer().draw();
    renderer().screenshot("/tmp/reward.png", e);
    // Loading, run_starts and one frame come in this order before drawing, as for the first scene.
    world().load_now("main"); world().run_starts(); run_frame();
    renderer().draw();
    renderer().screenshot("/tmp/menu.png", e);
    world().load_now("gameover"); world().run_starts(); run_frame();
    renderer().draw();
    renderer().screenshot("/tmp/gameover.png", e);
}
}
#include <thread>
#include <chrono>
#include "platform/core/log.h"
namespace vd::test {
TEST(DebugWindowed, RunsPaced) {
    if (!getenv("DISPLAY")) GTEST_SKIP();
    game::install();
    ProcessOptions options; options.seed = 1; options.real_clock = true;
    start_process(options);
    add_log_sink(stdout_sink());
    ASSERT_TRUE(world().load_now("SampleScene"));
    world().run_starts();
    // run_windowed holds this thread until the application quits, so the request comes from a
    // second one.
    std::thread t([] { std::this_thread::sleep_for(std::chrono::seconds(2)); quit_application(); });
    auto t0 = std::chrono::steady_clock::now();
    auto f0 = world().frame();
    window::Options o; o.size = {800, 450};
    bool ok = window::run_windowed(o, [] {}, [](bool) {});
    auto dt = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    // Joined after the time is taken, so if the window loop returns early the rest of the sleep is
    // not counted. A std::thread destroyed while still joinable would end the process.
    t.join();
    // 120 frames in 2 seconds would print 60.0 fps; opening the window counts towards the time.
    printf("windowed ok=%d frames=%ld in %.2fs = %.1f fps\n", ok, long(world().frame() - f0), dt, (world().frame() - f0) / dt);
    clear_log_sinks();
}
}
