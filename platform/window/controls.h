#pragma once
// How pointers, keys and gamepads reach the game, the same on a desktop as on a phone. Points
// are window points (top-left origin, y down); the interface's canvas sits in the window
// letterboxed.
//
//   press(id, p)    a finger or the left mouse button went down: presses the interface there
//                   (ui::queue_press, in canvas units), and starts a drag
//   drag(id, p)     a drag that began on an element that takes touches (ui::receiver_at: a
//                   button, a slider, a panel, an open list) belongs to the interface: it moves
//                   a slider it holds (ui::queue_move) and never the stick or the view. Else one
//                   that began on the left half of the canvas is the movement stick:
//                   its offset from where it began, kStickReach canvas units for a full push
//                   (x right, y forward); one that began on the right half turns the view by
//                   kLookPerUnit degrees per canvas unit (x right, y up)
//   release(id)     ends the drag; the stick springs back (to the pad's or the keys' direction)
//   turn(pixels)    relative mouse motion (the pointer captured, or the right button held):
//                   kLookPerPixel degrees a pixel, mouse down looks down
//   key(k, down)    W A S D and the arrows as the stick (a diagonal no faster than straight),
//                   Shift to run
//   act(a)          taps the centre of the game's button for `a` (kTakeButton, kUseButton), if
//                   that button is active in the scene; false when it is not
//   pad_move(v)     a gamepad's left stick (x right, y forward, each in [-1, 1]): past the dead
//                   zone it is the stick, unless a drag holds it
//   pad_look(v)     its right stick (x right, y up): held, it turns the view kPadLookRate
//                   degrees per second at full tilt, each frame step()
//   pad_trigger(v)  its right trigger, 0 to 1: pulled past kTriggerPull it acts as Use once,
//                   and again only after it came back under kTriggerRest
//   navigate(d)     away from play (!in_play()): the interface's focus moves (ui/focus.h); false
//                   in play, where the arrows walk
//   confirm()       away from play: the focused element is pressed (the first one focused);
//                   false in play
//   step(seconds)   a frame went by
//   release_all()   the window lost focus: every key, drag and stick lets go
//
//   in_play()       a game is being played with no panel up: the game's pause button exists and
//                   none of kPanels is shown (its pause and reward panels, a full-screen ad).
//                   The window captures the mouse then, and releases it otherwise so that it
//                   clicks the buttons.
//
// The stick is written only when it changes, so that the game may release it in between.
//
// In a recorded run (platform/app/journal.h) each call above is noted as it is made, a line
// such as {"input": "press", "pointer": -1, "at": [640, 360]} or {"input": "key", "key":
// "forward", "down": true} (step only while the right stick turns the view, set_view too: it
// maps points to the canvas); replay(line) makes the same call on these controls again.
#include <cstdint>
#include <map>
#include <nlohmann/json_fwd.hpp>

#include "platform/math/vec.h"
#include "platform/render/letterbox.h"
#include "platform/ui/focus.h"

namespace vd::window {

enum class Key { forward, back, left, right, run };
enum class Action { take, use };

// The game's interface, by scene path.
inline constexpr const char* kTakeButton = "Canvas/Take";
inline constexpr const char* kUseButton = "Canvas/Use";  // its label reads "Use" or "Shoot"
inline constexpr const char* kPauseButton = "Canvas/Pause";
// Up, they want the pointer free: the game's panels, and a full-screen ad with its close button.
inline constexpr const char* kPanels[] = {"Canvas/PausePanel", "Canvas/RewardPanel", "Canvas/OptionsPanel",
                                          "Canvas/ControlsPanel", "AdOverlay/Interstitial", "AdOverlay/Video"};

constexpr float kStickReach = 150;    // canvas units
constexpr float kLookPerUnit = 0.12f;  // degrees: a drag across the canvas's width turns 230°
constexpr float kLookPerPixel = 0.15f;
constexpr float kPadDeadZone = 0.2f;   // of full tilt: a resting stick drifts up to about 0.1
constexpr float kPadLookRate = 180;    // degrees per second: a half turn a second at full tilt
constexpr float kTriggerPull = 0.5f;
constexpr float kTriggerRest = 0.3f;
constexpr float kStickPush = 0.5f;  // of full tilt: away from play, a push this far moves the focus
constexpr float kStickRest = 0.3f;
constexpr std::int64_t kMousePointer = -1;

// A stick's position with the dead zone cut out and the rest stretched back to [0, 1], radially:
// no jump at the dead zone's edge, and full tilt still reaches 1.
Vec2 past_dead_zone(Vec2 stick);

bool in_play();

class Controls {
public:
    // The window's size in points and the canvas's reference size.
    void set_view(Vec2 window_points, Vec2 canvas = {1920, 1080});
    const render::Letterbox& view() const { return box_; }

    void press(std::int64_t pointer, Vec2 point);
    void drag(std::int64_t pointer, Vec2 point);
    void release(std::int64_t pointer);
    void turn(Vec2 pixels);
    void key(Key key, bool down);
    bool act(Action action);
    void pad_move(Vec2 stick);
    void pad_look(Vec2 stick);
    void pad_trigger(float value);
    bool navigate(ui::focus::Direction direction);
    bool confirm();
    void step(float seconds);
    void release_all();
    // False for a line that is no call of these controls.
    bool replay(const nlohmann::json& line);

private:
    // What a drag drives, decided where it began.
    enum class Use { interface, stick, look };
    struct Drag {
        Vec2 start;  // canvas units
        Vec2 last;
        Use use = Use::look;
    };
    bool tap_button(Action action);  // act() without its journal line
    Vec2 keys_stick() const;
    void update_stick();

    render::Letterbox box_;
    std::map<std::int64_t, Drag> drags_;
    bool held_[5] = {};
    Vec2 pad_move_{0};  // past the dead zone
    Vec2 pad_look_{0};
    bool trigger_pulled_ = false;
    Vec2 stick_{0};  // as last written
};

}  // namespace vd::window
