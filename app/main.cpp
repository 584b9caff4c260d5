// vardenhal: the game's executable.
#include <CLI/CLI.hpp>
#include <fmt/format.h>

#include <fstream>
#include <iostream>

#include "app/game.h"
#include "platform/app/console.h"
#include "platform/app/frame.h"
#include "platform/app/process.h"
#include "platform/core/log.h"
#include "platform/scene/resources.h"
#include "platform/scene/world.h"

int main(int argc, char** argv) {
    CLI::App app{"Vardenhal: a first-person horror maze"};
    bool headless = false;
    std::string scene = "SampleScene";
    long frames = -1;
    std::uint64_t seed = 0;
    std::int64_t clock_start = 0;
    std::string script;
    std::string log_file;
    std::string content;
    app.add_flag("--headless", headless, "Run without a window, on the virtual clock");
    app.add_option("--scene", scene, "The scene to open")->capture_default_str();
    app.add_option("--frames", frames, "Frames to run without a script (default 600)")->check(CLI::NonNegativeNumber);
    auto* seed_option = app.add_option("--seed", seed, "Fix every random draw");
    auto* clock_option = app.add_option("--clock", clock_start, "Start the virtual clock at this Unix time");
    app.add_option("--script", script, "Console commands to run, one a line ('-' reads standard input)");
    app.add_option("--log", log_file, "Also append the log to this file");
    app.add_option("--content", content, "The content folder (scenes, templates, resources)");
    CLI11_PARSE(app, argc, argv);

    vd::ProcessOptions options;
    if (*seed_option) options.seed = seed;
    if (*clock_option) options.clock_start = clock_start;
    options.content = content;
    game::install();
    vd::start_process(options);

    vd::add_log_sink(vd::stdout_sink());
    if (!log_file.empty()) vd::add_log_sink(vd::file_sink(log_file));
    if (!headless) vd::log_line("vardenhal: running headless: this build has no window yet");

    if (!vd::world().load_now(scene)) {
        fmt::print(stderr, "vardenhal: cannot open scene \"{}\": {}\n", scene, vd::resources().last_error());
        return 1;
    }
    // The opening scene starts before anything else happens, so the first console command
    // already sees it running (later loads start in the frame after the load).
    vd::world().run_starts();

    if (!script.empty()) {
        if (script == "-") {
            vd::console().run(std::cin);
        } else {
            std::ifstream in(script);
            if (!in) {
                fmt::print(stderr, "vardenhal: cannot read script {}\n", script);
                return 1;
            }
            vd::console().run(in);
        }
        return 0;
    }

    const long count = frames < 0 ? 600 : frames;
    for (long i = 0; i < count; ++i) vd::run_frame();
    vd::log("vardenhal: ran {} frames; scene \"{}\"", count, vd::world().scene_name());
    return 0;
}
