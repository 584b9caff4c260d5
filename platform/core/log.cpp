/*
 * Hands each line, with the current frame number, to the registered sinks in the order they were
 * added. The sinks sit in one process-wide list built on first use, and its mutex stays held while
 * they run, so a sink must not itself log, add or remove sinks. The frame number is atomic and is
 * set without that lock.
 */
#include "platform/core/log.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <mutex>

#ifdef __ANDROID__
#include <android/log.h>
#endif

namespace vd {
namespace {

struct Sinks {
    std::mutex mutex;
    std::vector<std::pair<int, LogSink>> sinks;
    int next_id = 1;
    std::atomic<std::int64_t> frame{0};
};

Sinks& sinks() {
    static Sinks s;
    return s;
}

}  // namespace

void log_line(std::string_view line) {
    auto& s = sinks();
    std::lock_guard lock(s.mutex);
    const auto frame = s.frame.load();
    for (auto& [id, sink] : s.sinks) sink(frame, line);
}

int add_log_sink(LogSink sink) {
    auto& s = sinks();
    std::lock_guard lock(s.mutex);
    s.sinks.emplace_back(s.next_id, std::move(sink));
    // Ids keep counting up, even after clear_log_sinks(), so removing with an old id cannot hit a
    // newer sink.
    return s.next_id++;
}

void remove_log_sink(int id) {
    auto& s = sinks();
    std::lock_guard lock(s.mutex);
    std::erase_if(s.sinks, [id](const auto& entry) { return entry.first == id; });
}

void clear_log_sinks() {
    auto& s = sinks();
    std::lock_guard lock(s.mutex);
    s.sinks.clear();
}

void set_log_frame(std::int64_t frame) { sinks().frame = frame; }

LogSink stdout_sink() {
    return [](std::int64_t frame, std::string_view line) {
        fmt::print("[frame {}] {}\n", frame, line);
        std::fflush(stdout);
    };
}

LogSink file_sink(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "a");
    if (!file) {
        fmt::print(stderr, "log: cannot write {}\n", path);
        return [](std::int64_t, std::string_view) {};
    }
    // A std::function must be copyable, so its copies share the handle; the file closes when the
    // last one goes.
    auto handle = std::shared_ptr<std::FILE>(file, std::fclose);
    return [handle](std::int64_t frame, std::string_view line) {
        fmt::print(handle.get(), "[frame {}] {}\n", frame, line);
        std::fflush(handle.get());
    };
}

#ifdef __ANDROID__
LogSink android_sink() {
    return [](std::int64_t frame, std::string_view line) {
        __android_log_write(ANDROID_LOG_INFO, "vardenhal", fmt::format("[frame {}] {}", frame, line).c_str());
    };
}
#endif

LogCapture::LogCapture() : lines_(std::make_shared<std::vector<std::string>>()) {
    // The sink holds the vector itself, not this object.
    id_ = add_log_sink([lines = lines_](std::int64_t, std::string_view line) { lines->emplace_back(line); });
}

LogCapture::~LogCapture() { remove_log_sink(id_); }

bool LogCapture::contains(std::string_view line) const { return count(line) > 0; }

// Counts whole lines that are equal; part of a line does not match.
std::size_t LogCapture::count(std::string_view line) const {
    return std::size_t(std::count(lines_->begin(), lines_->end(), line));
}

}  // namespace vd
