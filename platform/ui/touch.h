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
// Taps from the input backend wait in a queue for phase 1 of the next frame (input and UI
// events); the frame's input hook calls deliver_input(). tap() routes at once (the console and
// tests call it between frames, where phase 1 events run anyway).
#include "platform/math/vec.h"
#include "platform/scene/object.h"
#include "platform/ui/layout.h"

namespace vd::ui {

struct TapResult {
    Object receiver;       // empty when nothing under the point takes touches
    bool handled = false;  // a control acted: a button clicked, a slider moved, a list opened
};

TapResult tap(Vec2 point);
// An open dropdown lists its options below itself, one row of its own height each, above
// everything else: a tap on a row selects that option, a tap anywhere else closes the list.
Box option_row(const Box& dropdown, int index);
void queue_tap(Vec2 point);
// Routes the queued taps in the order they came; taps queued meanwhile wait for the next frame.
void deliver_input();
// Drops taps not yet delivered (a new process).
void clear_queued_taps();

}  // namespace vd::ui
