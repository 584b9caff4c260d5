// vardenhal: the game's executable.
//
// With a display it opens the game's window (or plays the bot in it with --autoplay); with
// --headless, or when no display can be opened, it runs on the virtual clock with no window:
// a script, the bot, or a number of frames. With no display and nothing asked for, it plays a
// headless demo: one autoplay run, its story, and a few screenshots rendered offscreen.
// --record FILE keeps a journal of the run (platform/app/journal.h); --replay FILE plays one
// again headless and tells whether it ended on the recorded state.
#include <CLI/CLI.hpp>
#include <fmt/format.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <random>

#include "app/game.h"
#include "app/window_play.h"
#include "app/options.h"
#include "app/preferences.h"
#include "bot/autoplay.h"
#include "platform/ads/ads.h"
#include "platform/app/console.h"
#include "platform/app/frame.h"
#include "platform/app/journal.h"
#include "platform/app/process.h"
#include "platform/audio/system.h"
#include "platform/core/clock.h"
#include "platform/core/log.h"
#include "platform/overlay/overlay.h"
#include "platform/scene/resources.h"
#include "platform/scene/world.h"
#include "platform/ui/touch.h"
#include "platform/window/display.h"
#include "platform/window/settings.h"
#include "platform/window/settings_file.h"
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
    std::string record, replay, config;
    // What the command line said for the settings the file also keeps: those win for this run.
    bool given_window = false, given_fullscreen = false, given_invert_look = false, given_fov = false;
};

using json = nlohmann::json;

std::string state_hash() { return vd::console().execute("hash").value_or(json::object()).value("hash", ""); }

// Once a second of frames a recording notes the state hash, and a replay checks it there: a
// replay that parts from its recording says by which frame.
constexpr std::int64_t kCheckpointFrames = 60;

struct Checkpoints {
    std::map<std::int64_t, std::string> recorded;  // a replay's
    std::optional<std::int64_t> parted;             // the first checkpoint that differed
};

Checkpoints& checkpoints() {
    static Checkpoints c;
    return c;
}

// The player's settings in play, when this run has them (windowed play, or --config).
std::unique_ptr<game::Preferences>& preferences() {
    static std::unique_ptr<game::Preferences> p;
    return p;
}

std::unique_ptr<vd::window::SettingsFile>& settings_file() {
    static std::unique_ptr<vd::window::SettingsFile> f;
    return f;
}

// The file's settings with the command line's laid over them.
vd::window::Settings run_settings(const Args& a, const vd::window::Settings& file) {
    vd::window::Settings s = file;
    if (a.given_window)
        if (auto size = vd::window::parse_size(a.window)) s.window = *size;
    if (a.given_fullscreen) s.fullscreen = a.fullscreen;
    if (a.given_invert_look) s.invert_look = a.invert_look;
    if (a.given_fov) s.fov = a.fov;
    return s;
}

// The first thing of every frame: the checkpoint, the player's settings over a scene just
// loaded, then the bot's move (so that its taps land in the frame's input phase).
void set_prologue(game::Autoplay* bot, bool quit_when_finished = false) {
    vd::set_frame_prologue([bot, quit_when_finished] {
        const std::int64_t frame = vd::world().frame();
        Checkpoints& c = checkpoints();
        if (frame % kCheckpointFrames == 0) {
            if (vd::journal::recording()) vd::journal::note({{"hash", state_hash()}});
            auto it = c.recorded.find(frame);
            if (it != c.recorded.end() && !c.parted && state_hash() != it->second) {
                c.parted = frame;
                vd::log("replay: parted from the recording by frame {}", frame);
            }
        }
        if (auto& p = preferences()) p->step();
        if (!bot) return;
        bot->act();
        if (quit_when_finished && bot->finished()) vd::quit_application();
    });
}

// The journal of --record: its header says how the process started, and from here on the real
// clock's readings and the ad network's handovers are noted with the inputs.
bool begin_recording(const Args& a, const vd::ProcessOptions& options) {
    json header = {{"seed", *options.seed},
                   {"clock", options.real_clock ? "system" : "virtual"},
                   {"clock_start", options.real_clock ? vd::clock().unix_seconds() : options.clock_start},
                   {"scene", a.scene},
                   {"content", a.content},
                   {"ads", json::parse(vd::ads::settings_document(vd::ads::settings()))["ads"]}};
    if (options.real_clock) {
        const vd::window::Settings s = preferences() ? preferences()->settings() : run_settings(a, {});
        header["view"] = {{"fov", s.fov},
                          {"invert_look", s.invert_look},
                          {"scene_scale", a.scene_scale},
                          {"window", fmt::format("{}x{}", s.window.width, s.window.height)}};
    }
    // The settings file's that change how the player turns: a replay needs them.
    if (preferences()) {
        const vd::window::Settings& s = preferences()->settings();
        header["preferences"] = {{"invert_look", s.invert_look}, {"fov", s.fov}};
        if (s.look_sensitivity) header["preferences"]["look_sensitivity"] = *s.look_sensitivity;
    }
    std::string error;
    if (!vd::journal::record(a.record, header, error)) {
        fmt::print(stderr, "vardenhal: --record: {}\n", error);
        return false;
    }
    if (options.real_clock) vd::set_clock(vd::journal::recorded_clock(std::make_unique<vd::SystemClock>()));
    vd::ads::observe_handovers([](std::uint64_t answer) { vd::journal::note({{"ad", answer}}); });
    return true;
}

void finish_recording(const Args& a) {
    if (!vd::journal::recording()) return;
    const std::int64_t frames = vd::world().frame();
    const std::string hash = state_hash();
    vd::journal::finish({{"end", frames}, {"hash", hash}});
    fmt::print("record: {}: {} frames, state hash {}\n", a.record, frames, hash);
}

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

// `prepare` runs once the process has started, before the opening scene loads (a replay sets its
// clock and ad schedule there).
bool start(const Args& a, bool real_clock, const std::function<void()>& prepare = {}) {
    vd::ProcessOptions options;
    options.seed = a.seed;
    // A recorded run needs its seed: one is drawn here when none was given.
    if (!a.record.empty() && !options.seed)
        options.seed = (std::uint64_t(std::random_device{}()) << 32) | std::random_device{}();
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
    if (prepare) prepare();
    // Windowed play reads the player's settings file; a headless run only the one --config names,
    // so that a seeded run plays the same on any machine.
    preferences().reset();
    settings_file().reset();
    const std::string path = !a.config.empty() ? a.config : real_clock ? vd::window::default_path() : "";
    if (!path.empty()) {
        settings_file() = std::make_unique<vd::window::SettingsFile>(path);
        preferences() =
            std::make_unique<game::Preferences>(run_settings(a, settings_file()->settings()), settings_file().get());
    } else if (real_clock) {
        vd::log("settings: no configuration folder (neither XDG_CONFIG_HOME nor HOME is set): nothing is kept");
    }
    if (!a.record.empty() && !begin_recording(a, options)) return false;
    if (!vd::world().load_now(a.scene)) {
        fmt::print(stderr, "vardenhal: cannot open scene \"{}\": {}\n", a.scene, vd::resources().last_error());
        return false;
    }
    // The opening scene starts before anything else happens, so the first console command
    // already sees it running (later loads start in the frame after the load).
    vd::world().run_starts();
    set_prologue(nullptr);
    return true;
}

const char* outcome_name(game::Outcome o) {
    return o == game::Outcome::Won ? "won" : o == game::Outcome::Caught ? "caught" : "unfinished";
}

// Plays one run with the bot headless; `moment` is told of each frame (for screenshots).
game::AutoplayResult autoplay(const std::function<void(const game::Autoplay&)>& moment = {}) {
    vd::journal::note({{"autoplay", true}});
    game::Autoplay bot;
    set_prologue(&bot);
    for (long i = 0; i < kAutoplayFrameLimit && !bot.finished() && !vd::quit_requested(); ++i) {
        vd::run_frame();
        if (moment) moment(bot);
    }
    set_prologue(nullptr);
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
            (vd::distance(ghost.position(), player.position()) < 15.0f ||
             // Else two seconds into the maze, once no video covers it: a moment of play.
             (maze_frames >= 120 && vd::ads::video().state() == vd::ads::VideoState::Idle))) {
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
    finish_recording(a);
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
    if (auto& p = preferences()) p->finish();
    finish_recording(a);
    display.reset();
    vd::stop_process();
    return status;
}

int windowed(const Args& a) {
    if (!start(a, true)) return 1;
    vd::window::Options options;
    const vd::window::Settings settings = preferences() ? preferences()->settings() : run_settings(a, {});
    options.size = settings.window;
    options.fullscreen = settings.fullscreen;
    options.view.invert_look = settings.invert_look;
    options.view.fov = settings.fov;
    options.scene_scale = a.scene_scale;
    std::unique_ptr<game::Autoplay> bot;
    if (a.autoplay) {
        vd::journal::note({{"autoplay", true}});
        bot = std::make_unique<game::Autoplay>();
        set_prologue(bot.get(), true);
    }
    const bool shown = vd::window::run_windowed(options, game::on_pause, game::on_focus, [](vd::window::Display& display) {
        auto& p = preferences();
        if (!p) return;
        p->set_window(display.window().points(), display.window().fullscreen());
        display.set_view_settings(p->view());
    });
    vd::set_frame_prologue({});
    if (auto& p = preferences(); p && shown) p->finish();
    if (bot) fmt::print("autoplay: outcome {}\n", outcome_name(bot->result().outcome));
    if (shown) finish_recording(a);
    vd::stop_process();
    if (!shown && !a.script.empty()) {
        // A script asks for its commands to run, not for the demo: with no display it runs headless.
        fmt::print("vardenhal: no display: running the script headless instead\n");
        return headless(a);
    }
    if (!shown) return demo(a, "no display");
    return 0;
}

// --replay: the recorded run again, headless. Its console commands run at the frames they came
// in, the bot starts where it started, and each frame gets the window's inputs, the clock's
// readings and the ad answers the journal gives it.
int replay(const Args& a) {
    std::string error;
    const auto journal = vd::journal::read(a.replay, error);
    if (!journal) {
        fmt::print(stderr, "vardenhal: --replay: {}\n", error);
        return 1;
    }
    const json& h = journal->header;
    if (h.value("version", "") != vd::journal::build_version())
        vd::log("replay: recorded by build {}, played by {}: it may part ways", h.value("version", "?"),
                vd::journal::build_version());
    Args r;
    try {
        r.seed = h.at("seed").get<std::uint64_t>();
        r.scene = h.value("scene", r.scene);
        r.content = a.content.empty() ? h.value("content", "") : a.content;
        if (h.value("clock", "") == "virtual") r.clock_start = h.at("clock_start").get<std::int64_t>();
    } catch (const json::exception& e) {
        fmt::print(stderr, "vardenhal: --replay: {}: a damaged header: {}\n", a.replay, e.what());
        return 1;
    }
    const vd::ads::Parsed ads = vd::ads::parse_settings_json(json{{"ads", h.value("ads", json::object())}}.dump());
    if (!ads) {
        fmt::print(stderr, "vardenhal: --replay: {}: {}\n", a.replay, ads.error);
        return 1;
    }
    std::map<std::int64_t, std::vector<std::uint64_t>> handovers;
    std::map<std::int64_t, std::vector<const json*>> inputs;  // the window's, by frame
    for (const json& e : journal->events) {
        const std::int64_t frame = e["frame"].get<std::int64_t>();
        if (e.contains("ad") && e["ad"].is_number_unsigned()) handovers[frame].push_back(e["ad"].get<std::uint64_t>());
        if (e.contains("input") || e.contains("window")) inputs[frame].push_back(&e);
        if (e.contains("hash") && e["hash"].is_string()) checkpoints().recorded[frame] = e["hash"].get<std::string>();
    }
    const bool system = h.value("clock", "") == "system";
    if (!start(r, false, [&] {
            vd::ads::configure(ads.settings);
            if (system) vd::set_clock(vd::journal::replayed_clock(*journal));
            vd::ads::replay_handovers(handovers);
        }))
        return 1;

    // The recorded run's settings from its file, laid over each game scene as there; and changed
    // in play as there (the options panel's taps are in the journal), saved nowhere.
    if (h.contains("preferences") && h["preferences"].is_object()) {
        const json& p = h["preferences"];
        vd::window::Settings recorded;
        if (p.contains("look_sensitivity") && p["look_sensitivity"].is_number())
            recorded.look_sensitivity = p["look_sensitivity"].get<float>();
        if (p.contains("invert_look") && p["invert_look"].is_boolean()) recorded.invert_look = p["invert_look"].get<bool>();
        if (p.contains("fov") && p["fov"].is_number()) recorded.fov = p["fov"].get<float>();
        preferences() = std::make_unique<game::Preferences>(recorded, nullptr);
    }
    // The window's phase 1 as the recorded one ran it: its events, the view settings, the taps.
    vd::window::Controls controls;
    vd::window::ViewSettings view;
    const bool windowed = h.contains("view") && h["view"].is_object();
    if (windowed) {
        view.fov = h["view"].value("fov", 0.0f);
        view.invert_look = h["view"].value("invert_look", false);
        // The window's ads were on screen, taking taps: so they are here, undrawn.
        if (auto* overlay = vd::world().system<vd::overlay::Overlay>()) overlay->show = vd::overlay::Show::Always;
    }
    vd::set_frame_hooks({.input =
                             [&] {
                                 auto it = inputs.find(vd::world().frame());
                                 for (const json* e : it == inputs.end() ? std::vector<const json*>{} : it->second) {
                                     const json& handler = e->value("window", json());
                                     const std::string w = handler.is_string() ? handler.get<std::string>() : "";
                                     if (w == "pause")
                                         game::on_pause();
                                     else if (w == "focus" || w == "blur")
                                         game::on_focus(w == "focus");
                                     else if (!controls.replay(*e))
                                         vd::log("replay: skipped an input it does not know: {}", e->dump());
                                 }
                                 if (windowed) vd::window::apply(view);
                                 vd::ui::deliver_input();
                             },
                         .render = [&] {
                             if (windowed) vd::window::apply(view);
                         }});

    std::unique_ptr<game::Autoplay> bot;
    auto run_until = [](std::int64_t frame) {
        while (vd::world().frame() < frame) vd::run_frame();
    };
    for (const json& e : journal->events) {
        if (e.contains("console") && e["console"].is_string()) {
            run_until(e["frame"].get<std::int64_t>());
            vd::console().run_line(e["console"].get<std::string>());
        } else if (e.contains("autoplay") && !bot) {
            run_until(e["frame"].get<std::int64_t>());
            bot = std::make_unique<game::Autoplay>();
            set_prologue(bot.get());
        }
    }
    run_until(journal->frames());
    vd::set_frame_prologue({});
    if (bot) fmt::print("autoplay: outcome {}\n", outcome_name(bot->result().outcome));
    const std::string hash = state_hash();
    const std::string recorded = journal->end.is_object() ? journal->end.value("hash", "") : "";
    int status = 0;
    if (recorded.empty()) {
        fmt::print("replay: {}: {} frames, state hash {} (the recording has no end to compare)\n", a.replay,
                   vd::world().frame(), hash);
    } else if (hash == recorded) {
        fmt::print("replay: {}: {} frames, state hash {}, as recorded\n", a.replay, vd::world().frame(), hash);
    } else {
        const auto parted = checkpoints().parted;
        fmt::print("replay: {}: {} frames, state hash {}; the recording ended on {}{}\n", a.replay,
                   vd::world().frame(), hash, recorded,
                   parted ? fmt::format(" (parted by frame {})", *parted) : std::string());
        status = 4;
    }
    vd::stop_process();
    return status;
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
    auto* window = app.add_option("--window", a.window, "The window's size, WxH (default: as last left, else 1280x720)")
                       ->check(game::window_size());
    auto* fullscreen = app.add_flag("--fullscreen", a.fullscreen, "Start in fullscreen (F11 toggles); =false: windowed");
    auto* invert = app.add_flag("--invert-look", a.invert_look, "Looking up pitches the view down; =false: it does not");
    app.add_option("--scene-scale", a.scene_scale, "Draw the 3D scene at this share of the window (0.25 to 1)")
        ->check(game::number_in(0.25, 1));
    auto* fov = app.add_option("--fov", a.fov, "The field of view, degrees (30 to 120; default: the scene's)")
                    ->check(game::number_in(30, 120));
    app.add_option("--config", a.config,
                   "The settings file to read and keep (default in the window: "
                   "$XDG_CONFIG_HOME/vardenhal/settings.json; headless: none)");
    app.add_option("--render", a.render, "Headless: 'offscreen' renders with no display (for screenshots)")
        ->check(CLI::IsMember({"offscreen", "none"}));
    app.add_option("--shots", a.shots, "Where the headless demo writes its screenshots")->capture_default_str();
    app.set_version_flag("--version", "vardenhal " + vd::journal::build_version());
    auto* record = app.add_option("--record", a.record, "Keep a journal of the run in FILE (JSON lines), for --replay");
    app.add_option("--replay", a.replay, "Play a recorded run again headless and compare its end state")
        ->excludes(record);
    CLI11_PARSE(app, argc, argv);
    a.given_window = window->count() > 0;
    a.given_fullscreen = fullscreen->count() > 0;
    a.given_invert_look = invert->count() > 0;
    a.given_fov = fov->count() > 0;

    // The log goes to standard output from the start, so that what start-up finds (no sound
    // device, a bad file) is seen.
    vd::add_log_sink(vd::stdout_sink());
    if (!a.log_file.empty()) vd::add_log_sink(vd::file_sink(a.log_file));
    if (a.mute || a.headless || !a.replay.empty()) vd::audio::configure({vd::audio::Output::Silent, ""});

    if (!a.replay.empty()) return replay(a);
    if (!a.headless) return windowed(a);
    return headless(a);
}
