#pragma once
// The player's settings file: what the player sets stays set from one start to the next.
//
//   default_path()     $XDG_CONFIG_HOME/vardenhal/settings.json (an absolute XDG_CONFIG_HOME
//                      only), else $HOME/.config/vardenhal/settings.json; empty when neither is
//                      known
//   SettingsFile(path) reads the file:
//                        none there            the defaults; the first save makes it (and its folder)
//                        not readable, not a   one log line, the defaults, and nothing is ever
//                        JSON object (a        written over it: the player's file is not lost
//                        truncated file)       to a bad read
//                        a setting of the      one log line naming each, the default for those,
//                        wrong type or value   the rest kept
//   save(settings)     writes the file whole: a temporary file in the same folder, then a rename
//                      over the old one, so a crash leaves the old file or the new, never half of
//                      one. False when it cannot (one log line the first time, then quiet); keys
//                      this build does not know are written back as they were read
//
// The file is JSON, every key optional:
//   {"look_sensitivity": 0.5,   the pause slider's value (the slider keeps it in its own range);
//                               absent: the scene's own start value and the controller's own
//    "invert_look": false,      looking up pitches the view down
//    "fov": 75,                 degrees, kMinFov to kMaxFov; 0 or absent: the scene's cameras'
//    "window": [1280, 720],     the window's size in points when not fullscreen
//    "fullscreen": false,
//    "captions": false,
//    "volume": 1,               the master volume, 0 to 1
//    "effects_volume": 1,       of it, the effects' share, 0 to 1
//    "ambience_volume": 1,      and the ambience's (sources with the ambience switch)
//    "brightness": 1,           the picture's gamma, render::kMinBrightness to kMaxBrightness
//    "keys": {"take": "E"},     a command's key (bindings.h; commands not named keep theirs)
//    "pad": {"take": "a"}}      and its gamepad button; a device's bindings that give one key to
//                               two commands are wrong as a whole: that device's defaults
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "platform/render/renderer.h"
#include "platform/window/bindings.h"

namespace vd::window {

// A bound for a file's look sensitivity; the slider then keeps it in its own, narrower range.
constexpr float kMaxLookSensitivity = 10;

struct Settings {
    std::optional<float> look_sensitivity;
    bool invert_look = false;
    float fov = 0;
    render::Size window{1280, 720};
    bool fullscreen = false;
    bool captions = false;
    float volume = 1;
    float effects_volume = 1;
    float ambience_volume = 1;
    float brightness = 1;
    Bindings bindings = defaults();

    bool operator==(const Settings&) const = default;
};

std::string default_path();

class SettingsFile {
public:
    explicit SettingsFile(std::string path);

    const std::string& path() const { return path_; }
    // As read, then as last saved.
    const Settings& settings() const { return settings_; }
    // False for a file that was there but could not be read.
    bool writable() const { return writable_; }
    bool save(const Settings& settings);

private:
    std::string path_;
    Settings settings_;
    nlohmann::json document_ = nlohmann::json::object();
    bool writable_ = true;
    bool failed_ = false;  // a save failed and said so
};

}  // namespace vd::window
