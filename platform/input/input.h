#pragma once
// Player input: the movement stick, the look drag, and the first-person controller they drive.
//
// The input backend (SDL for windowed play, the console headless) writes the raw state here;
// the on-screen controls decide whether it reaches the player. Movement flows through a live
// Joystick in the scene and look drags through a live LookPad: when the game takes the controls
// away (destroys them), the stick and the drag stop reaching the player, on a phone and on a
// desktop alike.
//
//   set_stick(v)      the movement stick, x right and y forward, each in [-1, 1]; held until changed
//   add_look(d)       a look drag this frame, in degrees at sensitivity 1 (x right, y up)
//   set_running(on)   run instead of walk
#include "platform/scene/component.h"

namespace vd::input {

void set_stick(Vec2 stick);
Vec2 stick();
void add_look(Vec2 degrees);
void set_running(bool on);
void reset();

// The on-screen movement stick. release() lets go of the current drag (the stick springs back
// to the middle and stays there until the player touches it again). On an interface element
// (a Rect, see ui/layout.h) it is the knob: each frame it sits off its parent's centre by the
// stick's value times `travel`, so it shows a finger's push, the keys' and a gamepad's alike.
class Joystick : public Behaviour<Joystick> {
public:
    static constexpr const char* kType = "Joystick";
    float travel = 90;  // canvas units at a full push: the knob's reach inside its base
    void fields(Fields& f) override { f.field("travel", travel); }
    bool frame_steps() const override { return true; }
    void on_enable() override;
    void on_disable() override;
    void update() override;
    void release();
    Vec2 value() const;
};

// The area of the screen whose drags turn the view.
class LookPad : public Behaviour<LookPad> {
public:
    static constexpr const char* kType = "LookPad";
    void on_enable() override;
    void on_disable() override;
};

// Moves its object's rigid body by the stick and turns it by the drag: yaw on the body, pitch on
// the camera child, clamped. Disabled, it leaves the body alone (a lift from outside goes on),
// and the drags made meanwhile (over a pause panel, in a menu) are dropped when it is enabled
// again: they never turn the view later.
class FirstPersonController : public Behaviour<FirstPersonController> {
public:
    static constexpr const char* kType = "FirstPersonController";

    float walk_speed = 4;        // units per second
    float run_speed = 7;
    float sensitivity_x = 1;     // horizontal look sensitivity
    float sensitivity_y = 1;     // vertical look sensitivity
    float min_pitch = -80;       // degrees; negative looks up
    float max_pitch = 80;
    bool invert_y = false;       // a look up (drag, mouse or stick) pitches the view down
    std::string camera = "MainCamera";  // the child that pitches

    void fields(Fields& f) override;
    std::string fields_conflict() const override;
    bool frame_steps() const override { return true; }
    void on_enable() override;
    void on_disable() override;
    void update() override;

    // Turns the view by a drag of `degrees` at sensitivity 1, as the look input does.
    void look(Vec2 degrees);
    // Turns the body and the camera so that the camera looks straight at `target`.
    void face(Vec3 target);
    float pitch() const;
};

void register_components();
void install_console();  // stick X Y, look DX DY, face PATH

}  // namespace vd::input
