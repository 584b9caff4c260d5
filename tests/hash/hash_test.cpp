// The same seed plays the same game on every processor: a seeded maze, the scripted win and a
// seeded autoplay run, hashed by the console's `hash` along the way, against the hashes recorded
// from the x86-64 release build in x86_64.json. A game change legitimately changes them:
// scripts/record-hashes records them again (on x86-64 only).
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/game.h"
#include "bot/autoplay.h"
#include "platform/app/console.h"
#include "platform/app/frame.h"
#include "platform/scene/world.h"

namespace {

using nlohmann::json;

const std::string kRecorded = std::string(VD_TESTS_DIR) + "/x86_64.json";

// One hash a moment of the run; `at` says which moment, so a difference names where it began.
struct Moment {
    std::string at;
    std::string hash;
};
using Run = std::vector<Moment>;

Moment hash_at(std::string at) {
    const auto answer = vd::console().execute("hash");
    return {std::move(at), answer ? answer->value("hash", "") : ""};
}

void open(const char* scene) {
    ASSERT_TRUE(vd::world().load_now(scene)) << scene;
    vd::world().run_starts();
}

void frames(long n) {
    for (long i = 0; i < n; ++i) vd::run_frame();
}

Run play_maze() {
    game::start_automated(5);
    open("SampleScene");
    Run run;
    long frame = 0;
    for (long until : {1, 60, 300, 900}) {
        frames(until - frame);
        frame = until;
        run.push_back(hash_at("frame " + std::to_string(frame)));
    }
    return run;
}

// The console script, with the state hashed after every `frames` line.
Run play_script(const std::string& file, std::uint64_t seed) {
    game::start_automated(seed);
    open("SampleScene");
    std::ifstream in(std::string(VD_SCRIPTS_DIR) + "/" + file);
    EXPECT_TRUE(in) << file;
    Run run;
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        if (line == "quit") break;
        if (line.rfind("frames ", 0) == 0) {
            frames(std::stol(line.substr(7)));
            run.push_back(hash_at(file + ":" + std::to_string(number) + " " + line));
        } else {
            vd::console().execute(line);
        }
    }
    return run;
}

Run play_autoplay(std::uint64_t seed) {
    game::start_automated(seed);
    open("main");
    game::Autoplay bot;
    Run run;
    constexpr long kLimit = 15 * 60 * 60;
    long frame = 0;
    for (; frame < kLimit && !bot.finished(); ++frame) {
        bot.act();
        frames(1);
        if ((frame + 1) % 120 == 0) run.push_back(hash_at("frame " + std::to_string(frame + 1)));
    }
    run.push_back(hash_at("frame " + std::to_string(frame) + ", the end"));
    return run;
}

json to_json(const Run& run) {
    json out = json::array();
    for (const auto& m : run) out.push_back({{"at", m.at}, {"hash", m.hash}});
    return out;
}

#if defined(__x86_64__)
// One moment a line, so that a new recording reads as a short diff.
void write_recorded(const json& all) {
    std::ofstream out(kRecorded);
    out << "{\n";
    for (auto run = all.begin(); run != all.end(); ++run) {
        out << "  " << json(run.key()).dump() << ": [\n";
        for (std::size_t i = 0; i < run->size(); ++i)
            out << "    " << (*run)[i].dump() << (i + 1 < run->size() ? ",\n" : "\n");
        out << "  ]" << (std::next(run) != all.end() ? ",\n" : "\n");
    }
    out << "}\n";
}
#endif

// With VD_RECORD_HASHES=1 (scripts/record-hashes) the run is written down instead of compared.
void check(const char* name, const Run& run) {
    ASSERT_FALSE(run.empty());
    for (const auto& m : run) ASSERT_FALSE(m.hash.empty()) << name << " at " << m.at;
    if (const char* record = std::getenv("VD_RECORD_HASHES"); record && std::string(record) == "1") {
#if !defined(__x86_64__)
        FAIL() << "hashes are recorded from the x86-64 build only";
#else
        json all = json::object();
        if (std::ifstream in(kRecorded); in) all = json::parse(in, nullptr, false);
        if (!all.is_object()) all = json::object();
        all[name] = to_json(run);
        write_recorded(all);
        std::cout << "recorded " << run.size() << " hashes of " << name << " in " << kRecorded << "\n";
        return;
#endif
    }
    std::ifstream in(kRecorded);
    ASSERT_TRUE(in) << "no recorded hashes: " << kRecorded;
    const json all = json::parse(in, nullptr, false);
    ASSERT_TRUE(all.is_object() && all.contains(name)) << kRecorded << " has no run \"" << name << "\"";
    const json& recorded = all[name];
    const json played = to_json(run);
    // The first moment that differs is where the two processors parted; later ones follow from it.
    for (std::size_t i = 0; i < std::min(recorded.size(), played.size()); ++i) {
        ASSERT_EQ(played[i], recorded[i])
            << name << ": the state first differs at moment " << i << " of " << recorded.size()
            << " (if the game changed on purpose, scripts/record-hashes records the new hashes)";
    }
    EXPECT_EQ(played.size(), recorded.size()) << name << ": a run of another length";
}

TEST(SameGameEverywhere, a_seeded_maze_hashes_as_recorded_on_x86_64) { check("maze", play_maze()); }

TEST(SameGameEverywhere, the_scripted_win_hashes_as_recorded_on_x86_64) { check("win", play_script("win.txt", 5)); }

TEST(SameGameEverywhere, a_seeded_autoplay_run_hashes_as_recorded_on_x86_64) { check("autoplay", play_autoplay(3)); }

}  // namespace
