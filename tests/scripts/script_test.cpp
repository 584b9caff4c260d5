// Whole runs played through the executable's console.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace {

struct Played {
    std::vector<std::string> log;            // the game's log lines, frame number stripped
    std::vector<nlohmann::json> answers;      // the console's answers
    int status = -1;

    bool logged(const std::string& line) const {
        for (const auto& l : log)
            if (l == line) return true;
        return false;
    }
};

Played run_game(const std::string& arguments) {
    const std::string command = std::string(VARDENHAL_EXE) + " " + arguments + " 2>&1";
    Played run;
    FILE* out = popen(command.c_str(), "r");
    if (!out) return run;
    std::array<char, 65536> buffer;
    while (fgets(buffer.data(), int(buffer.size()), out)) {
        std::string line(buffer.data());
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
        if (line.rfind("[frame ", 0) == 0) {
            run.log.push_back(line.substr(line.find("] ") + 2));
        } else if (!line.empty() && line.front() == '{') {
            run.answers.push_back(nlohmann::json::parse(line, nullptr, false));
        }
    }
    run.status = pclose(out);
    return run;
}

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
        if (!a.contains("tapped")) continue;
        EXPECT_TRUE(a["handled"].get<bool>()) << a.dump();
    }
    EXPECT_EQ(run.answers.back()["quit"], true);
    EXPECT_EQ(run.answers[run.answers.size() - 2]["scene"], "main");
}

TEST(Scripts, the_lose_script_drives_the_ghost_off_for_a_minute_then_is_caught) {
    const Played run = play("lose.txt", "--seed 5");
    EXPECT_EQ(run.status, 0);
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
    for (const auto& line : run.log) heading |= line.rfind("autoplay: heading for ", 0) == 0;
    EXPECT_TRUE(heading);
}

TEST(Scripts, the_same_seed_and_script_replay_the_same_story) {
    const Played first = play("lose.txt", "--seed 5");
    const Played second = play("lose.txt", "--seed 5");
    EXPECT_EQ(first.log, second.log);
}

}  // namespace
