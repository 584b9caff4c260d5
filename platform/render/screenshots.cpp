/*
 * Chooses the folder and file name for a screenshot and writes the PNG in the background. save()
 * settles the path on the caller's thread and queues the picture; run() takes shots off in order
 * and writes them on the worker. The mutex guards the queue and the stop flag, while named_ is
 * used by save() alone, without the lock, so calls to save() must not overlap.
 */
#include "platform/render/screenshots.h"

#include <fmt/chrono.h>
#include <fmt/format.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/core/log.h"
#include "platform/render/renderer.h"

namespace vd::render {
namespace {

namespace fs = std::filesystem;

std::string env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

// XDG_PICTURES_DIR="$HOME/Pictures" in user-dirs.dirs; only $HOME is expanded there.
std::string pictures_from_user_dirs(const std::string& home) {
    const std::string config = env("XDG_CONFIG_HOME").empty() ? home + "/.config" : env("XDG_CONFIG_HOME");
    std::ifstream in(config + "/user-dirs.dirs");
    for (std::string line; std::getline(in, line);) {
        const std::string key = "XDG_PICTURES_DIR=\"";
        // An empty line fails the prefix test first, so back() is never called on it.
        if (line.rfind(key, 0) != 0 || line.back() != '"') continue;
        std::string value = line.substr(key.size(), line.size() - key.size() - 1);
        // "$HOME" is five characters, so "$HOME/Pictures" keeps "/Pictures" after the home folder.
        if (value.rfind("$HOME", 0) == 0) value = home + value.substr(5);
        return value;
    }
    return {};
}

}  // namespace

bool Renderer::screenshot(const std::string& path, std::string& error) {
    Picture picture;
    return capture(picture, error) && write_png(path, picture, error);
}

std::string screenshot_folder() {
    const std::string home = env("HOME");
    std::error_code ec;
    for (const std::string& candidate : {env("XDG_PICTURES_DIR"), home.empty() ? std::string() : pictures_from_user_dirs(home),
                                         home.empty() ? std::string() : home + "/Pictures"})
        if (!candidate.empty() && fs::is_directory(candidate, ec)) return candidate;
    return ".";
}

// thread_ is declared last in the class, so the mutex, queue and flag exist before run() touches
// them.
Screenshots::Screenshots(std::string folder) : folder_(std::move(folder)), thread_([this] { run(); }) {}

Screenshots::~Screenshots() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

std::string Screenshots::save(Picture picture, std::time_t taken) {
    const std::string stem = fmt::format("{}/vardenhal-{:%Y%m%d-%H%M%S}", folder_, fmt::localtime(taken));
    std::string path = stem + ".png";
    std::error_code ec;
    // A queued shot may not be on disk yet, so the disk check alone could hand out its path twice.
    for (int n = 2; named_.count(path) || fs::exists(path, ec); ++n) path = fmt::format("{}-{}.png", stem, n);
    named_.insert(path);
    {
        std::lock_guard lock(mutex_);
        queue_.push_back({std::move(picture), path});
    }
    wake_.notify_one();
    return path;
}

void Screenshots::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
        // The wait ends with an empty queue only when stopping, so shots still queued are written
        // before the destructor's join returns.
        if (queue_.empty()) return;  // stopping, and every shot written
        Shot shot = std::move(queue_.front());
        queue_.pop_front();
        // Encoding runs without the lock, so save() can queue another shot meanwhile.
        lock.unlock();
        std::string error;
        if (write_png(shot.path, shot.picture, error))
            log("window: screenshot {}", shot.path);
        else
            log("window: no screenshot: {}", error);
        lock.lock();
    }
}

}  // namespace vd::render
