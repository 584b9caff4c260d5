#pragma once
// Plain log lines ("New destination!", "Game Over!") with pluggable sinks.
//
//   log_line(text)        write one line to every sink
//   add_sink / clear      standard output (with the frame number in front), a file, a capture
//   Capture               the lines written while it lives, for tests
#include <fmt/format.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vd {

using LogSink = std::function<void(std::int64_t frame, std::string_view line)>;

void log_line(std::string_view line);
template <class... Args>
void log(fmt::format_string<Args...> format, Args&&... args) {
    log_line(fmt::format(format, std::forward<Args>(args)...));
}

// Returns an id for remove_log_sink.
int add_log_sink(LogSink sink);
void remove_log_sink(int id);
void clear_log_sinks();

// The frame number put in front of lines on standard output.
void set_log_frame(std::int64_t frame);

LogSink stdout_sink();  // "[frame 12] New destination!"
// Appends to the file; an unwritable path gives an error line on standard error and no sink.
LogSink file_sink(const std::string& path);
#ifdef __ANDROID__
// Android's log (logcat), tag "vardenhal", at the info level: "[frame 12] New destination!".
LogSink android_sink();
#endif

class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<std::string>& lines() const { return *lines_; }
    bool contains(std::string_view line) const;
    std::size_t count(std::string_view line) const;

private:
    std::shared_ptr<std::vector<std::string>> lines_;
    int id_;
};

}  // namespace vd
