#pragma once
// Captions: what can be heard, written on screen for a player who cannot hear it.
//
//   captions::show("whispers", "[whispers, close, left]", 0.5)   on for half a second from now
//   captions::lines()                                           what is on now, in a fixed order
//   captions::set_enabled(true)                                 the player's switch; off by default
//
// The sounds' own components describe themselves every frame (or at each sound they make); a
// caption not renewed goes off by itself after its hold time, so a sound that stops, a source
// that is switched off or a scene that goes needs no clean-up. The list is kept whether or not
// captions are on: what they would say is known, and tested, headless.
//
// Components:
//   CaptionList    on a Text element: shows the lines, one a line, while captions are on; an
//                  Image on the same object (a backing) is switched on only while there are lines
//   CaptionSwitch  on a Button: a click turns captions on or off; the first Text at or below the
//                  button reads "Captions: on" or "Captions: off"
//
// The switch and the list are process-wide (kept across scene loads, reset with a new process).
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "platform/math/vec.h"
#include "platform/scene/component.h"

namespace vd::ui {

namespace captions {

bool enabled();
void set_enabled(bool on);

// Puts up (or renews) the caption of one sound, named by `key`, for `seconds` of frames from now.
void show(std::string_view key, std::string_view text, float seconds);
// Takes it down at once.
void hide(std::string_view key);
// The captions on in this frame, in the order their sounds were first captioned.
std::vector<std::string> lines();
void reset();

// "[" + the words joined by ", " + "]": caption({"whispers", "close", "left"}).
std::string caption(std::initializer_list<std::string_view> words);

// Which way `point` lies as seen from `viewer`, on the ground plane: "ahead" within 45° of the
// viewer's forward direction, "behind" within 45° of its back, otherwise "left" or "right".
// A point straight above or below the viewer counts as "ahead".
const char* side_of(Object viewer, Vec3 point);

}  // namespace captions

class CaptionList : public Behaviour<CaptionList> {
public:
    static constexpr const char* kType = "CaptionList";
    bool frame_steps() const override { return true; }
    void start() override { update(); }
    void update() override;
};

class CaptionSwitch : public Behaviour<CaptionSwitch> {
public:
    static constexpr const char* kType = "CaptionSwitch";
    void on_enable() override { label(); }  // the switch may have changed while it was hidden
    void start() override;
    void toggle();

private:
    void label() const;
};

void register_caption_components();

}  // namespace vd::ui
