#include "platform/ui/focus.h"

#include <cmath>
#include <limits>

#include "platform/scene/world.h"
#include "platform/ui/controls.h"
#include "platform/ui/touch.h"

namespace vd::ui::focus {
namespace {

struct State {
    bool active = false;
    Object element;
    int row = -1;
};

State& state() {
    static State s;
    return s;
}

bool focusable(Object o) {
    if (auto* b = o.get<Button>()) return b->clickable();
    if (auto* s = o.get<Slider>()) return s->live() && s->interactable;
    if (auto* d = o.get<Dropdown>()) return d->live() && d->interactable;
    return false;
}

std::optional<Target> find(const std::vector<Target>& all, Object element, int row) {
    for (const Target& t : all)
        if (t.element == element && t.row == row) return t;
    return std::nullopt;
}

void set(const Target& t) { state() = {true, t.element, t.row}; }

// Top-most, then left-most.
std::optional<Target> first_of(const std::vector<Target>& all) {
    std::optional<Target> best;
    for (const Target& t : all) {
        const Vec2 c = t.box.center(), b = best ? best->box.center() : Vec2(0);
        if (!best || c.y > b.y + 0.5f || (std::abs(c.y - b.y) <= 0.5f && c.x < b.x)) best = t;
    }
    return best;
}

}  // namespace

std::vector<Target> targets() {
    std::vector<Target> all;
    for_each_shown([&](Object element, const Box& box) {
        if (!focusable(element) || receiver_at(box.center()) != element) return;
        all.push_back({element, -1, box});
        if (auto* d = element.get<Dropdown>(); d && d->expanded())
            for (int i = 0; i < int(d->options.size()); ++i) all.push_back({element, i, option_row(box, i)});
    });
    return all;
}

std::optional<Target> first() { return first_of(targets()); }

std::optional<Target> focused() {
    const State& s = state();
    if (!s.active) return std::nullopt;
    return find(targets(), s.element, s.row);
}

// Nothing focused, or what was is gone: the focus is taken up again, and that is the move.
bool take_up(const std::vector<Target>& all) {
    // A row of a list that closed: back to its dropdown, else to the top of what is shown.
    auto to = state().active ? find(all, state().element, -1) : std::nullopt;
    if (!to) to = first_of(all);
    if (!to) return false;
    set(*to);
    return true;
}

bool move(Direction d) {
    const auto all = targets();
    const auto from = find(all, state().element, state().row);
    if (!state().active || !from) return take_up(all);
    if (Slider* slider = from->element.get<Slider>(); slider && (d == Direction::left || d == Direction::right)) {
        const float step = (slider->max() - slider->min()) * kSliderStep;
        slider->set_value(slider->value() + (d == Direction::right ? step : -step));
        return true;
    }
    const Vec2 axis = d == Direction::up ? Vec2(0, 1) : d == Direction::down ? Vec2(0, -1) : d == Direction::right ? Vec2(1, 0) : Vec2(-1, 0);
    // First what lies straight that way (its box overlaps the focused one across the direction),
    // the nearest of it; else the nearest row (or column) that way, and the one most in line
    // there: a row of two side by side is not skipped for a control further on in line.
    const Vec2 at = from->box.center();
    const Vec2 extent = from->box.size();
    const bool vertical = axis.x == 0;
    auto overlaps = [&](const Box& b) {
        return vertical ? b.min.x < from->box.max.x && b.max.x > from->box.min.x
                        : b.min.y < from->box.max.y && b.max.y > from->box.min.y;
    };
    const float slack = 0.5f * (vertical ? extent.y : extent.x);
    struct Way {
        Target target;
        float along, across;
    };
    std::vector<Way> ways;
    for (const Target& t : all) {
        if (t == *from) continue;
        const Vec2 offset = t.box.center() - at;
        const float along = offset.x * axis.x + offset.y * axis.y;
        if (along > 0.5f) ways.push_back({t, along, std::abs(offset.x * axis.y - offset.y * axis.x)});
    }
    std::optional<Target> best;
    float best_along = std::numeric_limits<float>::max(), best_across = best_along;
    for (const Way& w : ways) {
        if (!overlaps(w.target.box)) continue;
        // Level with the best so far (half a canvas unit): the one more in line wins.
        const bool level = std::abs(w.along - best_along) <= 0.5f;
        if ((!level && w.along < best_along) || (level && w.across < best_across))
            best_along = w.along, best_across = w.across, best = w.target;
    }
    if (!best) {
        float nearest = std::numeric_limits<float>::max();
        for (const Way& w : ways) nearest = std::min(nearest, w.along);
        best_across = std::numeric_limits<float>::max();
        for (const Way& w : ways)
            if (w.along <= nearest + slack && w.across < best_across) best_across = w.across, best = w.target;
    }
    if (!best) return false;
    set(*best);
    return true;
}

bool press() {
    const auto all = targets();
    const auto target = find(all, state().element, state().row);
    if (!state().active || !target) return take_up(all);
    if (target->element.get<Slider>() && target->row < 0) return false;
    Dropdown* dropdown = target->element.get<Dropdown>();
    const bool opening = dropdown && target->row < 0 && !dropdown->expanded();
    if (!tap(target->box.center()).handled) return false;
    if (opening && dropdown->expanded()) state().row = dropdown->value();
    if (dropdown && target->row >= 0) state().row = -1;
    return true;
}

bool& shown_flag() {
    static bool shown = true;
    return shown;
}

bool shown() { return shown_flag(); }
void set_shown(bool shown) { shown_flag() = shown; }

void clear() { state() = {}; }

}  // namespace vd::ui::focus
