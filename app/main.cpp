// vardenhal: the game's executable.
#include <CLI/CLI.hpp>
#include <fmt/format.h>

#include <chrono>
#include <fstream>
#include <thread>
#include <iostream>

#include "app/game.h"
#include "bot/autoplay.h"
#include "platform/ads/ads.h"
#include "platform/app/console.h"
#include "platform/app/frame.h"
#include "platform/app/process.h"
#include "platform/audio/system.h"
#include "platform/core/clock.h"
#include "platform/core/log.h"
#include "platform/scene/resources.h"
#include "platform/scene/world.h"

namespace {

// 15 minutes of game time: a run that has not ended by then is called off.
constexpr long kAutoplayFrameLimit = 15 * 60 * 60;

int run_script(const std::string& script) {
    if (script == "-") {
        vd::console().run(std::cin);
        return 0;
    }
    std::ifstream in(script);
    if (!in) {
        fmt::print(stderr, "vardenhal: cannot read script {}\n", script);
        return 1;
    }
    vd::console().run(in);
    return 0;
}

// Plays one run with the bot; returns the outcome.
game::AutoplayResult autoplay() {
    game::Autoplay bot;
    for (long i = 0; i < kAutoplayFrameLimit && !bot.finished() && !vd::quit_requested(); ++i) {
        bot.act();
        vd::run_frame();
        // The ad network answers in real time: while a video loads or plays the run goes at a
        // player's pace, so the video takes as long in game time as it does to watch.
        const auto video = vd::ads::video().state();
        if (video == vd::ads::VideoState::Loading || video == vd::ads::VideoState::Playing)
            std::this_thread::sleep_for(std::chrono::milliseconds(16));
    }
    game::AutoplayResult r = bot.result();
    const char* outcome = r.outcome == game::Outcome::Won ? "won" : r.outcome == game::Outcome::Caught ? "caught" : "unfinished";
    if (r.outcome == game::Outcome::Playing) r.frames = vd::world().frame();
    fmt::print("autoplay: outcome {} after {} frames, {:.1f} s of game time\n", outcome, r.frames, r.game_seconds);
    return r;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"Vardenhal: a first-person horror maze"};
    bool headless = false;
    bool play_bot = false;
    std::string scene = "main";
    long frames = -1;
    std::uint64_t seed = 0;
    std::int64_t clock_start = 0;
    std::string script;
    std::string log_file;
    std::string content;
    std::string ads;
    app.add_flag("--headless", headless, "Run without a window, on the virtual clock");
    app.add_flag("--autoplay", play_bot, "Let the bot play one run, through the player's controls");
    app.add_option("--scene", scene, "The scene to open")->capture_default_str();
    app.add_option("--frames", frames, "Frames to run without a script (default 600)")->check(CLI::NonNegativeNumber);
    auto* seed_option = app.add_option("--seed", seed, "Fix every random draw");
    auto* clock_option = app.add_option("--clock", clock_start, "Start the virtual clock at this Unix time");
    app.add_option("--script", script, "Console commands to run, one a line ('-' reads standard input)");
    app.add_option("--log", log_file, "Also append the log to this file");
    app.add_option("--content", content, "The content folder (scenes, templates, resources)");
    app.add_option("--ads", ads, "The simulated ad network, e.g. \"fill=0 delay=0.5 outcome=close\"");
    bool mute = false;
    app.add_flag("--mute", mute, "No sound");
    CLI11_PARSE(app, argc, argv);

    vd::ProcessOptions options;
    if (*seed_option) options.seed = seed;
    if (*clock_option) options.clock_start = clock_start;
    options.content = content;
    // The log goes to standard output from the start, so that what start-up finds (no sound
    // device, a bad file) is seen.
    vd::add_log_sink(vd::stdout_sink());
    if (!log_file.empty()) vd::add_log_sink(vd::file_sink(log_file));
    if (mute || headless) vd::audio::configure({vd::audio::Output::Silent, ""});
    game::install();
    vd::start_process(options);
    if (!ads.empty()) {
        const vd::ads::Parsed parsed = vd::ads::parse_settings(ads, vd::ads::settings());
        if (!parsed) {
            fmt::print(stderr, "vardenhal: --ads: {}\n", parsed.error);
            return 2;
        }
        vd::ads::configure(parsed.settings);
    }

    if (!headless) vd::log_line("vardenhal: running headless: this build has no window yet");

    if (!vd::world().load_now(scene)) {
        fmt::print(stderr, "vardenhal: cannot open scene \"{}\": {}\n", scene, vd::resources().last_error());
        return 1;
    }
    // The opening scene starts before anything else happens, so the first console command
    // already sees it running (later loads start in the frame after the load).
    vd::world().run_starts();

    int status = 0;
    if (!script.empty()) {
        status = run_script(script);
    } else if (play_bot) {
        status = autoplay().outcome == game::Outcome::Won ? 0 : 3;
    } else {
        const long count = frames < 0 ? 600 : frames;
        long i = 0;
        for (; i < count && !vd::quit_requested(); ++i) vd::run_frame();
        vd::log("vardenhal: ran {} frames; scene \"{}\"", i, vd::world().scene_name());
    }
    vd::stop_process();
    return status;
}
