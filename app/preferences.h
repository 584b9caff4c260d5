#pragma once
// The player's settings in play (platform/window/settings_file.h for the file): laid over each
// game scene as it starts, and saved when the player changes one.
//
//   Preferences(run, file)  `run` is what this run plays with: the file's settings with the
//                           command line's laid over them (those are never saved unless the
//                           player changes them in play); `file` may be null (a replay, a
//                           headless run): nothing is saved then
//   step()                  at the start of each frame:
//                             a game scene just loaded: its sensitivity slider is set to the
//                             run's look sensitivity (when there is one) and the first-person
//                             controller to what the pause menu would make of it (x: v + 0.1,
//                             y: v); with none, both keep the scene's own values
//                             the slider moved: saved once the pause menu is closed (or the
//                             scene left with it open)
//                             captions switched on or off: saved
//   set_window(size, fullscreen)   the window as it is now: a fullscreen toggle is saved at once,
//                           a new size at finish() (a resize comes as a stream of sizes)
//   finish()                the end of the run: what is still unsaved is saved
//   settings()              the run's, with the player's changes
#include <optional>

#include "platform/scene/object.h"
#include "platform/window/settings_file.h"

namespace game {

class Preferences {
public:
    Preferences(vd::window::Settings run, vd::window::SettingsFile* file);

    void step();
    void set_window(vd::render::Size size, bool fullscreen);
    void finish();
    const vd::window::Settings& settings() const { return run_; }

private:
    // Applies `change` to both the run's settings and the file's, and saves the file's.
    template <class Change>
    void change(Change&& apply);
    void save();
    void keep_slider();  // the slider's last value becomes the look sensitivity

    vd::window::Settings run_;
    vd::window::Settings saved_;  // what the file holds
    vd::window::SettingsFile* file_;
    vd::Object slider_;          // the current game scene's, once seen
    float slider_seen_ = 0;      // its value when last taken in
    float slider_last_ = 0;      // and in the last frame
    bool window_pending_ = false;
};

}  // namespace game
