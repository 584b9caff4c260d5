// Whole runs played through the executable's console.
#include <gtest/gtest.h>
#include "tests/temp_path.h"

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sys/wait.h>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace {

// The outcome of one run of the executable. Log lines and answers are picked out of the printed
// lines by their first characters; a line of neither kind, such as an error message, is found only
// in `raw`.
struct Played {
    std::vector<std::string> log;            // the game's log lines, frame number stripped
    std::vector<nlohmann::json> answers;      // the console's answers
    std::vector<std::string> raw;             // every line as printed
    // The wait status from pclose, not the exit code: 0 means a normal exit with code 0, and other
    // codes need WEXITSTATUS. It stays -1 when the command could not be launched.
    int status = -1;

    // Compares whole lines, so text with a changing part has to be searched for by prefix instead.
    bool logged(const std::string& line) const {
        for (const auto& l : log)
            if (l == line) return true;
        return false;
    }
};

// `environment`: words for env(1) in front of the executable ("-u DISPLAY").
Played run_game(const std::string& arguments, const std::string& environment = "") {
    // The shell splits this string into words, so the arguments must already be in shell form.
    // Standard error is merged into the pipe, which is how refusals and load errors reach `raw`.
    const std::string command =
        (environment.empty() ? "" : "env " + environment + " ") + std::string(VARDENHAL_EXE) + " " + arguments + " 2>&1";
    Played run;
    FILE* out = popen(command.c_str(), "r");
    if (!out) return run;
    // An answer is one line of JSON and can be long. One fgets call takes up to 65535 characters.
    std::array<char, 65536> buffer;
    while (fgets(buffer.data(), int(buffer.size()), out)) {
        std::string line(buffer.data());
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
        run.raw.push_back(line);
        if (line.rfind("[frame ", 0) == 0) {
            // Drops everything up to and including "] ", so "[frame 12] Game Over!" is kept as
            // "Game Over!".
            run.log.push_back(line.substr(line.find("] ") + 2));
        } else if (!line.empty() && line.front() == '{') {
            // With exceptions off, a malformed line becomes a discarded value. It still takes a
            // place in the list, and contains() is false for it.
            run.answers.push_back(nlohmann::json::parse(line, nullptr, false));
        }
    }
    // pclose waits for the game to end, so the run is over, and the files it wrote are complete,
    // when this function returns.
    run.status = pclose(out);
    return run;
}

// Starts directly in SampleScene, skipping the menu. Runs that must begin at the menu call
// run_game themselves.
Played play(const std::string& script, const std::string& options) {
    return run_game("--headless --scene SampleScene " + options + " --script " + VD_TESTS_DIR + "/" + script);
}

TEST(Scripts, the_win_script_rescues_the_player_and_ends_in_the_main_menu) {
    const Played run = play("win.txt", "--seed 5");
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(run.logged("Message: We locate you and come to pick you up!"));
    EXPECT_TRUE(run.logged("Message: You are saved!!! You win!"));
    ASSERT_FALSE(run.answers.empty());
    // Every tap was handled by the button it aimed at.
    for (const auto& a : run.answers) {
        // Answers to other commands have no "tapped" key, and reading "handled" from them would
        // throw.
        if (!a.contains("tapped")) continue;
        EXPECT_TRUE(a["handled"].get<bool>()) << a.dump();
    }
    EXPECT_EQ(run.answers.back()["quit"], true);
    // The last answer belongs to `quit`, so the one before it tells which scene the game had
    // reached by then.
    EXPECT_EQ(run.answers[run.answers.size() - 2]["scene"], "main");
}

TEST(Scripts, the_lose_script_drives_the_ghost_off_for_a_minute_then_is_caught) {
    const Played run = play("lose.txt", "--seed 5");
    EXPECT_EQ(run.status, 0);
    // For an answer without a receiver, value() gives a null that equals no string, so "handled"
    // is read only from taps that reached the Use button.
    int shots_answered = 0;
    for (const auto& a : run.answers)
        if (a.value("receiver", nlohmann::json()) == "Canvas/Use" && a["handled"].get<bool>()) ++shots_answered;
    EXPECT_EQ(shots_answered, 6);  // the box, then five shots
    EXPECT_TRUE(run.logged("Message: Vardenhal disappears for one minute"));
    EXPECT_TRUE(run.logged("Message: Vardenhal reappears!"));
    EXPECT_TRUE(run.logged("Game Over!"));
    EXPECT_EQ(run.answers[run.answers.size() - 2]["scene"], "gameover");
    // All five bullets were spent.
    bool spent = false;
    // Each report of this state overwrites the flag, so the last one decides: the bullets must be
    // gone at the end, not just at some moment.
    for (const auto& a : run.answers)
        if (a.value("state", "") == "NewBehaviourScript") spent = a["bullets"] == 0;
    EXPECT_TRUE(spent);
}

TEST(Autoplay, the_bot_plays_from_the_menu_to_the_rescue_and_tells_its_story) {
    // Videos answer at once here; the bot's goals, taps and outcome are the same as with a delay.
    const Played run = run_game("--headless --autoplay --seed 3 --ads delay=0");
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(run.logged("autoplay: pressing Play"));
    EXPECT_TRUE(run.logged("autoplay: took Letter"));
    EXPECT_TRUE(run.logged("autoplay: installed the battery"));
    EXPECT_TRUE(run.logged("autoplay: installed the satellite key"));
    EXPECT_TRUE(run.logged("Message: You are saved!!! You win!"));
    bool heading = false;
    // Where the bot is heading can differ between runs, so only the start of the line is compared.
    // rfind with position 0 tests for a prefix without searching further.
    for (const auto& line : run.log) heading |= line.rfind("autoplay: heading for ", 0) == 0;
    EXPECT_TRUE(heading);
}

TEST(Scripts, a_whole_session_goes_from_the_menu_through_a_loss_and_a_win_to_exit) {
    // No scene is named, so the run begins in the menu, and the script has to enter SampleScene
    // itself.
    const Played run = run_game("--headless --seed 5 --ads delay=0 --script " + std::string(VD_TESTS_DIR) + "/session.txt");
    EXPECT_EQ(run.status, 0);  // Exit quits cleanly, every thread joined
    // Answers that also carry "frames" are passed over, which leaves the scene reports the script
    // asked for: the first game, its loss, the second game and the menu after the win.
    std::vector<std::string> scenes;
    for (const auto& a : run.answers)
        if (a.contains("scene") && !a.contains("frames")) scenes.push_back(a["scene"]);
    EXPECT_EQ(scenes, (std::vector<std::string>{"SampleScene", "gameover", "SampleScene", "main"}));
    EXPECT_TRUE(run.logged("Game Over!"));
    EXPECT_TRUE(run.logged("Message: You have been successfully teleported!"));
    EXPECT_TRUE(run.logged("Message: You are saved!!! You win!"));
    for (const auto& a : run.answers) {
        if (!a.contains("tapped")) continue;
        EXPECT_TRUE(a["handled"].get<bool>()) << a.dump();
    }
    // Exit came last: the console stopped reading after it.
    EXPECT_EQ(run.answers.back().value("tapped", ""), "Canvas/Exit");
}

TEST(Scripts, every_row_of_the_reward_panel_grants_or_refuses_as_it_should) {
    const Played run = play("rewards.txt", "--seed 5 --ads delay=0");
    EXPECT_EQ(run.status, 0);
    // What the player reads, in order: the message line for a grant, the panel's line for a refusal.
    std::vector<std::string> read;
    // Skips the opening prompt about the letter, which is no reward, and cuts the 9 characters of
    // "Message: ".
    for (const auto& line : run.log)
        if (line.rfind("Message: ", 0) == 0 && line != "Message: Take the letter in front of you...") read.push_back(line.substr(9));
    // Refusals are not taken from the log. They are read from the text component of the panel's
    // message object, each time the console describes that object.
    std::vector<std::string> refusals;
    for (const auto& a : run.answers)
        if (a.value("path", "") == "Canvas/RewardPanel/Message")
            for (const auto& c : a["components"])
                if (c["type"] == "Text") refusals.push_back(c["fields"]["text"]);
    EXPECT_EQ(read, (std::vector<std::string>{"You got the axe!", "You got the weapon!", "You got the compass!",
                                              "You got the camera!", "You got the battery!",
                                              "You have been successfully teleported!", "You got the satellite key!"}));
    // The battery is refused in two ways, first while held and then after use, and the teleport
    // only appears among the grants. That is why both lists have seven entries although they don't
    // match row for row.
    EXPECT_EQ(refusals, (std::vector<std::string>{"You already hold the axe!", "You already hold the weapon!",
                                                  "You already used the compass!", "You already used the camera!",
                                                  "You already hold the battery!", "You already used the battery!",
                                                  "You already hold the satellite key!"}));
    EXPECT_TRUE(run.logged("Boxweapon != null"));  // the weapon came out of its box
}

TEST(BadInput, a_missing_or_damaged_scene_is_named_and_the_game_exits_cleanly) {
    const Played missing = run_game("--headless --scene Nowhere");
    // The raw status holds more than the exit code, so the code must be extracted before it is
    // compared with 1.
    EXPECT_EQ(WEXITSTATUS(missing.status), 1);
    bool named = false;
    for (const auto& line : missing.raw) named |= line.find("cannot open scene \"Nowhere\"") != std::string::npos;
    EXPECT_TRUE(named);

    const std::filesystem::path dir = vd::tests::temp_path("bad-menu");
    // Leftovers of an earlier run must go first, because the recursive copy fails on files that
    // already exist.
    std::filesystem::remove_all(dir);
    std::filesystem::copy(VD_CONTENT_DIR, dir, std::filesystem::copy_options::recursive);
    // Valid JSON with a number where the name should be text, so the failure comes from reading
    // the field and not from parsing. The stream is a temporary and closes at the end of this
    // statement, so the text is on disk before the game starts.
    std::ofstream(dir / "scenes" / "main.json") << "{\"scene\": \"main\", \"objects\": [{\"name\": 3}]}";
    const Played damaged = run_game("--headless --content " + dir.string());
    EXPECT_EQ(WEXITSTATUS(damaged.status), 1);
    bool field = false;
    // The message must name the file, the object's place in it and the field, so that a content
    // author can find the mistake.
    for (const auto& line : damaged.raw) field |= line.find("main.json: (root): field 'name'") != std::string::npos;
    EXPECT_TRUE(field);
    std::filesystem::remove_all(dir);
}

TEST(BadInput, numbers_out_of_range_on_the_command_line_are_refused_with_the_option_and_its_range) {
    struct Case {
        const char* arguments;
        const char* message;
    } cases[] = {
        {"--window 0x0", "--window: '0x0' is not WxH with each side from 1 to 16384 pixels"},
        {"--window abc", "--window: 'abc' is not WxH with each side from 1 to 16384 pixels"},
        {"--window 12x", "--window: '12x' is not WxH with each side from 1 to 16384 pixels"},
        {"--window 16385x720", "--window: '16385x720' is not WxH with each side from 1 to 16384 pixels"},
        {"--fov nan", "--fov: 'nan' is not a number from 30 to 120"},
        {"--fov 1e30", "--fov: '1e30' is not a number from 30 to 120"},
        {"--scene-scale inf", "--scene-scale: 'inf' is not a number from 0.25 to 1"},
        {"--seed -5", "--seed: '-5' is not a whole number from 0 to 18446744073709551615"},
        {"--seed 18446744073709551616", "--seed: '18446744073709551616' is not a whole number from 0 to 18446744073709551615"},
        {"--seed 5x", "--seed: '5x' is not a whole number from 0 to 18446744073709551615"},
        {"--clock 99999999999999", "--clock: '99999999999999' is not a whole number from -62135596800 to 253402300799"},
        {"--frames -1", "--frames: '-1' is not a whole number from 0 to 100000000"},
        {"--frames 1e3", "--frames: '1e3' is not a whole number from 0 to 100000000"},
    };
    // The table covers values just past an end (16385, -1, 2^64), text that is no number, trailing
    // characters as in "5x", and "nan" and "inf", which a floating-point parser may accept. "1e3"
    // is refused for --frames because a whole number is wanted, although its value lies within the
    // range.
    for (const Case& k : cases) {
        const Played run = run_game(std::string("--headless ") + k.arguments);
        EXPECT_NE(WEXITSTATUS(run.status), 0) << k.arguments;
        bool named = false;
        // The whole line must match, so the option, the quoted value and the range are all
        // checked.
        for (const auto& line : run.raw) named |= line == k.message;
        EXPECT_TRUE(named) << k.arguments << ": " << (run.raw.empty() ? "" : run.raw.front());
        // No "[frame" line was printed, so the option was refused before the game began to log.
        EXPECT_TRUE(run.log.empty()) << k.arguments << ": the game started";
    }
    // The ends of the ranges are taken.
    const Played edges = run_game("--headless --frames 1 --seed 18446744073709551615 --clock 253402300799 --fov 120");
    EXPECT_EQ(edges.status, 0);
    EXPECT_TRUE(edges.logged("vardenhal: ran 1 frames; scene \"main\""));
}

TEST(BadInput, a_script_asked_for_with_no_display_runs_headless_and_says_so) {
    const std::filesystem::path script = vd::tests::temp_path("no-display.txt");
    std::ofstream(script) << "frames 3\nscene\nquit\n";
    // SDL finds no X server to talk to: the window cannot open. The window's attempt reads the
    // settings file: a folder of the test's own, not the user's.
    const Played run = run_game("--scene SampleScene --script " + script.string(),
                                "-u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=x11 XDG_CONFIG_HOME=" +
                                    (std::filesystem::temp_directory_path() / "vardenhal-no-display-config").string());
    EXPECT_EQ(run.status, 0);
    int said = 0;
    // Counted, not just looked for, because the notice must appear exactly once.
    for (const auto& line : run.raw) said += line == "vardenhal: no display: running the script headless instead";
    EXPECT_EQ(said, 1);
    // One answer for each of the three commands. This is asserted before indexing, so a shorter
    // list stops the test instead of being read past its end.
    ASSERT_EQ(run.answers.size(), 3u);
    EXPECT_EQ(run.answers[0]["frames"], 3);
    EXPECT_EQ(run.answers[1]["scene"], "SampleScene");
    EXPECT_EQ(run.answers[2]["quit"], true);
    // Without a display the program must run the script it was given, not fall back to the bot.
    for (const auto& line : run.log) EXPECT_EQ(line.rfind("autoplay:", 0), std::string::npos) << "the demo played";
    std::filesystem::remove(script);
}

TEST(Scripts, the_same_seed_and_script_replay_the_same_story_and_state) {
    // Takes the first answer that carries a hash, and an empty string when there is none.
    auto final_hash = [](const Played& run) {
        for (const auto& a : run.answers)
            if (a.contains("hash")) return a["hash"].get<std::string>();
        return std::string();
    };
    for (const char* script : {"lose.txt", "win.txt"}) {
        const Played first = play(script, "--seed 5");
        const Played second = play(script, "--seed 5");
        // The frame numbers were stripped, so this compares the text and order of the log. The
        // hash below compares the state.
        EXPECT_EQ(first.log, second.log) << script;
        // Two runs without a hash would compare as equal, so a missing one has to fail here.
        EXPECT_FALSE(final_hash(first).empty());
        EXPECT_EQ(final_hash(first), final_hash(second)) << script;
    }
    // Another seed carves another maze: another state.
    EXPECT_NE(final_hash(play("lose.txt", "--seed 5")), final_hash(play("lose.txt", "--seed 6")));
}

}  // namespace

namespace {

// With empty text no file is written and only the path is returned, which suits a journal that the
// game itself will create.
std::string temp_file(const std::string& name, const std::string& text = {}) {
    const std::filesystem::path path = vd::tests::temp_path(name);
    if (!text.empty()) std::ofstream(path) << text;
    return path.string();
}

// Reads one JSON value per line. A file that can't be opened gives an empty list, and a malformed
// line a discarded value.
std::vector<nlohmann::json> journal_lines(const std::string& path) {
    std::vector<nlohmann::json> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) lines.push_back(nlohmann::json::parse(line, nullptr, false));
    return lines;
}

// Collects the length of each wait in script order, so a test can compare the list by position.
std::vector<long> waits(const Played& run) {
    std::vector<long> frames;
    for (const auto& a : run.answers)
        if (a.contains("waited")) frames.push_back(a["frames"].get<long>());
    return frames;
}

TEST(Ads, wait_ads_counts_the_frames_of_game_time_the_network_takes) {
    // At 0.5 s: the menu's banner is due at frame 30; the video's load and then its play take
    // 30 frames each.
    const Played run = run_game("--headless --seed 5 --ads delay=0.5 --script " + std::string(VD_TESTS_DIR) + "/ads.txt");
    EXPECT_EQ(run.status, 0);
    const std::vector<long> frames = waits(run);
    ASSERT_EQ(frames.size(), 4u);
    // Half a second is 30 frames. The first wait is one delay plus one frame, 30 + 1; the second
    // covers the load and then the play, 30 + 30 + 1.
    EXPECT_EQ(frames[0], 31);
    EXPECT_EQ(frames[1], 61);
    for (const auto& a : run.answers)
        if (a.contains("waited")) {
            // Nothing may still be on its way when a wait returns.
            EXPECT_EQ(a["pending"], 0);
        }
    // A second run must give the same counts, which it would not if the delay followed real time
    // instead of game frames.
    EXPECT_EQ(waits(run_game("--headless --seed 5 --ads delay=0.5 --script " + std::string(VD_TESTS_DIR) + "/ads.txt")),
              frames);
}

TEST(Replay, a_recorded_script_with_every_ad_at_a_delay_replays_headless_to_the_same_state) {
    const std::string journal = temp_file("vardenhal-ads.jsonl");
    const Played recorded = run_game("--headless --seed 5 --ads delay=0.5 --record " + journal + " --script " +
                                     std::string(VD_TESTS_DIR) + "/ads.txt");
    ASSERT_EQ(recorded.status, 0);
    const auto lines = journal_lines(journal);
    ASSERT_GT(lines.size(), 2u);
    // The first line is a header with the format number, the seed and the ad settings. The replay
    // below is started with nothing but the journal's path, so what it needs has to come from the
    // journal.
    EXPECT_EQ(lines.front()["journal"], 1);
    EXPECT_EQ(lines.front()["seed"], 5);
    EXPECT_EQ(lines.front()["ads"]["delay"], 0.5);
    int commands = 0, handovers = 0;
    for (const auto& l : lines) {
        // contains() adds 0 or 1, so each sum is the number of lines of that kind.
        commands += l.contains("console");
        handovers += l.contains("ad");
    }
    EXPECT_EQ(commands, 25);  // every command of the script, `quit` too
    EXPECT_GE(handovers, 6);  // the banners, the video's load and play, the interstitial
    ASSERT_TRUE(lines.back().contains("end"));

    const Played replayed = run_game("--replay " + journal);
    // The exit code tells the outcomes apart: 0 for a replay that matched, 4 further down for one
    // that parted from its recording.
    EXPECT_EQ(WEXITSTATUS(replayed.status), 0);
    EXPECT_EQ(replayed.log, recorded.log);  // the same story, frame for frame
    ASSERT_FALSE(replayed.raw.empty());
    EXPECT_NE(replayed.raw.back().find("as recorded"), std::string::npos) << replayed.raw.back();

    // A journal whose first ad answer came later tells a replay that parts from its recording.
    std::ofstream changed(journal);
    bool moved = false;
    for (auto l : lines) {
        if (!moved && l.contains("ad")) {
            // 30 frames are another half second at the recorded pace. Only the first ad line is
            // moved, so this one late answer is enough to make the replay part.
            l["frame"] = l["frame"].get<long>() + 30;
            moved = true;
        }
        changed << l.dump() << '\n';
    }
    // Closed by hand because the stream is still in scope: buffered lines might otherwise be
    // missing when the replay reads the file.
    changed.close();
    const Played parted = run_game("--replay " + journal);
    EXPECT_EQ(WEXITSTATUS(parted.status), 4);
    EXPECT_NE(parted.raw.back().find("parted by frame"), std::string::npos) << parted.raw.back();
    std::filesystem::remove(journal);
}

TEST(Replay, a_journal_of_another_format_or_none_is_refused_with_one_line_naming_the_file) {
    const struct {
        const char* text;
        const char* says;
    } cases[] = {
        {"{\"journal\": 2, \"version\": \"0.1\", \"seed\": 5}\n", "a journal of format 2; this build reads format 1"},
        {"{\"frames\": 600}\n", "not a journal"},
        {"not json\n", "line 1: not a JSON object"},
    };
    // Three kinds of refusal: a journal with another format number, valid JSON without the
    // "journal" key, and a line that is not JSON. Each has its own message.
    for (const auto& c : cases) {
        const std::string path = temp_file("vardenhal-other.jsonl", c.text);
        const Played run = run_game("--replay " + path);
        EXPECT_EQ(WEXITSTATUS(run.status), 1) << c.text;
        // Exactly one line of output, so no log line or second error comes with the refusal.
        ASSERT_EQ(run.raw.size(), 1u) << c.text;
        EXPECT_NE(run.raw[0].find(path), std::string::npos) << run.raw[0];
        EXPECT_NE(run.raw[0].find(c.says), std::string::npos) << run.raw[0];
        std::filesystem::remove(path);
    }
}

TEST(Ads, a_content_folder_s_own_settings_are_read_and_one_without_them_keeps_the_built_in_ones) {
    const std::filesystem::path dir = vd::tests::temp_path("settings");
    std::filesystem::remove_all(dir);
    std::filesystem::copy(VD_CONTENT_DIR, dir, std::filesystem::copy_options::recursive);
    // Gives only two keys. The stream overwrites a settings file that came along with the copied
    // content.
    std::ofstream(dir / "settings.json") << R"({"ads": {"banner_unit": "folder-unit", "delay": 0.25}})";
    const std::string script = temp_file("vardenhal-settings.txt", "ads\nquit\n");
    auto settings = [](const Played& run) {
        for (const auto& a : run.answers)
            if (a.contains("settings")) return a["settings"];
        return nlohmann::json();
    };
    const Played own = run_game("--headless --content " + dir.string() + " --script " + script);
    EXPECT_EQ(settings(own)["banner_unit"], "folder-unit");
    EXPECT_EQ(settings(own)["delay"], 0.25);

    // The folder is otherwise unchanged, so any difference between the two runs comes from this
    // file.
    std::filesystem::remove(dir / "settings.json");
    const Played none = run_game("--headless --content " + dir.string() + " --script " + script);
    EXPECT_EQ(settings(none)["banner_unit"], "placeholder-banner-unit");
    // A folder without settings is not an error: the run goes on with the built-in values and logs
    // the path it looked for.
    EXPECT_TRUE(none.logged("ads: " + (dir / "settings.json").string() + ": no such file; the built-in settings instead"));
    std::filesystem::remove_all(dir);
    std::filesystem::remove(script);
}

TEST(Settings, a_headless_run_reads_a_settings_file_only_when_named_and_its_replay_turns_as_it_did) {
    const std::string config = temp_file("vardenhal-config.json", R"({"look_sensitivity": 0.3})");
    const std::string script =
        temp_file("vardenhal-config-look.txt", "frames 2\nlook 30 0\nframes 2\nget RigidBodyFPSController\nquit\n");
    // The player's yaw after a 30° look: at the scene's sensitivity (1), or the file's (0.3 + 0.1 across).
    auto yaw = [&](const std::string& options, const std::string& environment) {
        // The script looks 30 degrees across and then asks for the player object. The second of
        // its Euler angles is the yaw.
        const Played run = run_game("--headless --scene SampleScene --seed 5 --script " + script + " " + options, environment);
        for (const auto& a : run.answers)
            if (a.contains("euler")) return a["euler"][1].get<float>();
        // Far from any expected yaw, so a run that gave no angles fails the comparison.
        return -1000.0f;
    };
    const std::filesystem::path home = std::filesystem::temp_directory_path() / "vardenhal-config-home";
    std::filesystem::create_directories(home / "vardenhal");
    // Holds the same sensitivity as the file passed with --config. Were it read without being
    // asked for, the first yaw would be 12 and not 30.
    std::ofstream(home / "vardenhal" / "settings.json") << R"({"look_sensitivity": 0.3})";
    const std::string users = "XDG_CONFIG_HOME=" + home.string();
    EXPECT_NEAR(yaw("", users), 30.0f, 0.01f) << "the user's file is not read headless";
    // The file's 0.3 plus 0.1 gives a factor of 0.4, and 30 * 0.4 = 12 degrees.
    EXPECT_NEAR(yaw("--config " + config, users), 12.0f, 0.01f);

    const std::string journal = temp_file("vardenhal-config.jsonl");
    const Played recorded = run_game("--headless --scene SampleScene --seed 5 --config " + config + " --record " + journal +
                                     " --script " + script);
    ASSERT_EQ(recorded.status, 0);
    // The sensitivity is stored in the journal's header. The replay gets no --config, so this is
    // where it has to find the value.
    EXPECT_FLOAT_EQ(journal_lines(journal).front()["preferences"]["look_sensitivity"].get<float>(), 0.3f);
    const Played replayed = run_game("--replay " + journal);
    ASSERT_FALSE(replayed.raw.empty());
    EXPECT_NE(replayed.raw.back().find("as recorded"), std::string::npos) << replayed.raw.back();
    // The answers include the player's angles, so they match only if the replay turned by the same
    // 12 degrees.
    EXPECT_EQ(replayed.answers, recorded.answers) << "the same turn";
    std::filesystem::remove_all(home);
}

}  // namespace
