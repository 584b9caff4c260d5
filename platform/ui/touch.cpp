#include "platform/ui/touch.h"

#include <utility>
#include <vector>

#include "platform/scene/world.h"
#include "platform/ui/controls.h"
#include "platform/ui/graphics.h"
#include "platform/ui/layout.h"

namespace vd::ui {
namespace {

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

bool act(Object receiver, const Box& box, Vec2 point) {
    if (Button* button = receiver.get<Button>()) {
        if (!button->clickable()) return false;
        button->click();
        return true;
    }
    if (Slider* slider = receiver.get<Slider>()) {
        if (!slider->live() || !slider->interactable) return false;
        const float width = box.size().x;
        slider->set_fraction(width > 0 ? (point.x - box.min.x) / width : 0.0f);
        return true;
    }
    if (Dropdown* dropdown = receiver.get<Dropdown>()) {
        if (!dropdown->live() || !dropdown->interactable) return false;
        dropdown->set_expanded(!dropdown->expanded());
        return true;
    }
    return false;
}

std::vector<Vec2>& queued_taps() {
    static std::vector<Vec2> taps;
    return taps;
}

}  // namespace

Box option_row(const Box& dropdown, int index) {
    const float h = dropdown.size().y;
    return {{dropdown.min.x, dropdown.min.y - h * float(index + 1)}, {dropdown.max.x, dropdown.min.y - h * float(index)}};
}

TapResult tap(Vec2 point) {
    // An open list lies above everything: it takes the tap first.
    Object open_list;
    Box open_box;
    for_each_shown([&](Object element, const Box& box) {
        if (Dropdown* d = element.get<Dropdown>(); d && d->live() && d->expanded()) {
            open_list = element;
            open_box = box;
        }
    });
    if (open_list) {
        Dropdown* d = open_list.get<Dropdown>();
        for (int i = 0; i < int(d->options.size()); ++i) {
            if (option_row(open_box, i).contains(point)) {
                d->select(i);
                return {open_list, true};
            }
        }
        d->set_expanded(false);
        return {open_list, true};
    }
    Object top;
    Box top_box;
    for_each_shown([&](Object element, const Box& box) {
        if (box.contains(point) && takes_touches(element)) {
            top = element;
            top_box = box;
        }
    });
    if (!top) return {};
    return {top, act(top, top_box, point)};
}

void queue_tap(Vec2 point) { queued_taps().push_back(point); }

void deliver_input() {
    const std::vector<Vec2> taps = std::exchange(queued_taps(), {});
    for (Vec2 point : taps) tap(point);
}

void clear_queued_taps() { queued_taps().clear(); }

}  // namespace vd::ui
