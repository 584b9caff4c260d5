#pragma once
// The game's window: SDL2 with an OpenGL ES 3.0 context, resizable, high-DPI aware, vsync'ed,
// and its events turned into the engine's input (see controls.h).
//
//   open(options)   false, with SDL's reason in error(), when there is no display or no GL ES 3
//                   context; the caller then runs headless
//   pump()          handles the events waiting, then the caller runs ui::deliver_input():
//                     keys, mouse, fingers, gamepads → controls(), as below
//                     focus lost / regained         → the focus handler (controls let go first)
//                     F11                           → fullscreen on or off
//                     F12                           → a screenshot of the current renderer, in
//                                                     the user's pictures folder, named by the
//                                                     time (render/screenshots.h)
//                     the close button              → quit_application()
//                   and last, a frame's worth of the right stick's turn, and the mouse captured
//                   or released by in_play()
//   swap()          shows the frame drawn
//   make_current()  its GL context becomes the current one again
//
// The controls, on top of the pointer and keys of controls.h:
//
//   input                      playing (pointer captured)    a panel up or a menu (released)
//   W A S D, arrows, Shift     move, run                     move (W A S D), run
//   mouse motion               look                          -
//   left button                Use / Shoot                   taps the button under it; drags
//   right button held + move   -                             look
//   E                          Take                          Take
//   F                          Use / Shoot                   Use / Shoot
//   Escape, a phone's Back     pause handler; the pointer    pause handler
//                              is let go until a click, or
//                              until a panel came and went
//   gamepad left stick         move (dead zone)              move
//   gamepad right stick        look, kPadLookRate °/s         look
//   gamepad A                  Take                          presses the focused element
//   gamepad X, right trigger   Use / Shoot                   Use / Shoot
//   gamepad Start              pause handler                 pause handler
//   gamepad B                  -                             pause handler: closes the panel
//   arrows, gamepad d-pad      (walk)                        move the interface's focus
//   gamepad left stick pushed  (walk)                        the focus, once a push
//   Enter, gamepad A           (A: Take)                     press the focused element
//                                                            (ui/focus.h; drawn only here)
//   fingers                    taps, the left-half stick, the right-half look drag
//
// Gamepads come and go while the window is open (SDL's game controller API: any pad SDL knows
// the layout of). Several act as one, each axis as it last moved; one unplugged lets go of the
// sticks.
//
// Options::offscreen uses SDL's offscreen video driver (SDL_VIDEODRIVER=offscreen while SDL
// starts): a real GL context with no display, for tests and screenshots. Otherwise SDL picks
// the driver, or SDL_VIDEODRIVER names it.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/render/renderer.h"
#include "platform/render/screenshots.h"
#include "platform/window/controls.h"
#include "platform/window/settings.h"

struct SDL_Window;
union SDL_Event;

namespace vd::window {

using render::Size;

struct Options {
    Size size{1280, 720};  // window points
    bool fullscreen = false;
    bool offscreen = false;
    bool vsync = true;
    std::string title = "Vardenhal";
    ViewSettings view;  // laid over the scenes' cameras and controller each frame
    float scene_scale = 1;  // the renderer's (see renderer.h): under 1 for a slow rasteriser
};

// The largest side a window may be asked for, pixels (GL ES drivers' usual texture limit).
constexpr int kMaxSide = 16384;
// "1280x720" (or "1280X720"); nothing for anything else or a side under 1 or over kMaxSide.
std::optional<Size> parse_size(std::string_view text);

struct Handlers {
    std::function<void()> pause;
    std::function<void(bool focused)> focus;
};

class Window {
public:
    Window() = default;
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    bool open(const Options& options);
    void close();
    bool is_open() const { return window_ != nullptr; }
    const std::string& error() const { return error_; }

    Size points() const;  // the window's size; mouse and finger positions are in points
    Size pixels() const;  // what is drawn: larger than points on a high-DPI screen
    bool fullscreen() const;
    void set_fullscreen(bool on);

    void set_handlers(Handlers handlers) { handlers_ = std::move(handlers); }
    Controls& controls() { return controls_; }
    // The mouse is held by the window for looking (SDL's relative mode), as pump() last decided.
    bool pointer_captured() const { return captured_; }
    void pump();
    // The GL context was lost and replaced since the last call (SDL_RENDER_DEVICE_RESET): every
    // GL object made before is gone.
    bool take_context_reset() { return std::exchange(context_reset_, false); }
    void swap();
    // Makes its GL context the thread's current one (another window's may have been).
    void make_current();

private:
    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;
    std::string error_;
    Handlers handlers_;
    Controls controls_;
    std::unique_ptr<render::Screenshots> shots_;  // made at the first F12
    void handle(const SDL_Event& e);
    void pad_axis(int axis, float value);
    void update_capture();

    bool video_ = false;  // this window started SDL's video subsystem
    bool pads_ = false;   // and its game controller subsystem
    bool right_held_ = false;
    bool captured_ = false;
    bool escaped_ = false;  // Escape let go of the mouse while in play
    bool focused_ = true;
    bool context_reset_ = false;
    bool stick_pushed_ = false;  // the left stick moved the focus and has not come back to rest
    float axes_[6] = {};  // SDL's axis order: left x, y, right x, y, triggers; y down
};

}  // namespace vd::window
