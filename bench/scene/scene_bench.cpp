// The game scene as a whole: loading "SampleScene" and running its frames.
//
//   SampleSceneToFirstFrame     load request to the end of the first frame, real clock: the maze
//                               carved, 10,201 walls cloned, the player's start-up, the walls'
//                               physics built; the navigation bake only starts (background)
//   NavBake/<threads>           the bake of that scene to the last tile (0: every core)
//   Frame                       one frame with the ghost chasing the player, median, p99 and
//                               worst over 3,000 frames (counters, µs); preempted counts the
//                               frames in which the process lost its core to another (a whole
//                               scheduler tick, 4 ms here). With VD_TIMES=1 each frame goes to
//                               the standard error as "T index µs page-faults preemptions"
//   GameLogic                   the frame steps alone (no physics, navigation or rendering)
//   ProcessToFirstFrame         `vardenhal --headless --scene SampleScene --frames 1` started 15
//                               times: to the log line that ends its first frame (first_frame_ms)
//                               and to its exit (exit_ms), medians, real clock
//   SceneSize/<n>               the same scene on an n x n maze: load to the first frame's end,
//                               the bake, and the median, p99 and worst of 1,000 chase frames
//   resident memory of the process after the load (counter rss_mb, MiB)
#include <benchmark/benchmark.h>

#include <fcntl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <glm/vec3.hpp>
#include <nlohmann/json.hpp>

#include "app/game.h"
#include "platform/app/frame.h"
#include "platform/app/process.h"
#include "bot/autoplay.h"
#include "platform/ads/ads.h"
#include "platform/input/input.h"
#include "player/new_behaviour_script.h"
#include "platform/nav/components.h"
#include "platform/scene/resources.h"
#include "platform/scene/world.h"

namespace {

using Clock = std::chrono::steady_clock;

void start(bool real_clock, const std::string& content = {}) {
    game::install();
    vd::ProcessOptions options;
    options.seed = 1;
    options.real_clock = real_clock;
    options.content = content;
    vd::start_process(options);
}

double rss_mb() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// The main thread's page faults and involuntary context switches so far: a frame's trace line
// tells a frame that touched new memory, or lost its core to another process, from one that
// only computed.
struct Usage {
    long faults = 0, switches = 0;
};
Usage usage() {
    rusage u{};
    getrusage(RUSAGE_THREAD, &u);
    return {u.ru_minflt + u.ru_majflt, u.ru_nivcsw};
}

void open_scene() {
    vd::world().load_now("SampleScene");
    vd::world().run_starts();
    vd::run_frame();
}

void BM_SampleSceneToFirstFrame(benchmark::State& state) {
    start(true);  // the real clock: the bake runs in the background, as in play
    for (auto _ : state) {
        open_scene();
        state.PauseTiming();
        vd::nav::system()->wait();  // not part of the load; keeps bakes from piling up
        state.ResumeTiming();
    }
    state.counters["objects"] = double(vd::world().object_count());
    state.counters["rss_mb"] = rss_mb();
}
BENCHMARK(BM_SampleSceneToFirstFrame)->Unit(benchmark::kMillisecond);

void BM_NavBake(benchmark::State& state) {
    start(true);
    for (auto _ : state) {
        state.PauseTiming();
        vd::world().load_now("SampleScene");
        vd::world().run_starts();
        vd::nav::system()->set_threads(int(state.range(0)));
        state.ResumeTiming();
        vd::nav::system()->wait();
    }
}
BENCHMARK(BM_NavBake)->Arg(1)->Arg(2)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

// Frames with the ghost chasing: it is placed a corridor away and the player walks. `shift`
// moves the places with the maze's middle (BM_SceneSize).
void chase_setup(const std::string& content = {}, glm::vec3 shift = glm::vec3(0.0f)) {
    start(false, content);
    open_scene();
    vd::run_frame();  // on the virtual clock the second frame waits for the bake: not a chase frame
    vd::world().find("Ghost_01").set_position(shift + glm::vec3(497.5f, 0.25f, 527.5f));
}

struct FrameTimes {
    double median = 0, p99 = 0, worst = 0;  // µs
    int preempted = 0;
};

FrameTimes chase_frames(int count, glm::vec3 shift = glm::vec3(0.0f)) {
    const bool print_times = std::getenv("VD_TIMES") != nullptr;
    std::vector<double> us;
    FrameTimes times;
    for (int i = 0; i < count; ++i) {
        // Keep the run alive: a catch would load another scene.
        if (i % 600 == 0) vd::world().find("Ghost_01").set_position(shift + glm::vec3(497.5f, 0.25f, 567.5f));
        const Usage before = usage();
        const auto t = Clock::now();
        vd::run_frame();
        us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t).count());
        const Usage after = usage();
        if (after.switches != before.switches) ++times.preempted;
        if (print_times)
            std::fprintf(stderr, "T %d %.1f %ld %ld\n", i, us.back(), after.faults - before.faults,
                         after.switches - before.switches);
    }
    std::sort(us.begin(), us.end());
    times.median = us[us.size() / 2];
    times.p99 = us[us.size() * 99 / 100];
    times.worst = us.back();
    return times;
}

void BM_Frame(benchmark::State& state) {
    chase_setup();
    FrameTimes times;
    for (auto _ : state) times = chase_frames(3000);
    state.counters["median_us"] = times.median;
    state.counters["p99_us"] = times.p99;
    state.counters["max_us"] = times.worst;
    state.counters["preempted"] = times.preempted;
}
BENCHMARK(BM_Frame)->Iterations(1)->Unit(benchmark::kMillisecond);

// Frames of the rescue flight: the fade, the aircraft's approach, the lift and the departure.
void BM_RescueFrame(benchmark::State& state) {
    std::vector<double> us;
    for (auto _ : state) {
        state.PauseTiming();
        chase_setup();
        vd::world().find("RigidBodyFPSController").get<game::NewBehaviourScript>()->Win();
        state.ResumeTiming();
        us.clear();
        while (vd::world().scene_name() == "SampleScene") {
            const auto t = Clock::now();
            vd::run_frame();
            us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t).count());
        }
    }
    us.pop_back();  // the frame that loads "main"
    std::sort(us.begin(), us.end());
    state.counters["frames"] = double(us.size());
    state.counters["median_us"] = us[us.size() / 2];
    state.counters["p99_us"] = us[us.size() * 99 / 100];
    state.counters["max_us"] = us.back();
}
BENCHMARK(BM_RescueFrame)->Iterations(1)->Unit(benchmark::kMillisecond);

// A whole run played by the bot from the menu, every frame timed but those that load a scene.
void BM_AutoplayRunFrames(benchmark::State& state) {
    std::vector<double> us;
    for (auto _ : state) {
        start(false);
        vd::ads::Settings ads = vd::ads::settings();
        ads.delay = 0;
        vd::ads::configure(ads);
        vd::world().load_now("main");
        vd::world().run_starts();
        game::Autoplay bot;
        us.clear();
        std::string last_scene;
        for (int i = 0; i < 60 * 60 * 15 && !bot.finished(); ++i) {
            bot.act();
            const std::string scene = vd::world().scene_name();
            const auto t = Clock::now();
            vd::run_frame();
            const double took = std::chrono::duration<double, std::micro>(Clock::now() - t).count();
            // A scene's load, and its first frame (the bake, which the virtual clock waits
            // for), are the load's, not play's.
            if (vd::world().scene_name() == scene && scene == last_scene) us.push_back(took);
            last_scene = scene;
        }
    }
    std::sort(us.begin(), us.end());
    state.counters["frames"] = double(us.size());
    state.counters["median_us"] = us[us.size() / 2];
    state.counters["p99_us"] = us[us.size() * 99 / 100];
    state.counters["max_us"] = us.back();
}
BENCHMARK(BM_AutoplayRunFrames)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_GameLogic(benchmark::State& state) {
    chase_setup();
    for (int i = 0; i < 60; ++i) vd::run_frame();
    for (auto _ : state) vd::world().run_frame_steps();
}
BENCHMARK(BM_GameLogic)->Unit(benchmark::kMicrosecond);

// The whole executable, from its start: dynamic linking, the content, the maze, the first frame.
// Its log line "ran 1 frames" comes right after the frame (the log flushes each line).
void BM_ProcessToFirstFrame(benchmark::State& state) {
    std::vector<double> first, exit;
    for (auto _ : state) {
        for (int run = 0; run < 15; ++run) {
            int out[2];
            if (pipe(out) != 0) return state.SkipWithError("no pipe");
            posix_spawn_file_actions_t actions;
            posix_spawn_file_actions_init(&actions);
            posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
            posix_spawn_file_actions_addclose(&actions, out[0]);
            posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
            const char* argv[] = {VD_GAME_EXE, "--headless", "--scene", "SampleScene", "--frames", "1", "--seed", "1",
                                  nullptr};
            pid_t pid = 0;
            const auto t0 = Clock::now();
            const int spawned = posix_spawn(&pid, VD_GAME_EXE, &actions, nullptr, const_cast<char**>(argv), environ);
            posix_spawn_file_actions_destroy(&actions);
            close(out[1]);
            if (spawned != 0) {
                close(out[0]);
                return state.SkipWithError("cannot start " VD_GAME_EXE);
            }
            std::string text;
            double to_frame = -1;
            char buffer[4096];
            for (ssize_t got; (got = read(out[0], buffer, sizeof buffer)) > 0;) {
                text.append(buffer, std::size_t(got));
                if (to_frame < 0 && text.find("ran 1 frames") != std::string::npos)
                    to_frame = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
            }
            int status = 0;
            waitpid(pid, &status, 0);
            exit.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
            close(out[0]);
            if (to_frame < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
                return state.SkipWithError("the game did not run its frame");
            first.push_back(to_frame);
        }
    }
    std::sort(first.begin(), first.end());
    std::sort(exit.begin(), exit.end());
    state.counters["first_frame_ms"] = first[first.size() / 2];
    state.counters["exit_ms"] = exit[exit.size() / 2];
}
BENCHMARK(BM_ProcessToFirstFrame)->Iterations(1)->Unit(benchmark::kMillisecond);

// The content with the maze n x n cells (100 is the game's): the floor fitted to it and the
// scene's objects moved with the maze's middle, by whole cells, so that the player starts in
// its middle cell as in the game. A folder of its own under the temporary one.
std::string sized_content(int n) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("vardenhal-bench-maze-" + std::to_string(n) + "-" +
                                                      std::to_string(getpid()));
    fs::remove_all(dir);
    fs::copy(vd::default_content_root(), dir, fs::copy_options::recursive);
    const fs::path path = dir / "scenes" / "SampleScene.json";
    nlohmann::json scene = nlohmann::json::parse(std::ifstream(path), nullptr, true, true);
    const float shift = 10.0f * float(n / 2 - 50), side = 10.0f * float(n) + 10.0f;
    for (nlohmann::json& object : scene["objects"]) {
        const std::string name = object.value("name", "");
        if (name == "Floor") {
            object["position"] = {5.0f * float(n) - 7.5f, -0.25f, 5.0f * float(n) - 7.5f};
            for (nlohmann::json& c : object["components"]) c["size"] = {side, 0.5f, side};
            continue;
        }
        if (name == "MazeBuilder")
            for (nlohmann::json& c : object["components"])
                if (c.value("type", "") == "MazeGen") c["columns"] = c["rows"] = n;
        if (object.contains("position") && object["position"].size() == 3) {
            object["position"][0] = object["position"][0].get<float>() + shift;
            object["position"][2] = object["position"][2].get<float>() + shift;
        }
    }
    std::ofstream(path) << scene.dump(1);
    return dir.string();
}

// How the scene's costs grow with the maze: load to the first frame's end and the bake (real
// clock), then 1,000 chase frames (counters in ms and µs).
void BM_SceneSize(benchmark::State& state) {
    const int n = int(state.range(0));
    const std::string content = sized_content(n);
    const glm::vec3 shift(10.0f * float(n / 2 - 50), 0.0f, 10.0f * float(n / 2 - 50));
    double load_ms = 0.0, bake_ms = 0.0, rss = 0.0, objects = 0.0;
    FrameTimes frames;
    for (auto _ : state) {
        start(true, content);
        const auto t0 = Clock::now();
        open_scene();
        load_ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
        objects = double(vd::world().object_count());
        vd::nav::system()->wait();
        bake_ms = 1000.0 * vd::nav::system()->mesh().progress().seconds;
        chase_setup(content, shift);
        frames = chase_frames(1000, shift);
        rss = rss_mb();
    }
    std::filesystem::remove_all(content);
    state.counters["load_ms"] = load_ms;
    state.counters["bake_ms"] = bake_ms;
    state.counters["frame_median_us"] = frames.median;
    state.counters["frame_p99_us"] = frames.p99;
    state.counters["frame_max_us"] = frames.worst;
    state.counters["rss_mb"] = rss;
    state.counters["objects"] = objects;
}
BENCHMARK(BM_SceneSize)->ArgName("n")->Arg(50)->Arg(100)->Arg(200)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
