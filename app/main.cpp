// vardenhal: the game's executable.
//
// With a display it opens the game's window (or plays the bot in it with --autoplay); with
// --headless, or when no display can be opened, it runs on the virtual clock with no window:
// a script, the bot, or a number of frames. With no display and nothing asked for, it plays a
// headless demo: one autoplay run, its story, and a few screenshots rendered offscreen.
#include <CLI/CLI.hpp>
#include <fmt/format.h>

#include <filesystem>
#include <fstream>
#include <iostream>

#include "app/game.h"
#include "app/options.h"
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
#include "platform/ui/touch.h"
#include "platform/window/display.h"
#include "player/new_behaviour_script.h"

namespace {

// 15 minutes of game time: a run that has not ended by then is called off.
constexpr long kAutoplayFrameLimit = 15 * 60 * 60;

struct Args {
    bool headless = false;
    bool autoplay = false;
    bool fullscreen = false;
    bool mute = false;
    bool invert_look = false;
    float fov = 0;
    float scene_scale = 1;
    std::string scene = "main";
    long frames = -1;
    std::optional<std::uint64_t> seed;
    std::optional<std::int64_t> clock_start;
    std::string script, log_file, content, ads, window = "1280x720", render, shots = "vardenhal-demo";
};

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

bool start(const Args& a, bool real_clock) {
    vd::ProcessOptions options;
    options.seed = a.seed;
    if (a.clock_start) options.clock_start = *a.clock_start;
    options.real_clock = real_clock;
    options.content = a.content;
    game::install();
    vd::start_process(options);
    if (!a.ads.empty()) {
        const vd::ads::Parsed parsed = vd::ads::parse_settings(a.ads, vd::ads::settings());
        if (!parsed) {
            fmt::print(stderr, "vardenhal: --ads: {}\n", parsed.error);
            return false;
        }
        vd::ads::configure(parsed.settings);
    }
    if (!vd::world().load_now(a.scene)) {
        fmt::print(stderr, "vardenhal: cannot open scene \"{}\": {}\n", a.scene, vd::resources().last_error());
        return false;
    }
    // The opening scene starts before anything else happens, so the first console command
    // already sees it running (later loads start in the frame after the load).
    vd::world().run_starts();
    return true;
}

const char* outcome_name(game::Outcome o) {
    return o == game::Outcome::Won ? "won" : o == game::Outcome::Caught ? "caught" : "unfinished";
}

// Plays one run with the bot headless; `moment` is told of each frame (for screenshots).
game::AutoplayResult autoplay(const std::function<void(const game::Autoplay&)>& moment = {}) {
    game::Autoplay bot;
    for (long i = 0; i < kAutoplayFrameLimit && !bot.finished() && !vd::quit_requested(); ++i) {
        bot.act();
        vd::run_frame();
        if (moment) moment(bot);
    }
    game::AutoplayResult r = bot.result();
    if (r.outcome == game::Outcome::Playing) r.frames = vd::world().frame();
    fmt::print("autoplay: outcome {} after {} frames, {:.1f} s of game time\n", outcome_name(r.outcome), r.frames,
               r.game_seconds);
    return r;
}

// The headless demo: one autoplay run with screenshots of the menu, the chase and the rescue.
int demo(const Args& a, const std::string& why) {
    fmt::print("vardenhal: {}: playing one autoplay run headless instead\n", why);
    Args d = a;
    if (!d.seed) d.seed = 3;
    if (!start(d, false)) return 1;
    std::string error;
    auto display = vd::window::open_offscreen({1280, 720}, error);
    if (!display) fmt::print("vardenhal: no offscreen rendering either ({}): no screenshots\n", error);
    std::error_code ec;
    std::filesystem::create_directories(a.shots, ec);
    // Frames are drawn only for the pictures: the run itself goes as fast as the machine allows.
    if (display) vd::set_frame_hooks({.input = [] { vd::ui::deliver_input(); }, .render = {}});
    int taken = 0;
    std::int64_t maze_frames = 0, rescue_frames = -1;
    auto shoot = [&](const char* name) {
        if (!display) return;
        display->renderer().draw();
        const std::string path = a.shots + "/" + name + ".png";
        if (display->renderer().screenshot(path, error)) {
            fmt::print("vardenhal: screenshot {}\n", path);
            ++taken;
        }
    };
    // The menu as a player first sees it: once its banner has come in, two seconds of game
    // time at most.
    for (int i = 0; i < 120; ++i) {
        vd::run_frame();
        const auto banners = vd::ads::banners();
        if (!banners.empty() && banners.front().loaded()) break;
    }
    vd::run_frame();
    shoot("1-menu");
    bool chase = false, rescue = false;
    const auto result = autoplay([&](const game::Autoplay&) {
        const std::string& scene = vd::world().scene_name();
        if (scene != "SampleScene") return;
        ++maze_frames;
        const vd::Object ghost = vd::world().find("Ghost_01");
        const vd::Object player = vd::world().find("RigidBodyFPSController");
        if (!chase && ghost && player &&
            (vd::distance(ghost.position(), player.position()) < 15.0f || maze_frames == 1200)) {
            chase = true;
            shoot("2-chase");
        }
        if (rescue_frames < 0 && vd::world().find("Aircraft(Clone)")) rescue_frames = 0;
        if (rescue_frames >= 0 && ++rescue_frames == 700 && !rescue) {
            rescue = true;
            shoot("3-rescue");
        }
    });
    fmt::print("vardenhal: the demo is over ({}); {} screenshots in {}\n", outcome_name(result.outcome), taken,
               std::filesystem::absolute(a.shots).string());
    display.reset();
    vd::stop_process();
    return 0;
}

int headless(const Args& a) {
    vd::audio::configure({vd::audio::Output::Silent, ""});
    if (!start(a, false)) return 1;
    std::unique_ptr<vd::window::Display> display;
    if (a.render == "offscreen") {
        std::string error;
        display = vd::window::open_offscreen({1280, 720}, error);
        if (!display) vd::log("vardenhal: no offscreen rendering: {}", error);
    }
    int status = 0;
    if (!a.script.empty()) {
        status = run_script(a.script);
    } else if (a.autoplay) {
        status = autoplay().outcome == game::Outcome::Won ? 0 : 3;
    } else {
        const long count = a.frames < 0 ? 600 : a.frames;
        long i = 0;
        for (; i < count && !vd::quit_requested(); ++i) vd::run_frame();
        vd::log("vardenhal: ran {} frames; scene \"{}\"", i, vd::world().scene_name());
    }
    display.reset();
    vd::stop_process();
    return status;
}

int windowed(const Args& a) {
    if (!start(a, true)) return 1;
    vd::window::Options options;
    if (auto size = vd::window::parse_size(a.window)) options.size = *size;
    options.fullscreen = a.fullscreen;
    options.view.invert_look = a.invert_look;
    options.view.fov = a.fov;
    options.scene_scale = a.scene_scale;
    std::unique_ptr<game::Autoplay> bot;
    if (a.autoplay) {
        bot = std::make_unique<game::Autoplay>();
        vd::set_frame_prologue([&bot] {
            bot->act();
            if (bot->finished()) vd::quit_application();
        });
    }
    // The keys pause only where the pause button is shown (not during the rescue flight).
    auto pausable = [] { return vd::world().find(vd::window::kPauseButton).active_in_scene(); };
    auto pause = [pausable] {
        if (auto* player = game::NewBehaviourScript::current(); player && pausable()) player->HideAndShowMenu();
    };
    auto focus = [pausable](bool focused) {
        // Away from the game: the pause menu opens and the sound goes quiet until it is back.
        vd::audio::set_muted(!focused);
        auto* player = game::NewBehaviourScript::current();
        if (!focused && player && player->enabled() && !player->pmenu && pausable()) player->HideAndShowMenu();
    };
    const bool shown = vd::window::run_windowed(options, pause, focus);
    vd::set_frame_prologue({});
    if (bot) fmt::print("autoplay: outcome {}\n", outcome_name(bot->result().outcome));
    vd::stop_process();
    if (!shown && !a.script.empty()) {
        // A script asks for its commands to run, not for the demo: with no display it runs headless.
        fmt::print("vardenhal: no display: running the script headless instead\n");
        return headless(a);
    }
    if (!shown) return demo(a, "no display");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"Vardenhal: a first-person horror maze"};
    Args a;
    app.add_flag("--headless", a.headless, "No window: the virtual clock, as fast as the machine allows");
    app.add_flag("--autoplay", a.autoplay, "Let the bot play one run, through the player's controls");
    app.add_option("--scene", a.scene, "The scene to open")->capture_default_str();
    app.add_option("--frames", a.frames, "Headless: frames to run without a script (default 600)")
        ->check(game::whole_in<long>(0, 100'000'000));
    app.add_option("--seed", a.seed, "Fix every random draw")
        ->check(game::whole_in<std::uint64_t>(0, std::numeric_limits<std::uint64_t>::max()));
    app.add_option("--clock", a.clock_start, "Start the virtual clock at this Unix time (the years 1 to 9999)")
        ->check(game::whole_in<std::int64_t>(vd::VirtualClock::kEarliest, vd::VirtualClock::kLatest));
    app.add_option("--script", a.script, "Console commands to run, one a line ('-' reads standard input)");
    app.add_option("--log", a.log_file, "Also append the log to this file");
    app.add_option("--content", a.content, "The content folder (scenes, templates, resources)");
    app.add_option("--ads", a.ads, "The simulated ad network, e.g. \"fill=0 delay=0.5 outcome=close\"");
    app.add_flag("--mute", a.mute, "No sound");
    app.add_option("--window", a.window, "The window's size, WxH")->capture_default_str()->check(game::window_size());
    app.add_flag("--fullscreen", a.fullscreen, "Start in fullscreen (F11 toggles)");
    app.add_flag("--invert-look", a.invert_look, "Looking up pitches the view down");
    app.add_option("--scene-scale", a.scene_scale, "Draw the 3D scene at this share of the window (0.25 to 1)")
        ->check(game::number_in(0.25, 1));
    app.add_option("--fov", a.fov, "The field of view, degrees (30 to 120; default: the scene's)")
        ->check(game::number_in(30, 120));
    app.add_option("--render", a.render, "Headless: 'offscreen' renders with no display (for screenshots)")
        ->check(CLI::IsMember({"offscreen", "none"}));
    app.add_option("--shots", a.shots, "Where the headless demo writes its screenshots")->capture_default_str();
    app.set_version_flag("--version", std::string("vardenhal ") + VARDENHAL_VERSION);
    CLI11_PARSE(app, argc, argv);

    // The log goes to standard output from the start, so that what start-up finds (no sound
    // device, a bad file) is seen.
    vd::add_log_sink(vd::stdout_sink());
    if (!a.log_file.empty()) vd::add_log_sink(vd::file_sink(a.log_file));
    if (a.mute || a.headless) vd::audio::configure({vd::audio::Output::Silent, ""});

    if (!a.headless) return windowed(a);
    return headless(a);
}
