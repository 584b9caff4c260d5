// The player's settings file: damaged files, the atomic save, and the settings kept from one
// start to the next through the game's own pause menu.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <vector>

#include "app/preferences.h"
#include "game_fixture.h"
#include "platform/render/renderer.h"
#include "platform/audio/system.h"
#include "platform/input/input.h"
#include "platform/render/components.h"
#include "platform/ui/layout.h"
#include "platform/ui/touch.h"
#include "platform/ui/captions.h"
#include "platform/ui/controls.h"
#include "platform/window/settings_file.h"

namespace game {
namespace {

namespace fs = std::filesystem;
using vd::window::Settings;
using vd::window::SettingsFile;

// A folder of its own for each test (the tests run in parallel).
fs::path fresh_folder() {
    // The folder is named after the test alone, without its suite, so two tests sharing a name
    // would share a folder. Removing it first keeps the files of an earlier run from being read as
    // settings.
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const fs::path dir = fs::temp_directory_path() / (std::string("vardenhal-settings-") + info->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

// Binary mode keeps the bytes exactly as given. The stream is a temporary that closes at the end
// of the statement, so the file is complete before the next line reads it.
void write(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }
std::string read(const fs::path& path) {
    // Bytes come back unchanged, zeros included, so contents can be compared exactly. A file that
    // cannot be opened gives an empty string and no error.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Starts from the defaults and applies the change, so each expected value in the table states only
// how it differs from them.
Settings with(auto&& change) {
    Settings s;
    change(s);
    return s;
}

// One row holds a file's contents, the settings that must come out of it, whether a later save may
// replace the file, and how many log lines reading it may cost.
struct Damaged {
    const char* what;
    std::optional<std::string> text;  // none: a folder stands where the file should be
    Settings expected;
    bool writable;
    int log_lines;
};

TEST(SettingsFile, a_damaged_file_gives_one_log_line_the_defaults_for_what_is_wrong_and_keeps_the_rest) {
    // There are two kinds of damage. If the text is a JSON object, each bad value falls back to
    // its default, the good ones are kept, and the file may be saved over. If it is not,
    // everything is default and the file is locked against saving. Either way there is a single
    // log line: the row with wrong types has three bad values, logs once and still keeps its fov
    // of 75.
    const Damaged cases[] = {
        {"a sound file", R"({"look_sensitivity": 0.3, "invert_look": true, "fov": 90, "window": [800, 600],
                             "fullscreen": true, "captions": true})",
         with([](Settings& s) {
             s.look_sensitivity = 0.3f;
             s.invert_look = s.fullscreen = s.captions = true;
             s.fov = 90;
             s.window = {800, 600};
         }),
         true, 0},
        {"an empty object", "{}", Settings{}, true, 0},
        {"a fov of 0 is the scene's own", R"({"fov": 0})", Settings{}, true, 0},
        {"wrong types", R"({"look_sensitivity": "fast", "invert_look": 1, "fov": 75, "window": "800x600"})",
         with([](Settings& s) { s.fov = 75; }), true, 1},
        {"values out of range", R"({"look_sensitivity": -1, "fov": 500, "window": [0, 600], "captions": true})",
         with([](Settings& s) { s.captions = true; }), true, 1},
        {"a window of three sides", R"({"window": [800, 600, 3], "invert_look": true})",
         with([](Settings& s) { s.invert_look = true; }), true, 1},
        {"a window too wide", R"({"window": [20000, 600]})", Settings{}, true, 1},
        {"a brightness kept", R"({"brightness": 1.4})", with([](Settings& s) { s.brightness = 1.4f; }),
         true, 0},
        {"a brightness out of range", R"({"brightness": 9, "captions": true})", with([](Settings& s) { s.captions = true; }),
         true, 1},
        {"a number too large for a float", R"({"look_sensitivity": 1e300})", Settings{}, true, 1},
        {"a key and a button rebound", R"({"keys": {"take": "G"}, "pad": {"use": "y"}})", with([](Settings& s) {
             // The bindings are arrays indexed by the command's number, hence the casts.
             s.bindings.keys[int(vd::window::Command::take)] = "G";
             s.bindings.pad[int(vd::window::Command::use)] = "y";
         }),
         true, 0},
        {"one key for two commands", R"({"keys": {"take": "F"}, "pad": {"use": "y"}, "captions": true})",
         with([](Settings& s) {
             // The row binds only one key, so the clash is with the default key of another
             // command. All keys then stay at their defaults, while the pad's binding in the same
             // file is still accepted.
             s.bindings.pad[int(vd::window::Command::use)] = "y";
             s.captions = true;
         }),
         true, 1},
        {"keys that are no names", R"({"keys": {"take": 7}, "pad": ["a"]})", Settings{}, true, 1},
        {"a truncated file", R"({"look_sensitivity": 0.3, "invert_lo)", Settings{}, false, 1},
        {"an empty file", "", Settings{}, false, 1},
        {"not an object", "[0.3, true]", Settings{}, false, 1},
        {"binary bytes", std::string("\x89PNG\r\n\x1a\n\0\0", 10), Settings{}, false, 1},
        {"a folder in its place", std::nullopt, Settings{}, false, 1},
    };
    const fs::path dir = fresh_folder();
    for (const Damaged& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path path = dir / "settings.json";
        // Removes a file and a folder alike, so no row inherits what the one before it left at the
        // path.
        fs::remove_all(path);
        if (c.text)
            write(path, *c.text);
        else
            fs::create_directory(path);
        const std::string before = c.text ? read(path) : "";

        // The capture has to exist before the settings file is constructed, because reading and
        // its log lines happen in the constructor.
        vd::LogCapture log;
        SettingsFile file(path.string());
        EXPECT_EQ(file.settings(), c.expected);
        EXPECT_EQ(file.writable(), c.writable);
        EXPECT_EQ(int(log.lines().size()), c.log_lines) << (log.lines().empty() ? "" : log.lines().front());

        // A change saved: the file read is rewritten, the one that could not be read is left alone.
        Settings changed = file.settings();
        // Flipping one switch guarantees that the saved settings differ from those read, whatever
        // the row, so a save that did nothing would be caught by the comparison at the end.
        changed.captions = !changed.captions;
        EXPECT_EQ(file.save(changed), c.writable);
        if (!c.writable) {
            if (c.text) {
                // A file that could not be understood may still hold something the player can
                // recover, so it must be byte for byte what it was.
                EXPECT_EQ(read(path), before);
            }
            EXPECT_FALSE(fs::exists(dir / "settings.json.tmp"));
            continue;
        }
        // A new object reads the file again, so the match proves what is on disk and not what the
        // first object remembers.
        EXPECT_EQ(SettingsFile(path.string()).settings(), changed);
    }
}

TEST(SettingsFile, no_file_is_the_defaults_and_the_first_save_makes_its_folder) {
    // Two levels of the path are missing, so the save has to create nested folders and not just
    // the last one.
    const fs::path path = fresh_folder() / "deep" / "vardenhal" / "settings.json";
    vd::LogCapture log;
    SettingsFile file(path.string());
    EXPECT_EQ(file.settings(), Settings{});
    // The sensitivity can be unset, which is different from any number: it tells the game to leave
    // the controller's own value in place.
    EXPECT_FALSE(file.settings().look_sensitivity) << "the scene's own sensitivity until the player sets one";
    EXPECT_TRUE(log.lines().empty());
    EXPECT_FALSE(fs::exists(path)) << "reading writes nothing";

    const Settings s = with([](Settings& s) { s.look_sensitivity = 0.75f; });
    ASSERT_TRUE(file.save(s));
    EXPECT_EQ(SettingsFile(path.string()).settings(), s);
    std::vector<std::string> files;
    // Listing the whole folder catches a leftover under any name.
    for (const auto& entry : fs::directory_iterator(path.parent_path())) files.push_back(entry.path().filename());
    EXPECT_EQ(files, std::vector<std::string>{"settings.json"}) << "no temporary file left behind";
}

TEST(SettingsFile, a_save_keeps_the_keys_it_does_not_know) {
    const fs::path path = fresh_folder() / "settings.json";
    // The save has to merge its values into the document already there. Writing out only the known
    // settings would drop the first key.
    write(path, R"({"from_a_newer_build": {"x": 1}, "fov": 60})");
    SettingsFile file(path.string());
    Settings s = file.settings();
    s.invert_look = true;
    ASSERT_TRUE(file.save(s));
    const auto doc = nlohmann::json::parse(read(path));
    EXPECT_EQ(doc["from_a_newer_build"]["x"], 1);
    EXPECT_EQ(doc["fov"], 60);
    EXPECT_EQ(doc["invert_look"], true);
}

TEST(SettingsFile, a_folder_that_cannot_be_made_fails_the_save_with_one_log_line) {
    const fs::path dir = fresh_folder();
    // A regular file stands where the parent folder should be, so creating the folder fails
    // whatever the user's permissions are.
    write(dir / "a-file", "not a folder");
    SettingsFile file((dir / "a-file" / "settings.json").string());
    vd::LogCapture log;
    Settings s;
    s.fov = 80;
    EXPECT_FALSE(file.save(s));
    // A different value from the first attempt, so this is a real second save and not a repeat
    // that could be skipped. It must fail as well, but without a second log line.
    s.fov = 90;
    EXPECT_FALSE(file.save(s));
    EXPECT_EQ(log.lines().size(), 1u) << "said once, not at every change";
    EXPECT_EQ(file.settings(), Settings{}) << "what the file holds is unchanged";
}

TEST(SettingsFile, the_default_path_follows_xdg_config_home_else_home) {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    const char* home = std::getenv("HOME");
    // Copied into strings because setenv and unsetenv may invalidate the pointers that getenv
    // returned. The pointers themselves are later used only to tell whether a variable was set at
    // all.
    const std::string old_xdg = xdg ? xdg : "", old_home = home ? home : "";
    setenv("XDG_CONFIG_HOME", "/cfg", 1);
    setenv("HOME", "/home/p", 1);
    EXPECT_EQ(vd::window::default_path(), "/cfg/vardenhal/settings.json");
    setenv("XDG_CONFIG_HOME", "relative/cfg", 1);
    EXPECT_EQ(vd::window::default_path(), "/home/p/.config/vardenhal/settings.json") << "a relative one is ignored";
    unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(vd::window::default_path(), "/home/p/.config/vardenhal/settings.json");
    unsetenv("HOME");
    // With neither variable there is no place to store settings, which is expressed as an empty
    // path.
    EXPECT_EQ(vd::window::default_path(), "");
    // Only a variable that existed is put back. One that was absent is left unset, as the calls
    // above left it.
    if (xdg) setenv("XDG_CONFIG_HOME", old_xdg.c_str(), 1);
    if (home) setenv("HOME", old_home.c_str(), 1);
}

// The game with its preferences stepped at the start of each frame, as the executable runs them.
class PreferencesTest : public test::GameTest {
protected:
    void play_with(Preferences& p) {
        // The prologue holds a reference, so the preferences must outlive every frame that runs.
        // They are locals of the test and are gone by the time of the teardown, so no frame may
        // run between the end of the test and the clearing there.
        vd::set_frame_prologue([&p] { p.step(); });
    }
    void TearDown() override {
        vd::set_frame_prologue({});
        vd::render::set_brightness(1);  // the process's picture, for the tests after
    }
    // Both accessors look the object up on each call and dereference the result, so SampleScene
    // must be open. A reference kept across a load would point into the old scene.
    static vd::input::FirstPersonController& controller() {
        return *find("RigidBodyFPSController").get<vd::input::FirstPersonController>();
    }
    static vd::ui::Slider& slider() { return *find("Canvas/PausePanel/Slider").get<vd::ui::Slider>(); }
};

TEST_F(PreferencesTest, with_no_file_the_game_keeps_the_scenes_own_sensitivity) {
    SettingsFile file((fresh_folder() / "settings.json").string());
    Preferences p(file.settings(), &file);
    play_with(p);
    open("SampleScene");
    frames(3);
    EXPECT_FLOAT_EQ(slider().value(), 1.0f) << "the controller's own look speed";
    // Left unset, the sensitivity does not go through the slider's rule, which would have made the
    // horizontal speed 1.1.
    EXPECT_FLOAT_EQ(controller().sensitivity_x, 1.0f);
    EXPECT_FLOAT_EQ(controller().sensitivity_y, 1.0f);
    // Finishing is the last chance to write pending changes, so the missing file afterwards shows
    // that none were recorded.
    p.finish();
    EXPECT_FALSE(fs::exists(file.path())) << "nothing was changed, so nothing is written";
}

TEST_F(PreferencesTest, the_sensitivity_and_captions_set_in_play_are_there_at_the_next_start) {
    const std::string path = (fresh_folder() / "settings.json").string();
    {
        SettingsFile file(path);
        Preferences p(file.settings(), &file);
        play_with(p);
        open("SampleScene");
        frames(1);
        player().HideAndShowMenu();
        // A drag produces many values, so the change is held back while the menu is open. The
        // frame after the menu closes is the one that writes it.
        slider().set_value(0.8f);
        frames(2);
        EXPECT_FALSE(fs::exists(path)) << "not while the slider is still in the player's hand";
        player().HideAndShowMenu();  // the pause button closes the menu
        frames(1);
        ASSERT_TRUE(fs::exists(path));
        EXPECT_EQ(SettingsFile(path).settings().look_sensitivity, 0.8f);
        vd::ui::captions::set_enabled(true);
        // Captions are switched outside the preferences, which notice the change when they are
        // stepped in this frame.
        frames(1);
        p.finish();
        // The preferences end with this block, so the prologue that refers to them is removed
        // first.
        vd::set_frame_prologue({});
    }
    // Quit, and start again.
    test::start_game_process(2);
    EXPECT_FALSE(vd::ui::captions::enabled()) << "a new process starts with them off";
    SettingsFile file(path);
    Preferences p(file.settings(), &file);
    play_with(p);
    // No frame has run since the preferences were constructed, so the captions must be applied on
    // construction and not by the first step.
    EXPECT_TRUE(vd::ui::captions::enabled());
    open("SampleScene");
    frames(1);
    EXPECT_FLOAT_EQ(slider().value(), 0.8f);
    // The menu's rule adds 0.1 to the horizontal speed and leaves the vertical one alone: 0.8
    // gives 0.9 and 0.8.
    EXPECT_FLOAT_EQ(controller().sensitivity_x, 0.9f) << "as the pause menu would have set it";
    EXPECT_FLOAT_EQ(controller().sensitivity_y, 0.8f);
}

TEST_F(PreferencesTest, the_slider_moved_then_the_main_menu_is_kept_and_the_command_line_is_not) {
    const std::string path = (fresh_folder() / "settings.json").string();
    write(path, R"({"fov": 60, "look_sensitivity": 0.2})");
    SettingsFile file(path);
    Settings run = file.settings();
    // The preferences get the run's values separately from the file's. A save must take only what
    // the player changed from the former, or the 100 would replace the 60 in the file.
    run.fov = 100;  // --fov 100 for this run
    Preferences p(run, &file);
    play_with(p);
    open("SampleScene");
    frames(1);
    EXPECT_FLOAT_EQ(slider().value(), 0.2f);
    player().HideAndShowMenu();
    slider().set_value(0.4f);
    frames(1);
    // The game is left with the pause menu still open, so the usual moment for saving, its
    // closing, never comes. The slider's value has to be kept by this way out too.
    player().MainMenu();
    frames(3);
    ASSERT_NE(vd::world().scene_name(), "SampleScene");
    const Settings kept = SettingsFile(path).settings();
    EXPECT_EQ(kept.look_sensitivity, 0.4f);
    EXPECT_EQ(kept.fov, 60) << "the command line's value is this run's only";
    EXPECT_EQ(p.settings().fov, 100);
}

TEST_F(PreferencesTest, a_fullscreen_toggle_is_kept_at_once_and_a_new_size_at_the_end) {
    const std::string path = (fresh_folder() / "settings.json").string();
    SettingsFile file(path);
    Preferences p(file.settings(), &file);
    p.set_window({1280, 720}, false);
    EXPECT_FALSE(fs::exists(path));
    // Sizes are only remembered during a resize, since writing the file for each of them would
    // mean a save at every step of the drag.
    p.set_window({1000, 700}, false);
    p.set_window({1010, 700}, false);
    EXPECT_FALSE(fs::exists(path)) << "a resize is a stream of sizes";
    // The change of mode triggers the save at once. Its size of 1920 by 1080 is that of the screen
    // and must not be taken for the window's.
    p.set_window({1920, 1080}, true);
    EXPECT_TRUE(SettingsFile(path).settings().fullscreen);
    p.set_window({1010, 700}, false);
    // The last windowed size, 1010 by 700, has not been written yet and reaches the file here.
    p.finish();
    const Settings kept = SettingsFile(path).settings();
    EXPECT_FALSE(kept.fullscreen);
    EXPECT_EQ(kept.window, (vd::render::Size{1010, 700}));
}

TEST_F(PreferencesTest, the_options_panel_changes_each_setting_at_once_and_back_keeps_them) {
    const std::string path = (fresh_folder() / "settings.json").string();
    SettingsFile file(path);
    Preferences p(file.settings(), &file);
    play_with(p);
    open("main");
    frames(1);
    auto tap = [](const char* path) { return vd::ui::tap(*vd::ui::center_of(find(path))).handled; };
    // The slider is looked up again on every use, because the main menu and the maze each have an
    // options panel of their own.
    auto options_slider = [](const char* name) {
        return find(std::string("Canvas/OptionsPanel/") + name).get<vd::ui::Slider>();
    };
    ASSERT_TRUE(tap("Canvas/Options"));
    ASSERT_TRUE(find("Canvas/OptionsPanel").active_in_scene());
    EXPECT_FLOAT_EQ(options_slider("Fov")->value(), find("Main Camera").get<vd::render::Camera>()->fov)
        << "the scene's own until set";
    options_slider("Fov")->set_value(90);
    options_slider("Volume")->set_value(0.4f);
    options_slider("Sensitivity")->set_value(0.7f);
    options_slider("Effects")->set_value(0.3f);
    options_slider("Ambience")->set_value(0.6f);
    auto symbol = [] { return find("Canvas/OptionsPanel/Calibration/Symbol").get<vd::ui::Text>()->color.r; };
    // Taken while the brightness is still 1, as the reference for the comparison after the change.
    const float symbol_at_1 = symbol();
    options_slider("Brightness")->set_value(1.5f);
    EXPECT_FLOAT_EQ(vd::render::brightness(), 1.5f);
    EXPECT_GT(symbol(), symbol_at_1) << "the calibration symbol is drawn as the brighter scene would draw it";
    EXPECT_TRUE(tap("Canvas/OptionsPanel/InvertLook"));
    // The preferences are stepped in this frame. The brightness above is checked without one, so
    // it must take effect from within the slider's change.
    frames(1);
    EXPECT_FLOAT_EQ(find("Main Camera").get<vd::render::Camera>()->fov, 90);
    EXPECT_FLOAT_EQ(vd::audio::volume(), 0.4f);
    EXPECT_EQ(find("Canvas/OptionsPanel/InvertLook").get_in_children<vd::ui::Text>()->text, "Invert look: on");
    EXPECT_FALSE(fs::exists(path)) << "kept when the panel closes";
    EXPECT_TRUE(tap("Canvas/OptionsPanel/Back"));
    EXPECT_FALSE(find("Canvas/OptionsPanel").active_in_scene());
    // No frame runs between the tap and this read, so closing the panel must write the file
    // itself.
    Settings kept = SettingsFile(path).settings();
    EXPECT_EQ(kept.fov, 90);
    EXPECT_EQ(kept.volume, 0.4f);
    EXPECT_EQ(kept.look_sensitivity, 0.7f);
    EXPECT_TRUE(kept.invert_look);
    EXPECT_EQ(kept.effects_volume, 0.3f);
    EXPECT_EQ(kept.ambience_volume, 0.6f);
    EXPECT_FLOAT_EQ(vd::audio::ambience_volume(), 0.6f);
    EXPECT_EQ(kept.brightness, 1.5f);

    // In the maze: all of it in force, and the same panel from the pause menu.
    open("SampleScene");
    frames(1);
    EXPECT_FLOAT_EQ(slider().value(), 0.7f);
    EXPECT_TRUE(controller().invert_y);
    // This camera belongs to the maze and is not the one changed in the menu, so the field of view
    // has to be applied again after the load.
    EXPECT_FLOAT_EQ(find("RigidBodyFPSController/MainCamera").get<vd::render::Camera>()->fov, 90);
    player().HideAndShowMenu();
    frames(1);  // the panel's button starts (wires its click) once it is first shown
    ASSERT_TRUE(tap("Canvas/PausePanel/Options"));
    EXPECT_FLOAT_EQ(options_slider("Sensitivity")->value(), 0.7f) << "the pause slider's value";
    options_slider("Sensitivity")->set_value(0.2f);
    // Checked without a frame in between: moving this slider must move the pause slider and the
    // controller at once. The 0.1 is added here as well, so 0.2 gives 0.3 horizontally.
    EXPECT_FLOAT_EQ(slider().value(), 0.2f) << "one setting, two sliders";
    EXPECT_FLOAT_EQ(controller().sensitivity_x, 0.3f);
    EXPECT_FLOAT_EQ(controller().sensitivity_y, 0.2f);
    EXPECT_TRUE(tap("Canvas/OptionsPanel/InvertLook"));
    EXPECT_FALSE(controller().invert_y) << "off is upright again, not the scene's switch left as it was";
    frames(1);
    // Checked again after a frame, because the step applies settings too and must not bring the
    // old inversion back.
    EXPECT_FALSE(controller().invert_y);
    EXPECT_TRUE(tap("Canvas/OptionsPanel/Back"));
    EXPECT_TRUE(player().pmenu) << "back on the pause menu";
    // Read from disk once more, since closing the panel from the pause menu must save just as it
    // did from the main menu, even though the game stays paused.
    kept = SettingsFile(path).settings();
    EXPECT_EQ(kept.look_sensitivity, 0.2f);
    EXPECT_FALSE(kept.invert_look);
    vd::audio::set_volume(1);  // kept across processes: the next test's are its own
    vd::audio::set_group_volumes(1, 1);
}

}  // namespace
}  // namespace game
