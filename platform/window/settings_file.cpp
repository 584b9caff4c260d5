/*
 * Loads the settings from a JSON file in the constructor and writes them back in save(). Loading
 * goes from file status to bytes, parse and single keys; a failure in the first three clears
 * writable_, which makes every later save() refuse, while a bad key costs only its own setting.
 * The parsed document is kept beside the typed settings: save() lays the known keys over a copy of
 * it, so top-level keys unknown here survive. Both are replaced only once the new file is in
 * place.
 */
#include "platform/window/settings_file.h"

#include <fmt/format.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/core/log.h"
#include "platform/window/settings.h"
#include "platform/window/window.h"

namespace vd::window {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

// Each known key read into `s` when it is sound; what is wrong with the others, one phrase each.
std::vector<std::string> read_keys(const json& doc, Settings& s) {
    std::vector<std::string> wrong;
    // An absent key is no fault and leaves the setting as it was. The range is checked as a double
    // before the value is narrowed, so 1e300 is refused rather than converted to a float that
    // cannot hold it.
    auto number = [&](const char* key, double min, double max, auto&& take) {
        if (!doc.contains(key)) return;
        const json& v = doc[key];
        if (v.is_number() && std::isfinite(v.get<double>()) && v.get<double>() >= min && v.get<double>() <= max)
            take(v.get<float>());
        else
            wrong.push_back(fmt::format("{} is {}, not a number from {} to {}", key, v.dump(), min, max));
    };
    auto flag = [&](const char* key, bool& out) {
        if (!doc.contains(key)) return;
        if (doc[key].is_boolean())
            out = doc[key].get<bool>();
        else
            wrong.push_back(fmt::format("{} is {}, not true or false", key, doc[key].dump()));
    };
    number("look_sensitivity", 0, kMaxLookSensitivity, [&](float v) { s.look_sensitivity = v; });
    if (doc.contains("fov")) {
        // 0 is the scene's own, as absent is.
        const json& v = doc["fov"];
        // Tested apart from number(), which would report 0 as wrong because it lies below kMinFov.
        if (v.is_number() && v.get<double>() == 0)
            s.fov = 0;
        else
            number("fov", kMinFov, kMaxFov, [&](float v) { s.fov = v; });
    }
    number("volume", 0, 1, [&](float v) { s.volume = v; });
    number("effects_volume", 0, 1, [&](float v) { s.effects_volume = v; });
    number("ambience_volume", 0, 1, [&](float v) { s.ambience_volume = v; });
    number("brightness", render::kMinBrightness, render::kMaxBrightness, [&](float v) { s.brightness = v; });
    flag("invert_look", s.invert_look);
    flag("fullscreen", s.fullscreen);
    flag("captions", s.captions);
    auto device = [&](const char* key, std::array<std::string, kCommands>& out) {
        if (!doc.contains(key)) return;
        const json& v = doc[key];
        // Starts from the bindings in force, so commands the file leaves out keep theirs; working
        // on a copy means a fault found halfway changes nothing in out.
        std::array<std::string, kCommands> read = out;
        bool sound = v.is_object();
        for (int c = 0; sound && c < kCommands; ++c) {
            const auto it = v.find(kCommandNames[c]);
            if (it == v.end()) continue;
            if (it->is_string()) read[std::size_t(c)] = it->get<std::string>();
            else sound = false;
        }
        // Runs on the merged list: a file that names one command only is still refused if its key
        // is another command's default. Empty names are exempt, so several commands may be left
        // without a key.
        for (int a = 0; sound && a < kCommands; ++a)
            for (int b = a + 1; b < kCommands; ++b)
                if (!read[std::size_t(a)].empty() && read[std::size_t(a)] == read[std::size_t(b)]) sound = false;
        if (sound)
            out = read;
        else
            wrong.push_back(fmt::format("{} is {}, not each command on a key of its own", key, v.dump()));
    };
    device("keys", s.bindings.keys);
    device("pad", s.bindings.pad);
    if (doc.contains("window")) {
        const json& v = doc["window"];
        // Whole numbers only: 1280.0 is refused. The comparison is in 64 bits because 4294967297
        // cut down to an int first could pass as 1.
        auto side = [](const json& n) { return n.is_number_integer() && n.get<std::int64_t>() >= 1 && n.get<std::int64_t>() <= kMaxSide; };
        if (v.is_array() && v.size() == 2 && side(v[0]) && side(v[1]))
            s.window = {v[0].get<int>(), v[1].get<int>()};
        else
            wrong.push_back(fmt::format("window is {}, not [width, height] with each side from 1 to {}", v.dump(), kMaxSide));
    }
    return wrong;
}

std::string joined(const std::vector<std::string>& parts) {
    std::string out;
    for (const std::string& p : parts) out += (out.empty() ? "" : "; ") + p;
    return out;
}

}  // namespace

std::string default_path() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is to be ignored.
    if (xdg && *xdg && fs::path(xdg).is_absolute()) return (fs::path(xdg) / "vardenhal" / "settings.json").string();
    const char* home = std::getenv("HOME");
    if (home && *home) return (fs::path(home) / ".config" / "vardenhal" / "settings.json").string();
    return {};
}

SettingsFile::SettingsFile(std::string path) : path_(std::move(path)) {
    std::error_code ec;
    const auto status = fs::status(path_, ec);
    // An empty path ends here as well, with writable_ still true; save() turns it away by its own
    // check.
    if (status.type() == fs::file_type::not_found) return;
    std::string text;
    // A folder, a pipe or a status that could not be had counts as unreadable and is not opened.
    bool read = status.type() == fs::file_type::regular;
    if (read) {
        std::ifstream in(path_, std::ios::binary);
        // libstdc++ throws from the iterator on an error mid-read (EIO, a folder) rather than setting badbit.
        try {
            if (in) text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            // The iterators work on the stream's buffer and do not mark the stream at the end of
            // the file, so a false stream here means that the open failed.
            read = in && !in.bad();
        } catch (const std::ios_base::failure&) {
            read = false;
        }
    }
    if (!read) {
        writable_ = false;
        log("settings: {}: cannot be read; playing with the defaults and leaving the file alone", path_);
        return;
    }
    // With exceptions off, a syntax error gives a discarded value, which is not an object; the one
    // test below thus covers broken text, an empty file and valid JSON such as [1, 2].
    json doc = json::parse(text, nullptr, false);
    if (!doc.is_object()) {
        writable_ = false;
        log("settings: {}: not a JSON object (damaged or cut short?); playing with the defaults and leaving the file "
            "alone",
            path_);
        return;
    }
    const auto wrong = read_keys(doc, settings_);
    if (!wrong.empty()) log("settings: {}: {}; the defaults for those", path_, joined(wrong));
    // Refused values stay in the document until the next successful save replaces them with the
    // settings in force.
    document_ = std::move(doc);
}

bool SettingsFile::save(const Settings& s) {
    if (!writable_ || path_.empty()) return false;
    json doc = document_;
    // No value means the scene's own, so the key is removed; otherwise the number from an earlier
    // save would come back at the next start.
    if (s.look_sensitivity)
        doc["look_sensitivity"] = *s.look_sensitivity;
    else
        doc.erase("look_sensitivity");
    doc["invert_look"] = s.invert_look;
    doc["fov"] = s.fov;
    doc["window"] = {s.window.width, s.window.height};
    doc["fullscreen"] = s.fullscreen;
    doc["captions"] = s.captions;
    doc["volume"] = s.volume;
    doc["effects_volume"] = s.effects_volume;
    doc["ambience_volume"] = s.ambience_volume;
    doc["brightness"] = s.brightness;
    for (const auto& [key, list] : {std::pair{"keys", &s.bindings.keys}, std::pair{"pad", &s.bindings.pad}}) {
        // Emptied first because the file may have held another type here, and indexing an array by
        // name throws.
        json& j = doc[key] = json::object();
        for (int c = 0; c < kCommands; ++c) j[kCommandNames[c]] = (*list)[std::size_t(c)];
    }

    const fs::path target(path_);
    const fs::path temporary = target.string() + ".tmp";
    std::error_code ec;
    std::string why;
    if (target.has_parent_path()) fs::create_directories(target.parent_path(), ec);
    if (ec) {
        why = ec.message();
    } else {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << doc.dump(2) << '\n';
        // Closed before the test so that buffered bytes are flushed and a full disk shows now,
        // before the rename could put a short file over the good one.
        out.close();
        if (!out) {
            why = "cannot write " + temporary.string();
        } else {
            fs::rename(temporary, target, ec);
            if (ec) why = ec.message();
        }
        // The reason is already in why, so ec can be reused; removing a temporary file that was
        // never made is no error.
        if (!why.empty()) fs::remove(temporary, ec);
    }
    if (!why.empty()) {
        if (!failed_) log("settings: {}: not saved: {}; the settings hold for this run only", path_, why);
        failed_ = true;
        return false;
    }
    // A success rearms the log line, so a later run of failures is reported once again.
    failed_ = false;
    document_ = std::move(doc);
    settings_ = s;
    return true;
}

}  // namespace vd::window
