/*
 * Writes a run's outside events to a file of JSON lines, and reads such a file back for a replay.
 * One static stream holds the open journal: record() opens it, note() appends to it and finish()
 * closes it, so events may be noted from anywhere without passing a handle. Two clocks share the
 * format. The recording one notes each reading it gives out, and the replaying one indexes those
 * readings by frame. Both depend on world().frame() to say which frame a reading belongs to.
 */
#include "platform/app/journal.h"

#include <fmt/format.h>

#include <algorithm>
#include <fstream>
#include <map>

#include "platform/scene/world.h"

#ifndef VARDENHAL_VERSION
#define VARDENHAL_VERSION "unknown"
#endif

namespace vd::journal {
namespace {

using json = nlohmann::json;

// Null unless a journal is open, and recording() tests just that. write() dereferences it
// unchecked, so its callers must have opened the file or asked recording() first.
std::unique_ptr<std::ofstream>& file() {
    static std::unique_ptr<std::ofstream> f;
    return f;
}

// Lines keep their keys in the order written: the frame (or the format) first, for a reader.
void write(const nlohmann::ordered_json& line) {
    *file() << line.dump(-1, ' ', false, json::error_handler_t::replace) << '\n' << std::flush;
}

class RecordedClock final : public Clock {
public:
    explicit RecordedClock(std::unique_ptr<Clock> real) : real_(std::move(real)) {}
    std::int64_t ticks() const override {
        // The reading is taken on demand, so a frame in which nobody asks the time leaves no clock
        // line in the journal.
        if (!held_) {
            held_ = real_->ticks();
            note({{"clock", *held_}});
        }
        return *held_;
    }
    void frame() override {
        real_->frame();
        held_.reset();
    }
    void block(std::int64_t milliseconds) override {
        real_->block(milliseconds);
        // The held reading is replaced, not cleared: later calls in this frame then see the time
        // after the block, and no second plain clock line is noted.
        held_ = real_->ticks();
        note({{"block", milliseconds}, {"clock", *held_}});
    }
    bool replayable() const override { return true; }

private:
    std::unique_ptr<Clock> real_;
    mutable std::optional<std::int64_t> held_;  // this frame's reading
};

class ReplayedClock final : public Clock {
public:
    explicit ReplayedClock(const Journal& journal) {
        start_ = journal.header.value("clock_start", std::int64_t(0)) * kTicksPerSecond;
        for (const json& e : journal.events) {
            // Events of other kinds carry no integer "clock" and are passed over. The "frame" key
            // is read without a check because read() has already refused events that lack it.
            if (!e.contains("clock") || !e["clock"].is_number_integer()) continue;
            Frame& f = frames_[e["frame"].get<std::int64_t>()];
            const auto reading = e["clock"].get<std::int64_t>();
            if (e.contains("block"))
                f.blocks.push_back(reading);
            else if (!f.first)
                f.first = reading;
        }
    }
    std::int64_t ticks() const override {
        const std::int64_t f = sync();
        if (auto it = frames_.find(f); it != frames_.end()) {
            const Frame& frame = it->second;
            // With a first reading of 100 and block readings 150 and 180, the answer is 100 before
            // any block, 150 after one and 180 after two.
            if (blocks_ == 0 && frame.first) return *frame.first;
            if (blocks_ > 0 && blocks_ <= frame.blocks.size()) return frame.blocks[blocks_ - 1];
        }
        // A reading the recorded game did not take: the latest one it took before this frame.
        auto it = frames_.lower_bound(f);
        // lower_bound gives the first entry at or after f, so the one before it is strictly
        // earlier. If only frame 12 has readings, frame 15 gets the last of frame 12. Entries are
        // created only for a reading, so one without blocks must have a first.
        if (it == frames_.begin()) return start_;
        --it;
        return it->second.blocks.empty() ? *it->second.first : it->second.blocks.back();
    }
    void block(std::int64_t) override {
        // Nothing sleeps here. The sync comes before the count: otherwise the first block of a new
        // frame would be wiped by the reset in the next ticks().
        sync();
        ++blocks_;
    }
    bool replayable() const override { return true; }

private:
    struct Frame {
        std::optional<std::int64_t> first;  // the frame's reading before any block
        std::vector<std::int64_t> blocks;   // after each block
    };
    // Resets the block count when the world's frame has changed since the last call. The start
    // value of -1 makes frame 0 count as a change.
    std::int64_t sync() const {
        const std::int64_t f = world().frame();
        if (f != frame_) {
            frame_ = f;
            blocks_ = 0;
        }
        return f;
    }

    std::map<std::int64_t, Frame> frames_;
    std::int64_t start_ = 0;
    mutable std::int64_t frame_ = -1;
    mutable std::size_t blocks_ = 0;  // blocks so far in this frame
};

}  // namespace

std::string build_version() { return VARDENHAL_VERSION; }

bool record(const std::string& path, json header, std::string& error) {
    auto out = std::make_unique<std::ofstream>(path, std::ios::trunc);
    if (!*out) {
        error = fmt::format("{}: cannot write", path);
        return false;
    }
    // The stream is swapped in only once it has opened, so a failure leaves the current recording
    // state as it was.
    file() = std::move(out);
    nlohmann::ordered_json first = {{"journal", kFormat}, {"version", build_version()}};
    for (const auto& [key, value] : header.items()) first[key] = value;
    write(first);
    return true;
}

bool recording() { return file() != nullptr; }

void note(nlohmann::ordered_json event) {
    if (!recording()) return;
    nlohmann::ordered_json line = {{"frame", world().frame()}};
    for (const auto& [key, value] : event.items()) line[key] = value;
    write(line);
}

void finish(json end) {
    if (!recording()) return;
    write(nlohmann::ordered_json(end));
    file().reset();
}

std::int64_t Journal::frames() const {
    // The lookup needs an "end" key in any end object, which read() ensures by storing only lines
    // that have one.
    if (end.is_object() && end["end"].is_number_integer()) return end["end"].get<std::int64_t>();
    return events.empty() ? 0 : events.back().value("frame", std::int64_t(0)) + 1;
}

std::optional<Journal> read(const std::string& path, std::string& error) {
    std::ifstream in(path);
    if (!in) {
        error = fmt::format("{}: cannot read", path);
        return std::nullopt;
    }
    Journal j;
    j.path = path;
    std::string line;
    std::size_t number = 0;
    while (std::getline(in, line)) {
        // Blank lines are counted before they are skipped, so the number in an error matches what
        // a text editor shows.
        ++number;
        if (line.empty()) continue;
        // With exceptions off, a malformed line comes back as a discarded value, which the next
        // test turns into an error text.
        json value = json::parse(line, nullptr, false);
        if (value.is_discarded() || !value.is_object()) {
            error = fmt::format("{}: line {}: not a JSON object", path, number);
            return std::nullopt;
        }
        if (j.header.is_null()) {
            if (!value.contains("journal") || !value["journal"].is_number_integer()) {
                error = fmt::format("{}: not a journal (the first line has no \"journal\" format)", path);
                return std::nullopt;
            }
            const auto format = value["journal"].get<std::int64_t>();
            if (format != kFormat) {
                error = fmt::format("{}: a journal of format {}; this build reads format {}", path, format, kFormat);
                return std::nullopt;
            }
            j.header = std::move(value);
        } else if (value.contains("end")) {
            j.end = std::move(value);
        } else if (!value.contains("frame") || !value["frame"].is_number_integer()) {
            error = fmt::format("{}: line {}: no \"frame\"", path, number);
            return std::nullopt;
        } else {
            j.events.push_back(std::move(value));
        }
    }
    if (j.header.is_null()) {
        error = fmt::format("{}: not a journal (empty)", path);
        return std::nullopt;
    }
    return j;
}

std::unique_ptr<Clock> recorded_clock(std::unique_ptr<Clock> real) {
    return std::make_unique<RecordedClock>(std::move(real));
}

std::unique_ptr<Clock> replayed_clock(const Journal& journal) { return std::make_unique<ReplayedClock>(journal); }

}  // namespace vd::journal
