// Fuzz target for the automation console: any line, on a running game scene, must give one
// JSON answer (or none for a comment), never a crash or a hang. Commands that run the game for a
// caller-chosen time (frames, the waits) are left out: their length is the caller's to choose.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "app/game.h"
#include "platform/app/console.h"
#include "platform/app/frame.h"
#include "platform/app/process.h"
#include "platform/audio/system.h"
#include "platform/scene/world.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool ready = [] {
        vd::audio::configure({vd::audio::Output::Silent, ""});
        game::install();
        vd::ProcessOptions options;
        options.seed = 1;
        vd::start_process(options);
        return true;
    }();
    (void)ready;
    // A fresh game scene every few hundred inputs keeps the state from drifting too far.
    static int inputs = 0;
    if (inputs++ % 256 == 0 || vd::world().scene_name() != "SampleScene") {
        vd::world().load_now("SampleScene");
        vd::world().run_starts();
    }
    std::string_view text(reinterpret_cast<const char*>(data), size);
    while (!text.empty()) {
        const auto end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        std::string_view word = line.substr(0, line.find_first_of(" \t"));
        while (!word.empty() && (word.front() == ' ' || word.front() == '\t')) word.remove_prefix(1);
        if (word == "frames" || word == "wait" || word == "nav" || word == "screenshot" || word == "toasts") continue;
        auto answer = vd::console().execute(line);
        if (answer && !answer->is_object()) __builtin_trap();  // every answer is one JSON object
    }
    vd::run_frame();  // whatever the line changed must survive a frame
    return 0;
}
