#pragma once
// Where interface elements sit on screen, in canvas units.
//
// A Canvas is the root of an on-screen interface with a reference resolution (1920 × 1080 by
// default); its area runs from (0, 0) at the bottom-left to (width, height) at the top-right,
// whatever the real screen. An element is an object with a Rect below a Canvas; it is laid out
// inside the nearest Rect above it (objects without a Rect in between are passed through), or
// inside the canvas.
//
// A Rect, pivot at its centre:
//   anchor_min, anchor_max   a part of the parent's area, as fractions (0..1) of it; equal for a point
//   position                 the element's centre, offset from the centre of that part
//   size                     added to that part's size: the size itself for a point anchor,
//                            a margin (negative: inset) for a stretched one
// The x, y of the object's local scale then scale the element and everything below it around
// the element's centre (a pulsing button scales its label with it).
#include <cstdint>
#include <functional>
#include <optional>

#include "platform/math/vec.h"
#include "platform/scene/component.h"

namespace vd::ui {

// An axis-aligned rectangle in canvas units; min is its bottom-left corner.
struct Box {
    Vec2 min{0};
    Vec2 max{0};

    Vec2 center() const { return (min + max) * 0.5f; }
    Vec2 size() const { return max - min; }
    // Half-open, so a point on an edge shared by two neighbours falls in exactly one.
    bool contains(Vec2 p) const { return p.x >= min.x && p.x < max.x && p.y >= min.y && p.y < max.y; }
    bool operator==(const Box&) const = default;
};

class Canvas : public Behaviour<Canvas> {
public:
    static constexpr const char* kType = "Canvas";
    float width = 1920;
    float height = 1080;
    // Higher layers are drawn above lower ones and take taps first (an overlay over the game).
    std::int32_t layer = 0;
    void fields(Fields& f) override {
        f.field("width", width, kPositive);
        f.field("height", height, kPositive);
        f.field("layer", layer);
    }
    Box area() const { return {{0, 0}, {width, height}}; }
};

class Rect : public Behaviour<Rect> {
public:
    static constexpr const char* kType = "Rect";
    Vec2 anchor_min{0.5f};
    Vec2 anchor_max{0.5f};
    Vec2 position{0};
    Vec2 size{100};
    void fields(Fields& f) override {
        f.field("anchor_min", anchor_min);
        f.field("anchor_max", anchor_max);
        f.field("position", position);
        f.field("size", size);
    }
};

// The element's rectangle on its canvas; none for an object without a Rect (a canvas's own
// object gets the canvas's area) or with no Canvas above it. Layout ignores active switches.
std::optional<Box> box_of(Object element);
std::optional<Vec2> center_of(Object element);

// Every shown element with its box, back to front: by the layer of its canvas, lowest first;
// within a layer, roots in the order they were made, then depth-first, a parent before its
// children, earlier siblings before later ones. Shown: active
// in the scene, below a live Canvas (a canvas's own object counts as an element of it). The
// renderer draws in this order, and a tap goes to the last element that takes it.
void for_each_shown(const std::function<void(Object element, const Box& box)>& visit);

}  // namespace vd::ui
