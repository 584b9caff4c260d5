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
//                           and the view settings (invert look, field of view) laid over the
//                           scene's cameras and controller (window/settings.h)
//   set_look_sensitivity(v), set_invert_look(on), set_fov(deg), set_volume(v), set_brightness(g)
//                           the options panel's: in force at once (the sensitivity on the pause
//                           slider and the controller, as the pause menu sets them; invert look
//                           off puts the controller back to upright), kept at commit() or finish()
//   commit()                saves what the setters changed
//   current()               the live one (the options panel's way to it), or null
//   set_window(size, fullscreen)   the window as it is now: a fullscreen toggle is saved at once,
//                           a new size at finish() (a resize comes as a stream of sizes)
//   finish()                the end of the run: what is still unsaved is saved
//   settings()              the run's, with the player's changes
#include <optional>

#include "platform/scene/object.h"
#include "platform/window/settings.h"
#include "platform/window/settings_file.h"

namespace game {

class Preferences {
public:
    Preferences(vd::window::Settings run, vd::window::SettingsFile* file);
    ~Preferences();
    Preferences(const Preferences&) = delete;
    Preferences& operator=(const Preferences&) = delete;
    static Preferences* current();

    void set_look_sensitivity(float v);
    void set_invert_look(bool on);
    void set_fov(float degrees);
    void set_volume(float v);
    void set_brightness(float gamma);
    void set_effects_volume(float v);
    void set_ambience_volume(float v);
    void commit();
    vd::window::ViewSettings view() const { return {run_.invert_look, run_.fov}; }

    void step();
    void set_window(vd::render::Size size, bool fullscreen);
    void finish();
    const vd::window::Settings& settings() const { return run_; }

private:
    // Applies `change` to both the run's settings and the file's, and saves the file's.
    // `now`: saved at once; else at the next commit().
    template <class Change>
    void change(Change&& apply, bool now = true);
    void save();
    void keep_slider();  // the slider's last value becomes the look sensitivity

    vd::window::Settings run_;
    vd::window::Settings saved_;  // what the file holds
    vd::window::SettingsFile* file_;
    vd::Object slider_;          // the current game scene's, once seen
    float slider_seen_ = 0;      // its value when last taken in
    float slider_last_ = 0;      // and in the last frame
    bool pending_ = false;  // changed, not yet saved
};

}  // namespace game
