// 300 frames at 1280 × 720 offscreen along a walk through the maze: the player runs (7 units a
// second) from the start along the navigation mesh's route towards the satellite, looking a
// little ahead along it, so the frames turn corners and bring new stretches of maze into view.
// Each frame ends in glFinish, so a time is the whole frame's work, not only its submission.
//
// The argument is the renderer's scene scale in percent (renderer.h): 100 shades every pixel.
// Counters: frame time median, p99 and worst (ms), and per frame the draw calls and triangles
// (mean and most), and the process's resident memory at the walk's end (rss_mb, and of it the
// process's own pages, rss_anon_mb; MiB). With
// VD_SCREENSHOT=FILE the walk's last frame is saved as a PNG; with VD_TIMES=1 each frame's time
// goes to the standard error as "T frame ms", for a minimum per frame over repetitions on a
// machine others share.
#include <GLES3/gl3.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "app/game.h"
#include "platform/app/frame.h"
#include "platform/app/process.h"
#include "platform/audio/system.h"
#include "platform/input/input.h"
#include "platform/nav/components.h"
#include "platform/nav/navmesh.h"
#include "platform/nav/path_finder.h"
#include "platform/scene/world.h"
#include "platform/window/display.h"

namespace {

constexpr int kFrames = 300;
constexpr float kLookAhead = 2;  // world units along the route: turns start before a corner

struct Pose {
    vd::Vec3 position;
    float yaw = 0;  // degrees
};

// The point `distance` along the polyline, or its end.
vd::Vec3 along(const std::vector<glm::vec3>& corners, float distance) {
    for (std::size_t i = 1; i < corners.size(); ++i) {
        const glm::vec3 a = corners[i - 1], b = corners[i];
        const float length = glm::distance(a, b);
        if (distance <= length) return a + (b - a) * (length > 0 ? distance / length : 0.0f);
        distance -= length;
    }
    return corners.back();
}

struct Walk {
    std::unique_ptr<vd::window::Display> display;
    std::vector<Pose> poses;  // one a frame
};

Walk open_walk(benchmark::State& state) {
    Walk walk;
    vd::audio::configure({vd::audio::Output::Silent, ""});
    game::install();
    vd::ProcessOptions options;
    options.seed = 1;
    vd::start_process(options);
    std::string error;
    walk.display = vd::window::open_offscreen({1280, 720}, error);
    if (!walk.display) {
        state.SkipWithError(error.c_str());
        return walk;
    }
    vd::world().load_now("SampleScene");
    vd::world().run_starts();
    vd::run_frame();
    auto* nav = vd::nav::system();
    nav->wait();
    const vd::Object player = vd::world().find("RigidBodyFPSController");
    const vd::Vec3 start = player.position();
    const vd::Vec3 goal = vd::world().find("Container").position();
    vd::nav::PathFinder finder(nav->mesh());
    const vd::nav::Path path = finder.find_path({start.x, 0, start.z}, {goal.x, 0, goal.z});
    const float speed = player.get<vd::input::FirstPersonController>()->run_speed;
    if (path.corners.size() < 2 || path.length() < speed * kFrames * vd::kFrameSeconds) {
        state.SkipWithError("no route long enough from the start");
        walk.display.reset();
        return walk;
    }
    for (int i = 0; i < kFrames; ++i) {
        const float d = speed * float(i) * vd::kFrameSeconds;
        const vd::Vec3 at = along(path.corners, d), ahead = along(path.corners, d + kLookAhead);
        walk.poses.push_back({{at.x, start.y, at.z}, glm::degrees(std::atan2(ahead.x - at.x, ahead.z - at.z))});
    }
    walk.display->renderer().set_scene_scale(float(state.range(0)) / 100);
    // The shaders compiled and the batches built outside the measurement.
    vd::run_frame();
    glFinish();
    return walk;
}

void place(const Pose& pose) {
    const vd::Object player = vd::world().find("RigidBodyFPSController");
    player.set_position(pose.position);
    player.set_euler_angles({0, pose.yaw, 0});
}

double rss_mb() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// The resident memory that is the process's own (heap, buffers), without the pages of shared
// libraries' files: llvmpipe maps about 58 MB of LLVM's code that no GPU driver would.
double anonymous_mb() {
    std::ifstream status("/proc/self/status");
    std::string key;
    double kb = 0;
    while (status >> key) {
        if (key == "RssAnon:") {
            status >> kb;
            break;
        }
        status.ignore(1 << 12, '\n');
    }
    return kb / 1024.0;
}

double percentile(std::vector<double> v, double q) {
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, std::size_t(q * double(v.size())))];
}

template <class Step>
void measure(benchmark::State& state, Walk& walk, Step step) {
    std::vector<double> times;
    const bool print_times = std::getenv("VD_TIMES") != nullptr;
    double calls = 0, triangles = 0, most_calls = 0, most_triangles = 0;
    for (auto _ : state) {
        for (const Pose& pose : walk.poses) {
            place(pose);
            const auto t0 = std::chrono::steady_clock::now();
            step();
            glFinish();
            times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
            if (print_times) std::fprintf(stderr, "T %zu %.2f\n", times.size(), times.back());
            const auto s = walk.display->renderer().stats();
            calls += s.draw_calls;
            triangles += double(s.triangles);
            most_calls = std::max(most_calls, double(s.draw_calls));
            most_triangles = std::max(most_triangles, double(s.triangles));
        }
    }
    if (vd::world().scene_name() != "SampleScene") state.SkipWithError("the walk left the maze (caught?)");
    const double n = double(times.size());
    state.counters["median_ms"] = percentile(times, 0.5);
    state.counters["p99_ms"] = percentile(times, 0.99);
    state.counters["worst_ms"] = percentile(times, 1.0);
    state.counters["draw_calls"] = calls / n;
    state.counters["draw_calls_most"] = most_calls;
    state.counters["triangles"] = triangles / n;
    state.counters["triangles_most"] = most_triangles;
    state.counters["rss_mb"] = rss_mb();
    state.counters["rss_anon_mb"] = anonymous_mb();
    if (const char* path = std::getenv("VD_SCREENSHOT")) {
        std::string error;
        if (!walk.display->renderer().screenshot(path, error)) state.SkipWithError(error.c_str());
    }
}

// Whole frames: the game's steps, physics, navigation (the ghost), then the draw.
void BM_WalkFrames(benchmark::State& state) {
    Walk walk = open_walk(state);
    if (!walk.display) return;
    measure(state, walk, [] { vd::run_frame(); });
    walk.display.reset();
    vd::stop_process();
}
BENCHMARK(BM_WalkFrames)->Iterations(1)->Unit(benchmark::kMillisecond)->ArgName("scale_percent")->Arg(100)->Arg(75)->Arg(50);

// The draws alone along the same walk.
void BM_WalkDraws(benchmark::State& state) {
    Walk walk = open_walk(state);
    if (!walk.display) return;
    measure(state, walk, [&] { walk.display->renderer().draw(); });
    walk.display.reset();
    vd::stop_process();
}
BENCHMARK(BM_WalkDraws)->Iterations(1)->Unit(benchmark::kMillisecond)->ArgName("scale_percent")->Arg(100)->Arg(50);

}  // namespace
