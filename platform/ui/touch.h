#pragma once
// Taps: a point in canvas units goes to the topmost shown element under it that takes touches
// (topmost: drawn last, see for_each_shown in layout.h), over every live Canvas.
//
// An element takes touches when one of its live components is an Image or RawImage with
// hit_test on, a Button, a Dropdown or a Slider. The receiver then acts on it:
//   a Button     clicks if live and interactable, otherwise swallows the tap
//   a Slider     takes the value from where across its box the tap lands, if live and interactable
//   a Dropdown   opens or closes its list, if live and interactable
//   an image     swallows the tap: a full-screen transparent Image blocks everything below
// Elements with hit_test off, and objects with none of these, let taps through.
//
// Pointers: a finger or the mouse button held down. Its press taps where it lands; a press that
// lands on a slider grabs it, and each move of that pointer then sets the slider from where
// across its box the pointer is (a drag along the bar, outside it too) until the release.
//
// Taps and pointer events from the input backend wait in one queue for phase 1 of the next
// frame (input and UI events); the frame's input hook calls deliver_input(). tap() and the
// pointer functions route at once (the console and tests call them between frames, where
// phase 1 events run anyway).
#include <cstdint>

#include "platform/math/vec.h"
#include "platform/scene/object.h"
#include "platform/ui/layout.h"

namespace vd::ui {

struct TapResult {
    Object receiver;       // empty when nothing under the point takes touches
    bool handled = false;  // a control acted: a button clicked, a slider moved, a list opened
};

TapResult tap(Vec2 point);
// What a tap at the point would reach, without acting: the open dropdown wherever the point is
// (its list takes every tap), otherwise the topmost element there that takes touches, or nothing.
// The input backend asks this as a finger comes down: a drag that begins on the interface is
// the interface's, never the stick's or the view's.
Object receiver_at(Vec2 point);
// An open dropdown lists its options below itself, one row of its own height each, above
// everything else: a tap on a row selects that option, a tap anywhere else closes the list.
Box option_row(const Box& dropdown, int index);

TapResult press(std::int64_t pointer, Vec2 point);
// True when the pointer holds a slider and the move set it.
bool move(std::int64_t pointer, Vec2 point);
void release(std::int64_t pointer);

void queue_tap(Vec2 point);
void queue_press(std::int64_t pointer, Vec2 point);
void queue_move(std::int64_t pointer, Vec2 point);
void queue_release(std::int64_t pointer);
// Routes what was queued in the order it came; events queued meanwhile wait for the next frame.
void deliver_input();
// Drops events not yet delivered and lets go of every grabbed slider (a new process).
void clear_queued_taps();

}  // namespace vd::ui
