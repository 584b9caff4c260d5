// The soak: many runs back to back in one process, as a long session of play would go:
// menu -> play -> won or caught -> restart or main menu -> ... with the rewarded video in the mix.
// Odd runs let the ghost catch the player (it is brought next to them); even runs the bot plays
// to the end. It checks that every run ends, and that the memory stops growing: the resident
// size, or under the address sanitizer the game's live heap.
//
//   vardenhal_soak [--runs N] [--seed S] [--check-from K] [--slack-mb M]
// Exit 0 when every run ended and the memory after the last run is within M MiB of that after
// run K; it prints one line a run and a summary.
#include <CLI/CLI.hpp>
#include <fmt/format.h>
#include <unistd.h>

#include <fstream>

#include "app/game.h"
#include "bot/autoplay.h"
#include "platform/ads/ads.h"
#include "platform/app/frame.h"
#include "platform/app/process.h"
#include "platform/audio/system.h"
#include "platform/core/log.h"
#include "platform/scene/world.h"
#include "platform/ui/layout.h"
#include "platform/ui/touch.h"

namespace {

// Defined by the address sanitizer's runtime, absent (null) otherwise.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes() __attribute__((weak));

// Under the sanitizer the resident size is mostly the sanitizer's own: its allocator keeps the
// pages of freed blocks, and over 200 runs its heap grew by 11 MiB while the blocks the game held
// grew by 0.2 MiB. There the blocks the game holds are what is measured.
const char* const kMeasure = __sanitizer_get_current_allocated_bytes ? "live heap" : "resident";

double memory_mb() {
    if (__sanitizer_get_current_allocated_bytes)
        return double(__sanitizer_get_current_allocated_bytes()) / (1024.0 * 1024.0);
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

bool tap(const char* path) {
    const auto point = vd::ui::center_of(vd::world().find(path));
    return point && vd::ui::tap(*point).handled;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"Vardenhal soak: many runs in one process"};
    int runs = 200, check_from = 10;
    std::uint64_t seed = 1;
    double slack = 5.0;
    bool verbose = false;
    app.add_flag("--verbose", verbose, "Print the game's log");
    app.add_option("--runs", runs)->check(CLI::PositiveNumber);
    app.add_option("--seed", seed);
    app.add_option("--check-from", check_from)->check(CLI::PositiveNumber);
    app.add_option("--slack-mb", slack);
    CLI11_PARSE(app, argc, argv);

    // Videos answer at once: the soak is about the flow, not the wait.
    game::start_automated(seed);
    if (verbose) vd::add_log_sink(vd::stdout_sink());
    vd::world().load_now("main");
    vd::world().run_starts();

    game::Autoplay bot;
    double baseline = 0;
    int won = 0, caught = 0;
    constexpr long kRunFrames = 15 * 60 * 60;
    for (int run = 1; run <= runs; ++run) {
        bot.restart();
        const bool passive = run % 2 == 1;
        long frames = 0;
        for (; frames < kRunFrames && !bot.finished(); ++frames) {
            if (passive && vd::world().scene_name() == "SampleScene" && frames % 120 == 60) {
                // Standing still: the ghost comes for the player.
                const vd::Object player = vd::world().find("RigidBodyFPSController");
                const vd::Object ghost = vd::world().find("Ghost_01");
                if (player && ghost) ghost.set_position(player.position() + vd::Vec3(1.5f, -0.65f, 0));
            }
            if (!passive || vd::world().scene_name() != "SampleScene") bot.act();
            vd::run_frame();
        }
        if (!bot.finished()) {
            fmt::print("run {}: did not end within 15 minutes of game time\n", run);
            return 1;
        }
        const bool win = bot.result().outcome == game::Outcome::Won;
        win ? ++won : ++caught;
        if (!win) {
            // Leave the game-over screen by one button or the other, in turn.
            for (int i = 0; i < 10 && vd::world().scene_name() == "gameover"; ++i) vd::run_frame();
            if (!tap(run % 4 == 1 ? "Canvas/Restart" : "Canvas/Main Menu")) {
                fmt::print("run {}: the game-over buttons did not answer\n", run);
                return 1;
            }
            vd::run_frame();
        }
        const double mb = memory_mb();
        if (run == check_from) baseline = mb;
        fmt::print("run {}: {} after {} frames; {} {:.1f} MiB\n", run, win ? "won" : "caught", frames, kMeasure, mb);
        std::fflush(stdout);
    }
    const double last = memory_mb();
    fmt::print("soak: {} runs, {} won, {} caught; {} {:.1f} MiB after run {}, {:.1f} MiB after run {}\n", runs,
               won, caught, kMeasure, baseline, check_from, last, runs);
    if (runs >= check_from && last - baseline > slack) {
        fmt::print("soak: memory grew by {:.1f} MiB, more than {:.1f}\n", last - baseline, slack);
        return 1;
    }
    return 0;
}
