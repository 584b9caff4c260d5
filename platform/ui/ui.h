#pragma once
// The on-screen interface, headless: components that place elements on a canvas (layout.h),
// draw labels and images (graphics.h) and answer taps (controls.h, touch.h).
//
// Console commands:
//   tap PATH      taps the centre of the element at PATH:
//                 {"tapped": PATH, "point": [x, y], "receiver": path or null, "handled": bool};
//                 {"found": false} for an unknown PATH
//   tap_at X Y    taps a point in canvas units: {"tapped_at": [x, y], "receiver": ..., "handled": ...}
// The console's get shows each component's fields: text, color, interactable, hit_test, value,
// options.
namespace vd::ui {

// Registers the component types, the tap queue's reset and (once per process) the console
// commands, which every console made afterwards has.
void register_components();

}  // namespace vd::ui
