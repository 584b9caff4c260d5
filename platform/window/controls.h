#pragma once
// How pointers and keys reach the game, the same on a desktop as on a phone. Points are window
// points (top-left origin, y down); the interface's canvas sits in the window letterboxed.
//
//   press(id, p)    a finger or the left mouse button went down: taps the interface there
//                   (ui::queue_tap, in canvas units), and starts a drag
//   drag(id, p)     a drag that began on the left half of the canvas is the movement stick:
//                   its offset from where it began, kStickReach canvas units for a full push
//                   (x right, y forward); one that began on the right half turns the view by
//                   kLookPerUnit degrees per canvas unit (x right, y up)
//   release(id)     ends the drag; the stick springs back (to the keys' direction, if any)
//   turn(pixels)    relative mouse motion while the right button is held: kLookPerPixel degrees
//                   a pixel, mouse down looks down
//   key(k, down)    W A S D and the arrows as the stick (a diagonal no faster than straight),
//                   Shift to run
//   release_all()   the window lost focus: every key and drag lets go
//
// The stick is written only when it changes, so that the game may release it in between.
#include <cstdint>
#include <map>

#include "platform/math/vec.h"
#include "platform/render/letterbox.h"

namespace vd::window {

enum class Key { forward, back, left, right, run };

constexpr float kStickReach = 150;    // canvas units
constexpr float kLookPerUnit = 0.12f;  // degrees: a drag across the canvas's width turns 230°
constexpr float kLookPerPixel = 0.15f;
constexpr std::int64_t kMousePointer = -1;

class Controls {
public:
    // The window's size in points and the canvas's reference size.
    void set_view(Vec2 window_points, Vec2 canvas = {1920, 1080}) { box_ = render::Letterbox(canvas, window_points); }
    const render::Letterbox& view() const { return box_; }

    void press(std::int64_t pointer, Vec2 point);
    void drag(std::int64_t pointer, Vec2 point);
    void release(std::int64_t pointer);
    void turn(Vec2 pixels);
    void key(Key key, bool down);
    void release_all();

private:
    struct Drag {
        Vec2 start;  // canvas units
        Vec2 last;
        bool stick = false;
    };
    Vec2 keys_stick() const;
    void update_stick();

    render::Letterbox box_;
    std::map<std::int64_t, Drag> drags_;
    bool held_[5] = {};
    Vec2 stick_{0};  // as last written
};

}  // namespace vd::window
