#pragma once
// Recorded runs: everything that reached the game from outside, frame by frame, so that a run
// played once (in the window or headless) plays again headless to the same state. What a
// player attaches to a bug report.
//
// The file is JSON lines. The first is the header, written by record():
//   {"journal": 1, "version": "0.1", ...}   the format, the build's version, and what the app
//                                            adds: the seed, the clock, the settings
// then one line per event, in the order they happened, each stamped with the frame it reached
// the game in (World::frame(): 0 until the first frame has run):
//   {"frame": 12, "console": "tap Canvas/Play"}        a console command, before it runs
//   {"frame": 12, "input": "press", ...}               the window's controls (window/controls.h)
//   {"frame": 12, "window": "pause"}                   the window's pause and focus handlers
//   {"frame": 12, "ad": 3}                             the 3rd ad answer handed over (ads.h)
//   {"frame": 12, "clock": 17000000001234567}          the real clock's reading for the frame,
//   {"frame": 12, "block": 2000, "clock": ...}         and its reading after a block (ticks)
//   {"frame": 60, "hash": "..."}                       a checkpoint: the state as the frame began
// and last, when the run ends normally, {"end": 1660, "hash": "..."}: the frames run and the
// console's state hash. Lines are flushed as written, so a crash keeps what came before it.
//
//   record(path, header)  starts a journal (truncating the file); false, with why, if unwritable
//   note(event)           one event, stamped with the frame; nothing unless recording
//   finish(end)           the end line, and the file is closed
//   read(path)            a journal, or why not: a file of another format is refused with one
//                         line naming the file and both formats
//
// The clock. With the system clock the game must see, in a replay, the times it saw: a recorded
// clock reads the real one once a frame (at its first reading) and holds that through the frame,
// noting it; a block() sleeps and notes the time after. A replayed clock gives each frame the
// reading noted for it.
#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/clock.h"

namespace vd::journal {

constexpr int kFormat = 1;

// The project's version (CMakeLists.txt).
std::string build_version();

bool record(const std::string& path, nlohmann::json header, std::string& error);
bool recording();
void note(nlohmann::ordered_json event);  // its keys in the order given
void finish(nlohmann::json end);

struct Journal {
    std::string path;
    nlohmann::json header;
    std::vector<nlohmann::json> events;  // every line between the header and the end
    nlohmann::json end;                  // null when the run did not end normally
    // The frames the run lasted: the end line's, or one past the last event's frame.
    std::int64_t frames() const;
};

std::optional<Journal> read(const std::string& path, std::string& error);

std::unique_ptr<Clock> recorded_clock(std::unique_ptr<Clock> real);
std::unique_ptr<Clock> replayed_clock(const Journal& journal);

}  // namespace vd::journal
