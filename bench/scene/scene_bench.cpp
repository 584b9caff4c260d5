// Loading the game scene headless: from the load request to its first frame (the maze carved
// and its 10,201 walls cloned under "Maze1").
#include <benchmark/benchmark.h>

#include "app/game.h"
#include "platform/app/frame.h"
#include "platform/app/process.h"
#include "platform/scene/world.h"

namespace {

void start() {
    game::install();
    vd::ProcessOptions options;
    options.seed = 1;
    vd::start_process(options);
}

void BM_SampleSceneToFirstFrame(benchmark::State& state) {
    start();
    for (auto _ : state) {
        vd::world().load_now("SampleScene");
        vd::run_frame();
        benchmark::DoNotOptimize(vd::world().object_count());
    }
    state.counters["objects"] = double(vd::world().object_count());
}
BENCHMARK(BM_SampleSceneToFirstFrame)->Unit(benchmark::kMillisecond);

void BM_FrameWithWalls(benchmark::State& state) {
    start();
    vd::world().load_now("SampleScene");
    vd::run_frame();
    for (auto _ : state) vd::run_frame();
}
BENCHMARK(BM_FrameWithWalls)->Unit(benchmark::kMicrosecond);

}  // namespace
