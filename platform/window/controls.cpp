/*
 * Turns window input into three things: interface events for the touch queue, the movement stick,
 * and view turns. Each pointer's use is settled when it goes down and kept in drags_ until
 * release. Drags, pad and keys all feed update_stick(), which picks one source and writes the
 * stick only on a change. The public input calls note themselves in the journal with their raw
 * arguments, and replay() makes the same calls from such lines.
 */
#include "platform/window/controls.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "platform/app/journal.h"
#include "platform/input/input.h"
#include "platform/scene/world.h"
#include "platform/ui/layout.h"
#include "platform/ui/touch.h"

namespace vd::window {

Vec2 past_dead_zone(Vec2 stick) {
    const float length = glm::length(stick);
    if (length <= kPadDeadZone) return Vec2(0);
    // A tilt of 0.6 becomes (0.6 - 0.2) / 0.8 = 0.5. The cap matters for a corner such as (1, 1),
    // whose length is about 1.41.
    const float scaled = std::min((length - kPadDeadZone) / (1 - kPadDeadZone), 1.0f);
    return stick * (scaled / length);
}

namespace {

using json = nlohmann::json;

// The order must match Key, and that of kDirections must match ui::focus::Direction: the enum
// value indexes the name when noting, and the name's position is cast back in replay().
constexpr const char* kKeys[] = {"forward", "back", "left", "right", "run"};
constexpr const char* kDirections[] = {"up", "down", "left", "right"};

json point(Vec2 p) { return json::array({p.x, p.y}); }
Vec2 point(const json& j) { return {j.at(0).get<float>(), j.at(1).get<float>()}; }

void note(const char* input, const json& args = json::object()) {
    if (!journal::recording()) return;
    nlohmann::ordered_json line = {{"input", input}};
    for (const auto& [key, value] : args.items()) line[key] = value;
    journal::note(std::move(line));
}

}  // namespace

bool in_play() {
    if (!world().find(kPauseButton)) return false;
    // The pause button only has to exist, but a panel counts only while it is active in the scene.
    for (const char* panel : kPanels)
        if (world().find(panel).active_in_scene()) return false;
    return true;
}

void Controls::set_view(Vec2 window_points, Vec2 canvas) {
    note("view", {{"points", point(window_points)}, {"canvas", point(canvas)}});
    box_ = render::Letterbox(canvas, window_points);
}

void Controls::press(std::int64_t pointer, Vec2 at) {
    note("press", {{"pointer", pointer}, {"at", point(at)}});
    const Vec2 p = box_.to_canvas(at);
    // Asked before the press is routed: what lies under the finger now is what it lands on.
    const Use use = ui::receiver_at(p) ? Use::interface : p.x < box_.canvas.x * 0.5f ? Use::stick : Use::look;
    ui::queue_press(pointer, p);
    drags_[pointer] = {p, p, use};
    // A new stick drag starts with no offset, so it takes the stick to zero at once, even with a
    // key held.
    update_stick();
}

void Controls::drag(std::int64_t pointer, Vec2 at) {
    note("drag", {{"pointer", pointer}, {"at", point(at)}});
    auto it = drags_.find(pointer);
    if (it == drags_.end()) return;
    Drag& d = it->second;
    const Vec2 p = box_.to_canvas(at);
    // Only the distance since the last event counts: 10 canvas units to the right turn the view by
    // 1.2 degrees.
    if (d.use == Use::look) input::add_look((p - d.last) * kLookPerUnit);
    if (d.use == Use::interface && p != d.last) ui::queue_move(pointer, p);
    // This has to come before update_stick(), which reads d.last.
    d.last = p;
    if (d.use == Use::stick) update_stick();
}

void Controls::release(std::int64_t pointer) {
    note("release", {{"pointer", pointer}});
    const auto it = drags_.find(pointer);
    if (it == drags_.end()) return;
    if (it->second.use == Use::interface) ui::queue_release(pointer);
    drags_.erase(it);
    update_stick();
}

void Controls::turn(Vec2 pixels) {
    note("turn", {{"pixels", point(pixels)}});
    // Mouse y grows downwards, hence the sign: 20 pixels down turn the view by -3 degrees.
    input::add_look(Vec2(pixels.x, -pixels.y) * kLookPerPixel);
}

void Controls::key(Key key, bool down) {
    bool& held = held_[int(key)];
    // Returning before the note also keeps repeats out of the journal.
    if (held == down) return;  // key repeat
    note("key", {{"key", kKeys[int(key)]}, {"down", down}});
    held = down;
    if (key == Key::run)
        input::set_running(down);
    else
        update_stick();
}

bool Controls::act(Action action) {
    note("act", {{"action", action == Action::take ? "take" : "use"}});
    return tap_button(action);
}

bool Controls::tap_button(Action action) {
    const Object button = world().find(action == Action::take ? kTakeButton : kUseButton);
    if (!button.active_in_scene()) return false;
    const auto at = ui::center_of(button);
    if (!at) return false;
    // The tap waits in the queue and goes to whatever is topmost at that point on delivery, so an
    // element covering the button by then receives it instead.
    ui::queue_tap(*at);
    return true;
}

void Controls::pad_move(Vec2 stick) {
    note("pad_move", {{"stick", point(stick)}});
    pad_move_ = past_dead_zone(stick);
    update_stick();
}

void Controls::pad_look(Vec2 stick) {
    note("pad_look", {{"stick", point(stick)}});
    pad_look_ = past_dead_zone(stick);
}

// The gap between the two thresholds stops a trigger hovering near one of them from firing
// repeatedly: 0.6 taps, 0.4 and 0.6 again do nothing, 0.2 rearms it, and the next 0.6 taps.
void Controls::pad_trigger(float value) {
    note("pad_trigger", {{"value", value}});
    if (!trigger_pulled_ && value >= kTriggerPull) {
        trigger_pulled_ = true;
        // Calling act() here would note a second line, and a replay would then tap twice.
        tap_button(Action::use);
    } else if (trigger_pulled_ && value < kTriggerRest) {
        trigger_pulled_ = false;
    }
}

bool Controls::navigate(ui::focus::Direction direction) {
    note("navigate", {{"to", kDirections[int(direction)]}});
    // The call is noted even in play, where it does nothing, because a replay decides in_play()
    // again for itself.
    return !in_play() && ui::focus::move(direction);
}

bool Controls::confirm() {
    note("confirm");
    return !in_play() && ui::focus::press();
}

void Controls::step(float seconds) {
    // The stick is stored past its dead zone, so a resting one is exactly zero, and idle frames
    // add no journal lines.
    if (pad_look_ == Vec2(0)) return;
    note("step", {{"seconds", seconds}});
    input::add_look(pad_look_ * (kPadLookRate * seconds));
}

void Controls::release_all() {
    note("release_all");
    // The releases are queued directly, since release() would note a line for each and erase from
    // the map being looped over.
    for (const auto& [id, d] : drags_)
        if (d.use == Use::interface) ui::queue_release(id);
    drags_.clear();
    for (bool& h : held_) h = false;
    pad_move_ = pad_look_ = Vec2(0);
    trigger_pulled_ = false;
    input::set_running(false);
    // This comes last so that it sees the drags, keys and pad already cleared and works out a
    // centred stick.
    update_stick();
}

// True means the call was made, not that it had an effect: a replayed act() whose button is hidden
// still returns true.
bool Controls::replay(const json& line) {
    const std::string input = line.value("input", "");
    try {
        if (input == "view") {
            set_view(point(line.at("points")), point(line.at("canvas")));
        } else if (input == "press") {
            press(line.at("pointer").get<std::int64_t>(), point(line.at("at")));
        } else if (input == "drag") {
            drag(line.at("pointer").get<std::int64_t>(), point(line.at("at")));
        } else if (input == "release") {
            release(line.at("pointer").get<std::int64_t>());
        } else if (input == "turn") {
            turn(point(line.at("pixels")));
        } else if (input == "key") {
            const std::string name = line.at("key").get<std::string>();
            const auto k = std::find(std::begin(kKeys), std::end(kKeys), name);
            if (k == std::end(kKeys)) return false;
            key(Key(k - std::begin(kKeys)), line.at("down").get<bool>());
        } else if (input == "act") {
            act(line.at("action") == "take" ? Action::take : Action::use);
        } else if (input == "pad_move") {
            pad_move(point(line.at("stick")));
        } else if (input == "pad_look") {
            pad_look(point(line.at("stick")));
        } else if (input == "pad_trigger") {
            pad_trigger(line.at("value").get<float>());
        } else if (input == "navigate") {
            const std::string name = line.at("to").get<std::string>();
            const auto d = std::find(std::begin(kDirections), std::end(kDirections), name);
            if (d == std::end(kDirections)) return false;
            navigate(ui::focus::Direction(d - std::begin(kDirections)));
        } else if (input == "confirm") {
            confirm();
        } else if (input == "step") {
            step(line.at("seconds").get<float>());
        } else if (input == "release_all") {
            release_all();
        } else {
            return false;
        }
    } catch (const json::exception&) {
        return false;  // a damaged line: its call is skipped
    }
    return true;
}

Vec2 Controls::keys_stick() const {
    // Opposite keys cancel out. Forward and right give (1, 1), which is shortened to about (0.71,
    // 0.71).
    const Vec2 v(float(held_[int(Key::right)]) - float(held_[int(Key::left)]),
                 float(held_[int(Key::forward)]) - float(held_[int(Key::back)]));
    const float length = glm::length(v);
    return length > 1 ? v / length : v;
}

void Controls::update_stick() {
    // A pad stick past its dead zone replaces the keys entirely; the two are never added.
    Vec2 v = pad_move_ != Vec2(0) ? pad_move_ : keys_stick();
    // The earliest drag on the stick's half wins over the pad and the keys.
    for (const auto& [id, d] : drags_) {
        if (d.use != Use::stick) continue;
        // A drag 75 units to the right gives (0.5, 0), and one of 300 units is cut to length 1.
        v = (d.last - d.start) / kStickReach;
        const float length = glm::length(v);
        if (length > 1) v /= length;
        break;
    }
    if (v == stick_) return;
    stick_ = v;
    input::set_stick(v);
}

}  // namespace vd::window
