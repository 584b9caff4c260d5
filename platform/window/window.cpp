// The SDL2 backend of the window.
#include "platform/window/window.h"

#include <SDL.h>
#include <fmt/chrono.h>

#include <GLES3/gl3.h>
#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <ctime>
#include <iterator>

#include "platform/app/frame.h"
#include "platform/core/log.h"
#include "platform/window/bindings.h"

namespace vd::window {
namespace {

// The command a key is bound to (bindings.h), or one of the fixed keys'. Scancodes: the same
// physical keys whatever the keyboard layout.
std::optional<Command> command_of(SDL_Scancode code) {
    switch (code) {
        case SDL_SCANCODE_UP: return Command::forward;
        case SDL_SCANCODE_DOWN: return Command::back;
        case SDL_SCANCODE_LEFT: return Command::left;
        case SDL_SCANCODE_RIGHT: return Command::right;
        case SDL_SCANCODE_RSHIFT: return Command::run;
        default: break;
    }
    const std::string name = SDL_GetScancodeName(code);
    if (name.empty()) return std::nullopt;
    const auto& keys = bindings().keys;
    for (int c = 0; c < kCommands; ++c)
        if (keys[std::size_t(c)] == name) return Command(c);
    return std::nullopt;
}

std::optional<Command> pad_command_of(int button) {
    const char* name = SDL_GameControllerGetStringForButton(SDL_GameControllerButton(button));
    if (!name) return std::nullopt;
    const auto& pad = bindings().pad;
    for (int c = 0; c < kCommands; ++c)
        if (pad[std::size_t(c)] == name) return Command(c);
    return std::nullopt;
}

// The movement commands are the stick's keys, in the same order.
std::optional<Key> key_of(std::optional<Command> c) {
    if (!c || int(*c) > int(Command::run)) return std::nullopt;
    return Key(int(*c));
}

std::optional<ui::focus::Direction> arrow_of(SDL_Scancode code) {
    using ui::focus::Direction;
    switch (code) {
        case SDL_SCANCODE_UP: return Direction::up;
        case SDL_SCANCODE_DOWN: return Direction::down;
        case SDL_SCANCODE_LEFT: return Direction::left;
        case SDL_SCANCODE_RIGHT: return Direction::right;
        default: return std::nullopt;
    }
}

std::optional<ui::focus::Direction> pad_arrow_of(int button) {
    using ui::focus::Direction;
    switch (button) {
        case SDL_CONTROLLER_BUTTON_DPAD_UP: return Direction::up;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return Direction::down;
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return Direction::left;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return Direction::right;
        default: return std::nullopt;
    }
}

// The pixels are read back here; the PNG is written on the writer's thread.
void save_screenshot(std::unique_ptr<render::Screenshots>& shots) {
    render::Renderer* r = render::current_renderer();
    if (!r) return;
    render::Picture picture;
    std::string error;
    if (!r->capture(picture, error)) {
        log("window: no screenshot: {}", error);
        return;
    }
    if (!shots) shots = std::make_unique<render::Screenshots>(render::screenshot_folder());
    shots->save(std::move(picture));
}

}  // namespace

std::optional<Size> parse_size(std::string_view text) {
    const auto x = text.find_first_of("xX");
    if (x == std::string_view::npos) return std::nullopt;
    Size s;
    const auto w = std::from_chars(text.data(), text.data() + x, s.width);
    const auto h = std::from_chars(text.data() + x + 1, text.data() + text.size(), s.height);
    if (w.ec != std::errc() || w.ptr != text.data() + x || h.ec != std::errc() || h.ptr != text.data() + text.size())
        return std::nullopt;
    if (s.width < 1 || s.height < 1 || s.width > kMaxSide || s.height > kMaxSide) return std::nullopt;
    return s;
}

Window::~Window() { close(); }

bool Window::open(const Options& options) {
    close();
    error_.clear();
    // Fingers are handled as fingers: the mouse events SDL makes from them are dropped below,
    // and the mouse makes no fingers.
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    // Android's Back key comes as a key press instead of closing the activity.
    SDL_SetHint(SDL_HINT_ANDROID_TRAP_BACK_BUTTON, "1");
    // SDL reads its driver from the environment as it starts; a later window is not held to it.
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    const std::optional<std::string> saved = driver ? std::optional<std::string>(driver) : std::nullopt;
    if (options.offscreen) setenv("SDL_VIDEODRIVER", "offscreen", 1);
    const bool started = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    if (options.offscreen) {
        if (saved)
            setenv("SDL_VIDEODRIVER", saved->c_str(), 1);
        else
            unsetenv("SDL_VIDEODRIVER");
    }
    if (!started) {
        error_ = fmt::format("no display: {}", SDL_GetError());
        return false;
    }
    video_ = true;
    // Gamepads are a bonus: without them (no joystick support) the window works all the same.
    // Pads already plugged in arrive as SDL_CONTROLLERDEVICEADDED events, like later ones.
    pads_ = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
    // With no screen SDL falls back to drivers that show nothing (offscreen, dummy): a window
    // there is no window for a person, so it counts as no display unless offscreen was asked for.
    const std::string current = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    if (!options.offscreen && (current == "offscreen" || current == "dummy" || current == "evdev")) {
        error_ = fmt::format("no display (only SDL's \"{}\" video driver started)", current);
        return false;
    }
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               options.size.width, options.size.height, flags);
    if (!window_) {
        error_ = fmt::format("no window: {}", SDL_GetError());
        close();
        return false;
    }
    context_ = SDL_GL_CreateContext(window_);
    if (!context_ || SDL_GL_MakeCurrent(window_, context_) != 0) {
        error_ = fmt::format("no OpenGL ES 3.0 context: {}", SDL_GetError());
        close();
        return false;
    }
    GLint major = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    if (major < 3) {
        const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
        error_ = fmt::format("no OpenGL ES 3.0 context: got \"{}\"", version ? version : "nothing");
        close();
        return false;
    }
    // Adaptive vsync where there is one, else plain; pace() keeps 60 fps either way.
    if (options.vsync && SDL_GL_SetSwapInterval(-1) != 0) SDL_GL_SetSwapInterval(1);
    if (!options.vsync) SDL_GL_SetSwapInterval(0);
    const Size p = points();
    controls_.set_view(Vec2(float(p.width), float(p.height)));
    return true;
}

void Window::close() {
    if (context_) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
    context_ = nullptr;
    if (window_) SDL_DestroyWindow(window_);
    window_ = nullptr;
    // SDL counts each start of a subsystem: only this window's own go (the pads' closes them).
    if (pads_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    pads_ = false;
    if (video_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    video_ = false;
    right_held_ = captured_ = escaped_ = false;
    focused_ = true;
    std::fill(std::begin(axes_), std::end(axes_), 0.0f);
}

Size Window::points() const {
    Size s;
    if (window_) SDL_GetWindowSize(window_, &s.width, &s.height);
    return s;
}

Size Window::pixels() const {
    Size s;
    if (window_) SDL_GL_GetDrawableSize(window_, &s.width, &s.height);
    return s;
}

bool Window::fullscreen() const {
    return window_ && (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN_DESKTOP;
}

void Window::set_fullscreen(bool on) {
    if (window_ && SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0)
        log("window: fullscreen {}: {}", on ? "on" : "off", SDL_GetError());
}

void Window::make_current() {
    if (window_ && context_) SDL_GL_MakeCurrent(window_, static_cast<SDL_GLContext>(context_));
}

void Window::swap() {
    if (window_) SDL_GL_SwapWindow(window_);
}

void Window::pump() {
    if (!window_) return;
    SDL_Event e;
    while (SDL_PollEvent(&e)) handle(e);
    ui::focus::set_shown(!in_play());
    controls_.step(kFrameSeconds);
    update_capture();
}

void Window::update_capture() {
    const bool play = in_play();
    if (!play) escaped_ = false;  // back in play later, the pointer is taken again
    const bool capture = play && focused_ && !escaped_;
    if (capture == captured_) return;
    captured_ = capture;
    // A drag or a held right button from before belongs to the other mode.
    controls_.release(kMousePointer);
    right_held_ = false;
    // Offscreen there is no mouse to hold: SDL says so, and the decision stands all the same.
    SDL_SetRelativeMouseMode(capture ? SDL_TRUE : SDL_FALSE);
}

void Window::pad_axis(int axis, float value) {
    if (axis < 0 || axis >= int(std::size(axes_))) return;
    axes_[axis] = value;
    switch (axis) {
        case SDL_CONTROLLER_AXIS_LEFTX:
        case SDL_CONTROLLER_AXIS_LEFTY: {
            const Vec2 stick(axes_[SDL_CONTROLLER_AXIS_LEFTX], -axes_[SDL_CONTROLLER_AXIS_LEFTY]);
            controls_.pad_move(stick);
            // Away from play a push of the stick moves the focus once; it moves again only after
            // the stick came back to rest.
            const float most = std::max(std::abs(stick.x), std::abs(stick.y));
            if (most < kStickRest) {
                stick_pushed_ = false;
            } else if (!stick_pushed_ && most >= kStickPush && !in_play()) {
                stick_pushed_ = true;
                using ui::focus::Direction;
                controls_.navigate(std::abs(stick.x) > std::abs(stick.y) ? (stick.x > 0 ? Direction::right : Direction::left)
                                                                         : (stick.y > 0 ? Direction::up : Direction::down));
            }
            break;
        }
        case SDL_CONTROLLER_AXIS_RIGHTX:
        case SDL_CONTROLLER_AXIS_RIGHTY:
            controls_.pad_look({axes_[SDL_CONTROLLER_AXIS_RIGHTX], -axes_[SDL_CONTROLLER_AXIS_RIGHTY]});
            break;
        case SDL_CONTROLLER_AXIS_TRIGGERRIGHT:
            controls_.pad_trigger(value);
            break;
        default:
            break;
    }
}

void Window::handle(const SDL_Event& e) {
    switch (e.type) {
        case SDL_QUIT:
            quit_application();
            break;
        case SDL_APP_WILLENTERBACKGROUND:
            controls_.release_all();
            if (handlers_.focus) handlers_.focus(false);
            break;
        case SDL_RENDER_DEVICE_RESET:
            // The old context is gone (a phone back from the background whose driver could not
            // keep it): SDL made the current one in its place, and it is the window's now.
            context_ = SDL_GL_GetCurrentContext();
            context_reset_ = true;
            break;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                controls_.release_all();
                focused_ = false;
                right_held_ = false;
                update_capture();
                if (handlers_.focus) handlers_.focus(false);
            } else if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
                focused_ = true;
                if (handlers_.focus) handlers_.focus(true);
            } else if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                const Size p = points();
                controls_.set_view(Vec2(float(p.width), float(p.height)));
            }
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            const bool down = e.type == SDL_KEYDOWN;
            const SDL_Scancode code = e.key.keysym.scancode;
            // The options panel waits for the key to put a command on: this press is that key.
            if (down && !e.key.repeat && rebinding() && !rebinding()->pad) {
                rebind(SDL_GetScancodeName(code));
                break;
            }
            // Away from play the arrows move the focus (held, they repeat) and Enter presses it.
            const auto arrow = arrow_of(code);
            const bool menu = down && (arrow || code == SDL_SCANCODE_RETURN || code == SDL_SCANCODE_KP_ENTER) && !in_play();
            if (menu && arrow) {
                controls_.navigate(*arrow);
                break;
            }
            const auto command = command_of(code);
            if (auto k = key_of(command)) controls_.key(*k, down);
            if (!down || e.key.repeat) break;
            if (menu) controls_.confirm();
            if (command == Command::take) controls_.act(Action::take);
            if (command == Command::use) controls_.act(Action::use);
            // A phone's Back key is its Escape.
            if (command == Command::pause || code == SDL_SCANCODE_AC_BACK) {
                if (captured_) escaped_ = true;
                update_capture();
                if (handlers_.pause) handlers_.pause();
            }
            if (code == SDL_SCANCODE_F11) set_fullscreen(!fullscreen());
            if (code == SDL_SCANCODE_F12) save_screenshot(shots_);
            break;
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            if (e.button.which == SDL_TOUCH_MOUSEID) break;
            const bool down = e.type == SDL_MOUSEBUTTONDOWN;
            if (captured_) {
                if (down && e.button.button == SDL_BUTTON_LEFT) controls_.act(Action::use);
                break;
            }
            if (e.button.button == SDL_BUTTON_LEFT) {
                if (down) {
                    controls_.press(kMousePointer, Vec2(float(e.button.x), float(e.button.y)));
                    escaped_ = false;  // the click also takes the pointer back, if in play
                } else {
                    controls_.release(kMousePointer);
                }
            } else if (e.button.button == SDL_BUTTON_RIGHT) {
                right_held_ = down;
                // The cursor stays put and hidden while the view turns.
                SDL_SetRelativeMouseMode(down ? SDL_TRUE : SDL_FALSE);
            }
            break;
        }
        case SDL_MOUSEMOTION:
            if (e.motion.which == SDL_TOUCH_MOUSEID) break;
            if (captured_ || right_held_) controls_.turn(Vec2(float(e.motion.xrel), float(e.motion.yrel)));
            if (!captured_ && (e.motion.state & SDL_BUTTON_LMASK))
                controls_.drag(kMousePointer, Vec2(float(e.motion.x), float(e.motion.y)));
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            if (e.tfinger.touchId == SDL_MOUSE_TOUCHID) break;
            const Size p = points();
            // Finger positions come as fractions of the window.
            const Vec2 at(e.tfinger.x * float(p.width), e.tfinger.y * float(p.height));
            if (e.type == SDL_FINGERDOWN)
                controls_.press(std::int64_t(e.tfinger.fingerId), at);
            else if (e.type == SDL_FINGERMOTION)
                controls_.drag(std::int64_t(e.tfinger.fingerId), at);
            else
                controls_.release(std::int64_t(e.tfinger.fingerId));
            break;
        }
        case SDL_CONTROLLERDEVICEADDED:
            // `which` is a device index here, an instance id in every later event.
            if (SDL_GameController* pad = SDL_GameControllerOpen(e.cdevice.which))
                log("window: gamepad \"{}\"", SDL_GameControllerName(pad) ? SDL_GameControllerName(pad) : "?");
            break;
        case SDL_CONTROLLERDEVICEREMOVED:
            if (SDL_GameController* pad = SDL_GameControllerFromInstanceID(e.cdevice.which)) SDL_GameControllerClose(pad);
            for (int axis = 0; axis < int(std::size(axes_)); ++axis) pad_axis(axis, 0);
            break;
        case SDL_CONTROLLERAXISMOTION:
            pad_axis(e.caxis.axis, std::max(float(e.caxis.value) / 32767.0f, -1.0f));
            break;
        case SDL_CONTROLLERBUTTONDOWN: {
            if (rebinding() && rebinding()->pad) {
                const char* name = SDL_GameControllerGetStringForButton(SDL_GameControllerButton(e.cbutton.button));
                rebind(name ? name : "");
                break;
            }
            // Menus: the d-pad and A, whatever the bindings.
            const bool menu = !in_play();
            if (auto arrow = pad_arrow_of(e.cbutton.button); arrow && menu) {
                controls_.navigate(*arrow);
                break;
            }
            if (menu && e.cbutton.button == SDL_CONTROLLER_BUTTON_A) {
                controls_.confirm();
                break;
            }
            const auto command = pad_command_of(e.cbutton.button);
            if (command == Command::take) controls_.act(Action::take);
            if (command == Command::use) controls_.act(Action::use);
            if (command == Command::pause && handlers_.pause) handlers_.pause();
            if (command == Command::close && menu && handlers_.pause) handlers_.pause();
            break;
        }
        default:
            break;
    }
}

}  // namespace vd::window
