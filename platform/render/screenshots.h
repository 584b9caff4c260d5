#pragma once
// The screenshots a player takes (F12): where they go, what they are called, and their writing.
//
//   screenshot_folder()    the user's pictures folder: $XDG_PICTURES_DIR, else the one that
//                          user-dirs.dirs names, else ~/Pictures; the working folder when there
//                          is none
//   Screenshots shots(folder);
//   shots.save(picture)    names the file vardenhal-YYYYMMDD-HHMMSS.png, then -2, -3, ... for more
//                          in the same second (never over an existing file), and returns that
//                          path at once; the PNG is encoded and written on a thread of its own
//                          (about 50 ms at 1280 × 720, three frames the main thread no longer
//                          pays), and one log line says when it is written or why not
//   ~Screenshots           waits for the shots still being written
#include <condition_variable>
#include <ctime>
#include <deque>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "platform/render/picture.h"

namespace vd::render {

std::string screenshot_folder();

class Screenshots {
public:
    explicit Screenshots(std::string folder);
    ~Screenshots();
    Screenshots(const Screenshots&) = delete;
    Screenshots& operator=(const Screenshots&) = delete;

    std::string save(Picture picture, std::time_t taken = std::time(nullptr));

private:
    struct Shot {
        Picture picture;
        std::string path;
    };
    void run();

    std::string folder_;
    std::set<std::string> named_;  // paths given out, written or not yet
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Shot> queue_;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace vd::render
