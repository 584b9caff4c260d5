#pragma once
// Focus: the interface worked with keys or a gamepad alone, no pointer. One element has the
// focus; the arrows (or a pad) move it, Enter (or A) presses it as a tap at its centre would.
//
//   targets()     what can take the focus now: every shown, live, interactable Button, Slider
//                 and Dropdown that a tap at its centre reaches (so nothing under a panel, and
//                 while a list is open only that dropdown and its rows, ui::option_row)
//   move(d)       the focus goes, in direction d, to the nearest target straight that way (its
//                 box overlaps the focused one's across d); with none, to the nearest row (or
//                 column) of targets that way (within half the focused one's size of the
//                 nearest) and the one most in line there; nothing that way: it stays.
//                 On a focused slider left and right move its value by kSliderStep of its range
//                 instead. With nothing focused the first target takes the focus (see first()).
//   press()       the focused target as tapped at its centre: a button clicks, a dropdown opens
//                 or closes its list (opening, the focus goes to its chosen row), a row is chosen
//                 (the focus goes back to the dropdown); a slider does nothing (left and right
//                 move it). With nothing focused it focuses first() and presses nothing. True
//                 when it acted or focused.
//   A focused target that is gone (its panel closed, its list shut) is taken up again by the
//   next move() or press(): the focus goes to its dropdown (a row of a list shut) or first().
//   focused()     the focused target, or none (also none once clear()ed)
//   shown()       whether the focus is drawn: set_shown(false) in play, where the arrows walk,
//                 hides it without forgetting it (navigation does not depend on it)
//   clear()       forgets the focus (a new process)
//
// The focus is process-wide, like the taps' queue. Directions are on the canvas: up is +y.
#include <optional>
#include <vector>

#include "platform/scene/object.h"
#include "platform/ui/layout.h"

namespace vd::ui::focus {

enum class Direction { up, down, left, right };

constexpr float kSliderStep = 0.05f;  // of the slider's range

struct Target {
    Object element;
    int row = -1;  // an open dropdown's option row, or -1 for the element itself
    Box box;
    bool operator==(const Target& other) const { return element == other.element && row == other.row; }
};

std::vector<Target> targets();
// The top-most target, the left-most of those at that height: where a menu is read from.
std::optional<Target> first();

bool move(Direction direction);
bool press();
std::optional<Target> focused();
bool shown();
void set_shown(bool shown);
void clear();

}  // namespace vd::ui::focus
