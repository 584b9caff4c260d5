#pragma once
// Where an interface canvas sits in a window: scaled to fit whole and centred, keeping its
// aspect, with bars on the sides or above and below. Window points run from the top-left, y
// down; canvas units from the bottom-left, y up (see platform/ui/layout.h).
//
//   Letterbox box({1920, 1080}, {1280, 800});
//   box.to_canvas({640, 400})   → (960, 540), the centre
//   box.to_window({0, 0})       → (0, 760), the canvas's bottom-left corner in the window
#include <algorithm>

#include "platform/math/vec.h"

namespace vd::render {

struct Letterbox {
    Vec2 canvas{1920, 1080};  // canvas units
    Vec2 window{1920, 1080};  // window points or pixels
    float scale = 1;          // window per canvas unit
    Vec2 offset{0};           // the canvas's top-left corner in the window

    Letterbox() = default;
    Letterbox(Vec2 canvas_size, Vec2 window_size) : canvas(canvas_size), window(window_size) {
        if (canvas.x <= 0 || canvas.y <= 0 || window.x <= 0 || window.y <= 0) return;
        scale = std::min(window.x / canvas.x, window.y / canvas.y);
        offset = (window - canvas * scale) * 0.5f;
    }

    Vec2 to_canvas(Vec2 point) const {
        const Vec2 p = (point - offset) / scale;
        return {p.x, canvas.y - p.y};
    }
    Vec2 to_window(Vec2 canvas_point) const {
        return offset + Vec2(canvas_point.x, canvas.y - canvas_point.y) * scale;
    }
};

}  // namespace vd::render
