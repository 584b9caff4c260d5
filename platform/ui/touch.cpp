/*
 * Routes taps and held pointers to interface elements. Queued events wait in one list until
 * deliver_input() replays them through the same tap(), press(), move() and release() that callers
 * may also use directly. A tap first looks for an open dropdown list, which takes it wherever it
 * lands, and otherwise goes to the last shown element under the point that takes touches. press()
 * adds a grab when the tap set a slider, and move() and release() look that grab up by pointer id.
 */
#include "platform/ui/touch.h"

#include <algorithm>
#include <map>
#include <utility>
#include <vector>

#include "platform/scene/world.h"
#include "platform/ui/controls.h"
#include "platform/ui/focus.h"
#include "platform/ui/graphics.h"
#include "platform/ui/layout.h"

namespace vd::ui {
namespace {

// A component that is not live is skipped, so an element whose only Button is switched off lets
// the tap through. One that is live but not interactable still counts and swallows it.
bool takes_touches(Object o) {
    for (std::size_t i = 0; i < o.component_count(); ++i) {
        Component* c = o.component(i);
        if (!c->live()) continue;
        if (auto* image = dynamic_cast<Image*>(c); image && image->hit_test) return true;
        if (auto* raw = dynamic_cast<RawImage*>(c); raw && raw->hit_test) return true;
        if (dynamic_cast<Button*>(c) || dynamic_cast<Dropdown*>(c) || dynamic_cast<Slider*>(c)) return true;
    }
    return false;
}

bool slide(Slider& slider, const Box& box, Vec2 point) {
    if (!slider.live() || !slider.interactable) return false;
    const float width = box.size().x;
    // With a box from x 100 to 300, a point at 150 gives 0.25 and one at 400 clamps to 1. A box
    // without width gives 0 instead of dividing by zero.
    slider.set_fraction(width > 0 ? std::clamp((point.x - box.min.x) / width, 0.0f, 1.0f) : 0.0f);
    return true;
}

// The first control found, in the order button, slider, dropdown, decides the result. False means
// nothing acted, but tap() still names the receiver, so nothing below it gets the tap.
bool act(Object receiver, const Box& box, Vec2 point) {
    if (Button* button = receiver.get<Button>()) {
        if (!button->clickable()) return false;
        button->click();
        return true;
    }
    if (Slider* slider = receiver.get<Slider>()) return slide(*slider, box, point);
    if (Dropdown* dropdown = receiver.get<Dropdown>()) {
        if (!dropdown->live() || !dropdown->interactable) return false;
        dropdown->set_expanded(!dropdown->expanded());
        return true;
    }
    return false;
}

struct Hit {
    Object element;
    Box box;
};

// The last shown dropdown whose list is open: it lies above everything.
Hit open_list() {
    Hit open;
    for_each_shown([&](Object element, const Box& box) {
        // Elements come back to front, so overwriting the earlier find leaves the frontmost one.
        if (Dropdown* d = element.get<Dropdown>(); d && d->live() && d->expanded()) open = {element, box};
    });
    return open;
}

Hit topmost(Vec2 point) {
    Hit top;
    for_each_shown([&](Object element, const Box& box) {
        if (box.contains(point) && takes_touches(element)) top = {element, box};
    });
    return top;
}

struct Event {
    enum class Kind { tap, press, move, release } kind;
    std::int64_t pointer = 0;
    Vec2 point{0};
};

std::vector<Event>& queued() {
    static std::vector<Event> events;
    return events;
}

// The slider each pointer holds, by pointer id.
std::map<std::int64_t, Object>& grabs() {
    static std::map<std::int64_t, Object> held;
    return held;
}

}  // namespace

// For a dropdown from y 500 to 540, row 0 runs from 460 to 500 and row 1 from 420 to 460. Boxes
// are half-open, so y 460 belongs to row 0 alone.
Box option_row(const Box& dropdown, int index) {
    const float h = dropdown.size().y;
    return {{dropdown.min.x, dropdown.min.y - h * float(index + 1)}, {dropdown.max.x, dropdown.min.y - h * float(index)}};
}

Object receiver_at(Vec2 point) {
    if (Hit list = open_list(); list.element) return list.element;
    return topmost(point).element;
}

TapResult tap(Vec2 point) {
    if (Hit list = open_list(); list.element) {
        Dropdown* d = list.element.get<Dropdown>();
        for (int i = 0; i < int(d->options.size()); ++i) {
            if (option_row(list.box, i).contains(point)) {
                d->select(i);
                return {list.element, true};
            }
        }
        // The dropdown's own box is not a row, so tapping it closes the list here and never
        // reaches act(), which would toggle it.
        d->set_expanded(false);
        return {list.element, true};
    }
    const Hit top = topmost(point);
    if (!top.element) return {};
    return {top.element, act(top.element, top.box, point)};
}

TapResult press(std::int64_t pointer, Vec2 point) {
    const TapResult result = tap(point);
    if (result.handled && result.receiver.get<Slider>())
        grabs()[pointer] = result.receiver;
    else
        grabs().erase(pointer);
    return result;
}

bool move(std::int64_t pointer, Vec2 point) {
    const auto it = grabs().find(pointer);
    if (it == grabs().end()) return false;
    const Object held = it->second;
    Slider* slider = held.get<Slider>();
    // The box is looked up afresh on each move, as the layout may have changed since the press. A
    // hidden slider ignores the move but stays grabbed until the release.
    const auto box = held.active_in_scene() ? box_of(held) : std::nullopt;
    if (!slider || !box) return false;
    return slide(*slider, *box, point);
}

void release(std::int64_t pointer) { grabs().erase(pointer); }

void queue_tap(Vec2 point) { queued().push_back({Event::Kind::tap, 0, point}); }
void queue_press(std::int64_t pointer, Vec2 point) { queued().push_back({Event::Kind::press, pointer, point}); }
void queue_move(std::int64_t pointer, Vec2 point) { queued().push_back({Event::Kind::move, pointer, point}); }
void queue_release(std::int64_t pointer) { queued().push_back({Event::Kind::release, pointer, {}}); }

void deliver_input() {
    // The queue is emptied before routing, so an event queued by a click handler lands in the new
    // list and does not disturb this loop.
    const std::vector<Event> events = std::exchange(queued(), {});
    for (const Event& e : events) {
        switch (e.kind) {
            case Event::Kind::tap: tap(e.point); break;
            case Event::Kind::press: press(e.pointer, e.point); break;
            case Event::Kind::move: move(e.pointer, e.point); break;
            case Event::Kind::release: release(e.pointer); break;
        }
    }
}

void clear_queued_taps() {
    focus::clear();
    queued().clear();
    grabs().clear();
}

}  // namespace vd::ui
