// Drawing the game's start view at 1280 × 720 offscreen (on this machine: Mesa's software
// rasteriser). Each iteration waits for the GPU (glFinish), so the time is the whole frame's.
// With VD_SCREENSHOT=FILE set, the view measured is also saved as a PNG.
#include <GLES3/gl3.h>
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "app/game.h"
#include "platform/app/frame.h"
#include "platform/app/process.h"
#include "platform/render/components.h"
#include "platform/scene/world.h"
#include "platform/window/display.h"

namespace {

std::unique_ptr<vd::window::Display> open_start_view(benchmark::State& state) {
    game::install();
    vd::ProcessOptions options;
    options.seed = 1;
    vd::start_process(options);
    std::string error;
    auto display = vd::window::open_offscreen({1280, 720}, error);
    if (!display) {
        state.SkipWithError(error.c_str());
        return nullptr;
    }
    vd::world().load_now("SampleScene");
    vd::world().run_starts();
    // The batches are built and the shaders compiled outside the measurement.
    vd::run_frame();
    vd::run_frame();
    glFinish();
    return display;
}

void report(benchmark::State& state, vd::window::Display& display) {
    const auto s = display.renderer().stats();
    state.counters["draw_calls"] = s.draw_calls;
    state.counters["triangles"] = double(s.triangles);
    if (const char* path = std::getenv("VD_SCREENSHOT")) {
        std::string error;
        if (!display.renderer().screenshot(path, error)) state.SkipWithError(error.c_str());
    }
}

void BM_DrawStartView(benchmark::State& state) {
    auto display = open_start_view(state);
    if (!display) return;
    for (auto _ : state) {
        display->renderer().draw();
        glFinish();
    }
    report(state, *display);
}
BENCHMARK(BM_DrawStartView)->Unit(benchmark::kMillisecond);

// The whole frame: the game's steps, physics and navigation, then the draw.
void BM_FrameWithStartView(benchmark::State& state) {
    auto display = open_start_view(state);
    if (!display) return;
    for (auto _ : state) {
        vd::run_frame();
        glFinish();
    }
    report(state, *display);
}
BENCHMARK(BM_FrameWithStartView)->Unit(benchmark::kMillisecond);

// A mesh that stands still appearing (and the last one going): the maze's static batches are
// sorted and uploaded anew.
void BM_RebuildStaticBatches(benchmark::State& state) {
    auto display = open_start_view(state);
    if (!display) return;
    vd::Object last;
    for (auto _ : state) {
        if (last) vd::world().destroy(last);
        vd::world().flush_destroys();
        last = vd::world().create("Marker");
        last.set_position({497.5f, 1, 505});
        last.add<vd::render::Mesh>();
        display->renderer().draw();
        glFinish();
    }
    report(state, *display);
}
BENCHMARK(BM_RebuildStaticBatches)->Unit(benchmark::kMillisecond);

}  // namespace
