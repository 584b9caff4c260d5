// Navigation on the 100 x 100 maze. Run pinned to two cores for the figures in README.md:
//   taskset -c 0,1 bench_nav --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include <DetourAlloc.h>
#include <RecastAlloc.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <random>
#include <string>

#include "platform/nav/nav.h"
#include "tests/nav/maze_world.h"

namespace vd::nav {
namespace {

using Clock = std::chrono::steady_clock;

// Live and peak bytes held by Recast and Detour, counted through their allocator hooks.
std::atomic<std::size_t> g_live{0}, g_peak{0};

// Stores the requested size in a 16-byte header before the block, so that counted_free can
// subtract it without being told. A full 16 bytes, more than a size needs, keeps the alignment
// malloc gave. A request for 100 bytes takes 116 from malloc and counts as 100.
void* counted_alloc(std::size_t size) {
    auto* block = static_cast<std::size_t*>(std::malloc(size + 16));
    if (!block) return nullptr;
    *block = size;
    // The atomic add yields the new total, including this block and whatever other threads hold.
    const std::size_t live = g_live += size;
    std::size_t peak = g_peak;
    // A failed exchange reloads `peak`, so the loop ends either when this total is stored or when
    // another thread has already stored one at least as high.
    while (live > peak && !g_peak.compare_exchange_weak(peak, live)) {
    }
    return reinterpret_cast<char*>(block) + 16;
}
void counted_free(void* p) {
    // Null has no header to step back to.
    if (!p) return;
    auto* block = reinterpret_cast<std::size_t*>(static_cast<char*>(p) - 16);
    g_live -= *block;
    std::free(block);
}
// The two libraries pass different hint types, hence two wrappers. The hint itself is not used.
void* rc_alloc(std::size_t size, rcAllocHint) {
    return counted_alloc(size);
}
void* dt_alloc(std::size_t size, dtAllocHint) {
    return counted_alloc(size);
}

// Before main, so that no block is freed by a different allocator than the one that made it.
const bool g_hooked = [] {
    // Both libraries share one pair of counters, so the figures are the sum of Recast's and
    // Detour's blocks.
    rcAllocSetCustom(rc_alloc, counted_free);
    dtAllocSetCustom(dt_alloc, counted_free);
    // The value carries nothing: it lets the lambda run as the initializer of a namespace-scope
    // constant.
    return true;
}();

double mib(std::size_t bytes) {
    return double(bytes) / (1024.0 * 1024.0);
}

// The VmHWM line gives the process's peak resident size in kB, hence the division by 1024. stod
// skips the blanks after the label and stops at the unit. Where the file or the line does not
// exist, the result is 0.
double peak_rss_mib() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
    return 0.0;
}

// Built on first use and then kept, so the benchmarks that call it measure the same maze.
const testing::MazeWorld& world() {
    static const testing::MazeWorld w = testing::make_maze_world(100, 100, 7);
    return w;
}

// The first caller pays for the bake, so call it before the timed loop. The mesh stays until the
// process ends, and its bytes stay in `g_live`, which is why BM_Bake subtracts what was live
// beforehand.
NavMesh& baked() {
    static NavMesh* mesh = [] {
        auto* m = new NavMesh;
        m->bake(world().geometry);
        m->wait();
        return m;
    }();
    return *mesh;
}

// Takes a copy, so sorting leaves the caller's samples in order. The index is q times the count,
// capped at the last: of 1,000 samples, 0.5 picks index 500, 0.99 picks 990 and 1.0 picks 999, the
// maximum. The vector must not be empty.
double percentile(std::vector<double> v, double q) {
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, std::size_t(q * double(v.size())))];
}

std::vector<std::pair<glm::vec3, glm::vec3>> random_pairs(int count) {
    // A fixed seed, so repeated runs of one build ask the same queries. A start and its end may
    // fall on the same cell.
    std::mt19937 rng(11);
    std::uniform_int_distribution<int> cell(0, 99);
    std::vector<std::pair<glm::vec3, glm::vec3>> pairs;
    for (int i = 0; i < count; ++i)
        pairs.push_back(
            {testing::cell_center(cell(rng), cell(rng)), testing::cell_center(cell(rng), cell(rng))});
    return pairs;
}

// Args: cell size in tenths, tile size in cells, threads (0 = all), partition.
void BM_Bake(benchmark::State& state) {
    Settings s;
    s.cell_size = float(state.range(0)) / 10.0f;
    s.tile_size = int(state.range(1));
    s.threads = int(state.range(2));
    s.partition = Partition(state.range(3));
    const Geometry& g = world().geometry;
    BakeProgress p;
    double start_ms = 0.0;
    for (auto _ : state) {
        // The peak restarts from what is live now, so an earlier, larger bake does not show up in
        // this one's figure.
        g_peak = g_live.load();
        const std::size_t before = g_live;
        NavMesh mesh;
        const auto t0 = Clock::now();
        mesh.bake(g, s);
        // Covers the bake() call alone, the part its caller is held up for; the wait for the
        // remaining work follows and counts only in the benchmark's own time.
        start_ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
        mesh.wait();
        p = mesh.progress();
        // Overwritten in each iteration, so the last bake's peak is the one reported, like the
        // figures after the loop.
        state.counters["peak_MiB"] = mib(g_peak - before);
    }
    state.counters["bake_call_ms"] = start_ms;
    state.counters["tiles"] = p.tiles_total;
    state.counters["failed"] = p.tiles_failed;
    state.counters["polygons"] = p.polygons;
    state.counters["mesh_MiB"] = mib(p.bytes);
}
// The product gives 2 x 2 x 3 x 1 = 12 combinations, and the two Args lines add the other
// partitions at a single setting. Real time is used because the work runs on threads whose CPU
// time the calling thread would not show.
BENCHMARK(BM_Bake)
    ->ArgNames({"cell", "tile", "threads", "partition"})
    ->ArgsProduct({{10, 5}, {32, 64}, {1, 2, 0}, {int(Partition::Layers)}})
    ->Args({10, 32, 2, int(Partition::Monotone)})
    ->Args({10, 32, 2, int(Partition::Watershed)})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

// 1,000 queries between random cells: whole searches (find_path), median and worst.
void BM_FindPath(benchmark::State& state) {
    // Made before the loop, so neither the bake nor the finder's setup is timed.
    PathFinder finder(baked());
    const auto pairs = random_pairs(1000);
    std::vector<double> ms;
    int partial = 0;
    double corners = 0.0;
    for (auto _ : state) {
        // The samples and the partial count start anew each iteration and describe the last one.
        // `corners` keeps adding up, so it is divided by pairs times iterations at the end.
        ms.clear();
        partial = 0;
        for (const auto& [a, b] : pairs) {
            const auto t0 = Clock::now();
            const Path path = finder.find_path(a, b);
            ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
            partial += path.status != PathStatus::Complete;
            corners += double(path.corners.size());
        }
    }
    state.counters["median_ms"] = percentile(ms, 0.5);
    state.counters["p99_ms"] = percentile(ms, 0.99);
    state.counters["max_ms"] = percentile(ms, 1.0);
    state.counters["partial"] = partial;
    state.counters["corners"] = corners / double(pairs.size() * state.iterations());
}
// One iteration is all 1,000 queries, so the time column is their total; the cost of a single
// query is in the counters.
BENCHMARK(BM_FindPath)->Unit(benchmark::kMillisecond)->Iterations(1);

// How costs grow with the maze: 50 x 50, 100 x 100 (the game's), 200 x 200, seed 7.
const testing::MazeWorld& world_of(int n) {
    // A std::map does not move its elements when it grows, so references handed out earlier stay
    // valid as further sizes are added.
    static std::map<int, testing::MazeWorld> worlds;
    auto it = worlds.find(n);
    if (it == worlds.end()) it = worlds.emplace(n, testing::make_maze_world(n, n, 7)).first;
    return it->second;
}

// A cell is one number from 0 to n * n - 1, which callers split into x = c / n and y = c % n: with
// n = 100, cell 1234 is (12, 34).
std::vector<std::pair<int, int>> random_cell_pairs(int n, int count) {
    std::mt19937 rng(11);
    std::uniform_int_distribution<int> cell(0, n * n - 1);
    std::vector<std::pair<int, int>> pairs;
    for (int i = 0; i < count; ++i) pairs.emplace_back(cell(rng), cell(rng));
    return pairs;
}

// The bake on two threads, default settings.
void BM_BakeSize(benchmark::State& state) {
    const testing::MazeWorld& w = world_of(int(state.range(0)));
    Settings s;
    s.threads = 2;
    BakeProgress p;
    for (auto _ : state) {
        NavMesh mesh;
        mesh.bake(w.geometry, s);
        // Inside the loop, so the time covers the finished bake and not just its start.
        mesh.wait();
        p = mesh.progress();
    }
    state.counters["polygons"] = p.polygons;
    state.counters["failed"] = p.tiles_failed;
}
BENCHMARK(BM_BakeSize)->ArgName("n")->Arg(50)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// find_path between 1,000 random cell pairs (corners included).
void BM_FindPathSize(benchmark::State& state) {
    const int n = int(state.range(0));
    const testing::MazeWorld& w = world_of(n);
    // Baked here for the size asked, since baked() holds only the 100 x 100 maze; this happens
    // before the timed loop.
    NavMesh mesh;
    mesh.bake(w.geometry);
    mesh.wait();
    PathFinder finder(mesh);
    std::vector<double> ms;
    int partial = 0;
    for (auto _ : state) {
        ms.clear();
        partial = 0;
        // The generator is seeded afresh on each call, so BM_CellSearchSize gets the same pairs
        // for the same n.
        for (const auto& [a, b] : random_cell_pairs(n, 1000)) {
            const auto t0 = Clock::now();
            const Path path = finder.find_path(testing::cell_center(a / n, a % n), testing::cell_center(b / n, b % n));
            ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
            partial += path.status != PathStatus::Complete;
        }
    }
    state.counters["median_ms"] = percentile(ms, 0.5);
    state.counters["p99_ms"] = percentile(ms, 0.99);
    state.counters["max_ms"] = percentile(ms, 1.0);
    state.counters["partial"] = partial;
}
BENCHMARK(BM_FindPathSize)->ArgName("n")->Arg(50)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond)->Iterations(1);

// The reference beside it: a breadth-first search over the cells' corridor graph between the same
// pairs, stopping at the target, with the route of cells read back.
void BM_CellSearchSize(benchmark::State& state) {
    using MazeGeneration::CellState;
    const int n = int(state.range(0));
    const testing::MazeWorld& w = world_of(n);
    // `from` holds the cell each cell was reached from, or -1 while unreached. A cell is queued at
    // most once, so n * n places are enough and the queue never wraps.
    std::vector<int> from(std::size_t(n * n)), queue(std::size_t(n * n)), route;
    std::vector<double> ms;
    for (auto _ : state) {
        ms.clear();
        for (const auto& [a, b] : random_cell_pairs(n, 1000)) {
            const auto t0 = Clock::now();
            // Part of the measured time: each query pays for clearing the whole grid, however near
            // its target is.
            std::fill(from.begin(), from.end(), -1);
            int head = 0, tail = 0;
            queue[std::size_t(tail++)] = a;
            // The start is its own predecessor, which marks it as reached so that no neighbour
            // queues it again.
            from[std::size_t(a)] = a;
            while (head < tail && from[std::size_t(b)] < 0) {
                const int c = queue[std::size_t(head++)], x = c / n, y = c % n;
                const CellState cell = w.cells[std::size_t(c)];
                // Marks a cell when it is queued, not when it is taken out; otherwise two
                // neighbours could both queue it.
                const auto visit = [&](bool open, int next) {
                    if (open && from[std::size_t(next)] < 0) {
                        from[std::size_t(next)] = c;
                        queue[std::size_t(tail++)] = next;
                    }
                };
                // Neighbours in y are 1 apart and in x they are n apart. The border tests are
                // needed because the numbers run on from one x to the next: with n = 50, cell 50
                // is (1, 0), and 49 is (0, 49), not its neighbour.
                visit(y > 0 && !has(cell, CellState::Top), c - 1);
                visit(y < n - 1 && !has(cell, CellState::Bottom), c + 1);
                visit(x > 0 && !has(cell, CellState::Left), c - n);
                visit(x < n - 1 && !has(cell, CellState::Right), c + n);
            }
            route.clear();
            // Follows the predecessors back, so the route runs from the target to the start and
            // leaves the start out; equal cells give an empty route. The target must have been
            // reached, which holds while the maze connects all its cells.
            for (int c = b; c != a; c = from[std::size_t(c)]) route.push_back(c);
            benchmark::DoNotOptimize(route.data());
            ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        }
    }
    state.counters["median_ms"] = percentile(ms, 0.5);
    state.counters["p99_ms"] = percentile(ms, 0.99);
    state.counters["max_ms"] = percentile(ms, 1.0);
}
BENCHMARK(BM_CellSearchSize)->ArgName("n")->Arg(50)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond)->Iterations(1);

// The same queries sliced: the worst single step() at a budget is what one frame pays.
void BM_SlicedStep(benchmark::State& state) {
    PathFinder finder(baked());
    const auto pairs = random_pairs(1000);
    const int budget = int(state.range(0));
    std::vector<double> step_ms;
    double steps = 0.0;
    for (auto _ : state) {
        step_ms.clear();
        for (const auto& [a, b] : pairs) {
            finder.begin(a, b);
            PathStatus status = PathStatus::InProgress;
            // begin() sets the search up and each step() spends at most one budget on it. Every
            // step is a sample of its own, so the percentiles are per step and not per query.
            while (status == PathStatus::InProgress) {
                const auto t0 = Clock::now();
                status = finder.step(budget);
                step_ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
            }
            benchmark::DoNotOptimize(finder.result());
        }
        steps = double(step_ms.size()) / double(pairs.size());
    }
    state.counters["median_step_ms"] = percentile(step_ms, 0.5);
    state.counters["p99_step_ms"] = percentile(step_ms, 0.99);
    state.counters["max_step_ms"] = percentile(step_ms, 1.0);
    state.counters["steps_per_query"] = steps;
}
BENCHMARK(BM_SlicedStep)->Arg(1024)->Arg(2048)->Arg(4096)->Unit(benchmark::kMillisecond)->Iterations(1);

// One ghost (5 units/s) chasing a player who walks the longest route of the maze at 7: one frame. With
// arg 1 the frame also asks for the remaining distance, as a chasing enemy would.
void BM_AgentUpdate(benchmark::State& state) {
    const bool ask_distance = state.range(0) != 0;
    NavMesh& mesh = baked();
    PathFinder finder(mesh);
    const Path route = finder.find_path(testing::cell_center(0, 0), testing::cell_center(99, 99));
    Agents agents(mesh);
    const glm::vec3 spawn = testing::cell_center(0, 0);
    const AgentId ghost = agents.add(spawn, {.max_speed = 5.0f, .acceleration = 20.0f});
    // The corner the player is heading for. The player stands on corner 0, so this starts at 1,
    // and the route needs at least two corners.
    std::size_t leg = 1;
    glm::vec3 player = route.corners[0];
    for (auto _ : state) {
        // The distance for one frame, about 0.117 units. What is left on reaching a corner is
        // spent on the next leg: with the corner 0.05 away, the player goes on for 0.067 beyond
        // it.
        float walk = 7.0f / 60.0f;
        while (walk > 0.0f) {
            const glm::vec3 to = route.corners[leg];
            const float d = glm::distance(player, to);
            if (d > walk) {
                // Here d is greater than a positive `walk`, so the division is by a nonzero number
                // and the step stops short of the corner.
                player += (to - player) * (walk / d);
                break;
            }
            player = to;
            walk -= d;
            // The ghost goes back to its spawn together with the player, so each lap begins from
            // the same positions.
            if (++leg == route.corners.size()) {  // start over
                leg = 1;
                player = route.corners[0];
                agents.warp(ghost, spawn);
                break;
            }
        }
        // The target moves in every frame, so the measured update includes whatever following it
        // costs.
        agents.set_destination(ghost, player);
        agents.update(1.0f / 60.0f);
        if (ask_distance) benchmark::DoNotOptimize(agents.remaining_distance(ghost));
    }
    state.counters["remaining"] = agents.remaining_distance(ghost);
}
BENCHMARK(BM_AgentUpdate)->ArgName("remaining")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// remaining_distance() re-runs the string pulling over the whole corridor once the agent has moved.
void BM_RemainingDistance(benchmark::State& state) {
    NavMesh& mesh = baked();
    Agents agents(mesh);
    const AgentId ghost = agents.add(testing::cell_center(0, 0), {.max_speed = 12.0f});
    agents.set_destination(ghost, testing::cell_center(99, 99));
    while (agents.pending(ghost)) agents.update(1.0f / 60.0f);
    float d = 0.0f;
    for (auto _ : state) {
        agents.set_speed(ghost, 12.0f);
        agents.warp(ghost, testing::cell_center(0, 0));  // keeps the cache stale every round
        while (agents.pending(ghost)) agents.update(1.0f / 60.0f);
        // The clock starts only after the new path is ready, so neither the warp nor the search
        // counts.
        const auto t0 = Clock::now();
        d = agents.remaining_distance(ghost);
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - t0).count());
    }
    state.counters["distance"] = d;
}
// Manual time makes the benchmark report what SetIterationTime was given instead of the whole loop
// body.
BENCHMARK(BM_RemainingDistance)->UseManualTime()->Unit(benchmark::kMicrosecond);

// A loaded navigation scene: the bake on all usable cores, a path finder and a chasing agent. Its
// peak resident size is only meaningful when it runs alone (--benchmark_filter=BM_Scene).
void BM_Scene(benchmark::State& state) {
    for (auto _ : state) {
        NavMesh mesh;
        mesh.bake(world().geometry);
        // The finder and the agent are created, and the destination set, before wait(), so the
        // scene is put together while the bake may still be running.
        PathFinder finder(mesh);
        Agents agents(mesh);
        const AgentId ghost = agents.add(testing::cell_center(0, 0), {.max_speed = 12.0f});
        agents.set_destination(ghost, testing::cell_center(99, 99));
        mesh.wait();
        while (agents.pending(ghost)) agents.update(1.0f / 60.0f);
        benchmark::DoNotOptimize(finder.find_path(testing::cell_center(0, 0), testing::cell_center(99, 0)));
    }
    // The system's high-water mark for the whole process, which does not go down when an earlier
    // benchmark frees its memory.
    state.counters["rss_peak_MiB"] = peak_rss_mib();
}
BENCHMARK(BM_Scene)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace
}  // namespace vd::nav
