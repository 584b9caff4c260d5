#pragma once
// The game's window: SDL2 with an OpenGL ES 3.0 context, resizable, high-DPI aware, vsync'ed,
// and its events turned into the engine's input (see controls.h).
//
//   open(options)   false, with SDL's reason in error(), when there is no display or no GL ES 3
//                   context; the caller then runs headless
//   pump()          handles the events waiting, then the caller runs ui::deliver_input():
//                     keys, mouse and fingers   → controls()
//                     Escape                    → the pause handler
//                     focus lost / regained     → the focus handler (controls let go first)
//                     F11                       → fullscreen on or off
//                     F12                       → a screenshot of the current renderer, in the
//                                                 working folder, named by the time
//                     the close button          → quit_application()
//   swap()          shows the frame drawn
//   make_current()  its GL context becomes the current one again
//
// Options::offscreen uses SDL's offscreen video driver (SDL_VIDEODRIVER=offscreen while SDL
// starts): a real GL context with no display, for tests and screenshots. Otherwise SDL picks
// the driver, or SDL_VIDEODRIVER names it.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/render/renderer.h"
#include "platform/window/controls.h"

struct SDL_Window;

namespace vd::window {

using render::Size;

struct Options {
    Size size{1280, 720};  // window points
    bool fullscreen = false;
    bool offscreen = false;
    bool vsync = true;
    std::string title = "Vardenhal";
};

// "1280x720" (or "1280X720"); nothing for anything else or a side under 1 or over 16384.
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
    void pump();
    void swap();
    // Makes its GL context the thread's current one (another window's may have been).
    void make_current();

private:
    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;
    std::string error_;
    Handlers handlers_;
    Controls controls_;
    bool video_ = false;  // this window started SDL's video subsystem
    bool right_held_ = false;
};

}  // namespace vd::window
