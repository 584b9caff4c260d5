#pragma once
// A window with its renderer, wired into the frame: the frame's input step pumps the window's
// events and then routes the taps (ui::deliver_input), its render step draws and swaps; both
// lay the view settings (settings.h) over the scene first. The
// renderer is the current one, so the console's `screenshot FILE` and F12 use it.
//
//   run_windowed(options, on_pause, on_focus, after_frame)
//       windowed play: opens the window, runs frames paced at 60 per second until
//       quit_requested(), closes it. False, after one log line, when no window or GL context can
//       be had: the caller then runs headless. on_pause runs on Escape, on_focus when the window
//       loses (false) or regains (true) focus, after_frame (if set) after each frame, with the
//       display (its window's size and fullscreen switch are the player's to keep, and the view
//       settings may have changed).
//   open_offscreen(size, error)
//       an offscreen display (no screen needed) for screenshots of a headless run; null, with
//       the reason, when there is no GL at all
//   Display::open(options, error)   either, by the options
//
// A GL context lost and replaced (a phone back from the background: SDL_RENDER_DEVICE_RESET)
// makes the display renew its renderer in the next input step: the scene draws on as before.
// Closing a display (its destructor) puts back the headless frame hooks and renderer.
#include <functional>
#include <memory>
#include <string>

#include "platform/render/renderer.h"
#include "platform/window/pace.h"
#include "platform/window/window.h"

namespace vd::window {

class Display {
public:
    static std::unique_ptr<Display> open(const Options& options, std::string& error);
    ~Display();
    Display(const Display&) = delete;
    Display& operator=(const Display&) = delete;

    Window& window() { return window_; }
    render::Renderer& renderer() { return *renderer_; }
    // Sets the frame hooks and the current renderer again: after a new process was started
    // (install_platform sets its own hooks).
    void attach();
    // After the GL context was lost: the renderer is made again on the context current now,
    // forgetting the old one's GL objects without deleting them (they went with their context).
    // The input step does it when the window reports a reset; false, with a log line and a
    // renderer that draws nothing, when the new context cannot take the renderer.
    bool renew_renderer();
    // Laid over the scene each frame from now on (Options::view at first).
    void set_view_settings(const ViewSettings& view) { view_ = view; }

private:
    Display() = default;
    Window window_;
    ViewSettings view_;
    std::unique_ptr<render::Renderer> renderer_;
};

bool run_windowed(const Options& options, std::function<void()> on_pause, std::function<void(bool focused)> on_focus,
                  const std::function<void(Display&)>& after_frame = {});
std::unique_ptr<Display> open_offscreen(Size size, std::string& error);

}  // namespace vd::window
