#include <benchmark/benchmark.h>

#include "maze/maze.h"
#include "platform/core/random.h"

namespace {

using MazeGeneration::Maze;

// A level's maze is carved once at load; budget under 1 ms for 100 x 100.
void BM_Carve(benchmark::State& state) {
    const auto side = std::int32_t(state.range(0));
    for (auto _ : state) {
        Maze maze(side, side);
        benchmark::DoNotOptimize(maze(0, 0));
    }
    state.SetItemsProcessed(state.iterations() * side * side);
}
BENCHMARK(BM_Carve)->Arg(100)->Unit(benchmark::kMicrosecond);

// The scripted path tests use: one std::function call per draw, for comparison with the default.
void BM_CarveScripted(benchmark::State& state) {
    const auto side = std::int32_t(state.range(0));
    vd::Generator gen(1);
    for (auto _ : state) {
        Maze maze(side, side, [&gen](std::int32_t bound) { return gen.next(bound); });
        benchmark::DoNotOptimize(maze(0, 0));
    }
    state.SetItemsProcessed(state.iterations() * side * side);
}
BENCHMARK(BM_CarveScripted)->Arg(100)->Unit(benchmark::kMicrosecond);

}  // namespace
