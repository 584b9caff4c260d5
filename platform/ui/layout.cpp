#include "platform/ui/layout.h"

#include <algorithm>
#include <vector>

#include "platform/scene/world.h"

namespace vd::ui {
namespace {

// A parent's layout area and the map from its layout space to canvas units (p * scale + offset),
// which carries the scales of the Rects above.
struct Placement {
    Box area;
    Vec2 scale{1};
    Vec2 offset{0};

    Vec2 map(Vec2 p) const { return p * scale + offset; }
    Box map(const Box& b) const {
        const Vec2 a = map(b.min), c = map(b.max);
        return {glm::min(a, c), glm::max(a, c)};  // a negative scale mirrors, the area stays
    }
};

Placement canvas_placement(const Canvas& canvas) { return {canvas.area()}; }

Placement place(const Placement& parent, const Rect& rect, Vec2 scale) {
    const Vec2 from = parent.area.min + parent.area.size() * rect.anchor_min;
    const Vec2 to = parent.area.min + parent.area.size() * rect.anchor_max;
    const Vec2 center = (from + to) * 0.5f + rect.position;
    const Vec2 half = ((to - from) + rect.size) * 0.5f;
    // Scaling around the centre c: p -> c + (p - c) * k, then the parent's map.
    return {{center - half, center + half}, parent.scale * scale, parent.map(center - center * scale)};
}

Vec2 scale_xy(Object o) {
    const Vec3 s = o.local_scale();
    return {s.x, s.y};
}

struct Shown {
    std::int32_t layer;
    Object element;
    Box box;
};

// Appends the shown elements at and below `o` in tree order, each with its canvas's layer.
void walk(Object o, const Placement* parent, std::int32_t layer, std::vector<Shown>& out) {
    if (!o.active_self()) return;
    Placement here;
    const Placement* inner = parent;
    if (const Canvas* canvas = o.get<Canvas>()) {
        if (!canvas->live()) return;
        here = canvas_placement(*canvas);
        inner = &here;
        layer = canvas->layer;
        out.push_back({layer, o, here.area});
    } else if (const Rect* rect = parent ? o.get<Rect>() : nullptr) {
        here = place(*parent, *rect, scale_xy(o));
        inner = &here;
        out.push_back({layer, o, here.map(here.area)});
    }
    for (std::size_t i = 0; i < o.child_count(); ++i) walk(o.child(i), inner, layer, out);
}

}  // namespace

std::optional<Box> box_of(Object element) {
    if (!element) return std::nullopt;
    if (const Canvas* canvas = element.get<Canvas>()) return canvas->area();
    if (!element.get<Rect>()) return std::nullopt;
    std::vector<Object> chain;  // the element and the Rects above it, up to the canvas
    const Canvas* canvas = nullptr;
    for (Object o = element; o; o = o.parent()) {
        if ((canvas = o.get<Canvas>())) break;
        if (o.get<Rect>()) chain.push_back(o);
    }
    if (!canvas) return std::nullopt;
    Placement p = canvas_placement(*canvas);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) p = place(p, *it->get<Rect>(), scale_xy(*it));
    return p.map(p.area);
}

std::optional<Vec2> center_of(Object element) {
    if (auto box = box_of(element)) return box->center();
    return std::nullopt;
}

void for_each_shown(const std::function<void(Object element, const Box& box)>& visit) {
    std::vector<Shown> shown;
    for (Object root : world().roots()) walk(root, nullptr, 0, shown);
    // Stable: within a layer the tree order stands.
    std::stable_sort(shown.begin(), shown.end(), [](const Shown& a, const Shown& b) { return a.layer < b.layer; });
    for (const Shown& s : shown) visit(s.element, s.box);
}

}  // namespace vd::ui
