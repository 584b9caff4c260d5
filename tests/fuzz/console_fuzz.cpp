// Fuzz target for the automation console: any line, on a running game scene, must give one
// JSON answer (or none for a comment), never a crash or a hang. Commands that run the game for a
// caller-chosen time (frames, the waits) are left out: their length is the caller's to choose.
//
// The game runs on its own content with one change to the maze scene: no maze builder (so none
// of its 10,201 walls) and a floor of 240 units around the start instead of 1,010, which still
// holds the satellite's spots, the items and the ghost. With the whole maze every tap walked the
// ten thousand walls, and each return to the maze scene rebuilt them and baked the navigation
// mesh again: the target ran 7 to 11 inputs a second, against about 2,000 now. A new process
// (seed, clock, ads and world all fresh) every 256 inputs keeps the drift in check; in between,
// an input finds the game as the one before left it, in whichever scene.
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/game.h"
#include "platform/app/console.h"
#include "platform/app/frame.h"
#include "platform/app/process.h"
#include "platform/audio/system.h"
#include "platform/scene/resources.h"
#include "platform/scene/world.h"

namespace {

namespace fs = std::filesystem;

// A content folder in the temporary directory: links to every file of the game's content but
// the maze scene, which is copied without its "MazeBuilder".
std::string light_content() {
    const fs::path source = vd::default_content_root();
    const fs::path root = fs::temp_directory_path() / ("vardenhal-console-fuzz-" + std::to_string(getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "scenes");
    for (const auto& entry : fs::directory_iterator(source))
        if (entry.path().filename() != "scenes") fs::create_symlink(fs::absolute(entry.path()), root / entry.path().filename());
    for (const auto& entry : fs::directory_iterator(source / "scenes"))
        if (entry.path().filename() != "SampleScene.json")
            fs::create_symlink(fs::absolute(entry.path()), root / "scenes" / entry.path().filename());
    std::ifstream in(source / "scenes" / "SampleScene.json");
    nlohmann::json scene = nlohmann::json::parse(in, nullptr, true, /*ignore_comments=*/true);
    auto& objects = scene.at("objects");
    for (auto it = objects.begin(); it != objects.end();) {
        if (it->value("name", "") == "MazeBuilder") {
            it = objects.erase(it);
            continue;
        }
        if (it->value("name", "") == "Floor") {
            for (auto& c : (*it)["components"]) c["size"] = {240, 0.5, 240};
        }
        ++it;
    }
    std::ofstream(root / "scenes" / "SampleScene.json") << scene.dump(1);
    return root.string();
}

// A new process on the light content, in the maze scene.
void start_game() {
    static const std::string content = light_content();
    static const bool once = [] {
        vd::audio::configure({vd::audio::Output::Silent, ""});
        game::install();
        std::atexit([] { fs::remove_all(content); });
        return true;
    }();
    (void)once;
    vd::ProcessOptions options;
    options.seed = 1;
    options.content = content;
    vd::start_process(options);
    vd::world().load_now("SampleScene");
    vd::world().run_starts();
}

}  // namespace

// libFuzzer's defaults for this target, ahead of the caller's flags so that theirs win.
// -detect_leaks=0: the game lives on between inputs, so most inputs leave blocks behind on
// purpose and libFuzzer would scan the whole heap for leaks after each (60 % of the time); the
// corpus replay under the asan preset checks for leaks at exit. -max_len=256: a few commands an
// input; inputs of 2 KB ran dozens of taps each and halved the rate.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    static std::vector<char*> args;
    static char leaks[] = "-detect_leaks=0";
    static char length[] = "-max_len=256";
    args.assign(*argv, *argv + 1);
    args.push_back(leaks);
    args.push_back(length);
    args.insert(args.end(), *argv + 1, *argv + *argc);
    args.push_back(nullptr);
    *argc = int(args.size()) - 1;
    *argv = args.data();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static int inputs = 0;
    if (inputs++ % 256 == 0) start_game();
    std::string_view text(reinterpret_cast<const char*>(data), size);
    while (!text.empty()) {
        const auto end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        // The command word as the console reads it: after leading blanks, up to the next one.
        std::string_view word = line.substr(std::min(line.find_first_not_of(" \t\r"), line.size()));
        word = word.substr(0, word.find_first_of(" \t"));
        while (!word.empty() && word.back() == '\r') word.remove_suffix(1);
        if (word == "frames" || word == "wait" || word == "nav" || word == "screenshot" || word == "toasts") continue;
        auto answer = vd::console().execute(line);
        if (answer && !answer->is_object()) __builtin_trap();  // every answer is one JSON object
    }
    vd::run_frame();  // whatever the line changed must survive a frame
    return 0;
}
