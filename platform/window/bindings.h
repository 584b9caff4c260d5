#pragma once
// Which keys and gamepad buttons the game's commands are on, and rebinding them. Keys go by
// SDL's scancode names ("W", "Left Shift": the same physical key whatever the layout), pad
// buttons by SDL's game-controller names ("a", "start"); the window turns them into SDL codes
// (window.cpp), so this part needs no SDL.
//
//   bindings()              the process's (kept across processes: the settings file's, as the
//                           player's settings object lays them down)
//   begin_rebind(c, pad)    the next key (or pad button) pressed in the window goes to command c
//                           instead of the game; rebinding() says which is waiting
//   rebind(name)            what the window does with that press: Escape (or the pad's "back")
//                           gives up; a key or button another command has, or one of kFixedKeys,
//                           is refused; otherwise it is c's from now on. last_rebind() tells how
//                           the last one went
//   defaults()              the game's first bindings: W S A D, Left Shift, E, F, Escape; a, x,
//                           start, b
// Fixed, never rebound: the arrows (walk, and the focus in menus), Right Shift (run), Enter and
// the d-pad and A in menus, F11 and F12.
#include <array>
#include <optional>
#include <string>

namespace vd::window {

enum class Command { forward, back, left, right, run, take, use, pause, close };
constexpr int kCommands = 9;
inline constexpr const char* kCommandNames[kCommands] = {"forward", "back", "left", "right", "run",
                                                         "take",    "use",  "pause", "close"};
inline constexpr const char* kFixedKeys[] = {"Up", "Down", "Left", "Right", "Right Shift", "Return", "Keypad Enter",
                                             "F11", "F12"};

struct Bindings {
    // By command; "" where a command has none on that device (the pad walks with its stick, the
    // keyboard closes panels with the pause key).
    std::array<std::string, kCommands> keys;
    std::array<std::string, kCommands> pad;
    bool operator==(const Bindings&) const = default;
};

Bindings defaults();
Bindings& bindings();

enum class Rebound { none, done, taken, cancelled };
struct RebindResult {
    Rebound outcome = Rebound::none;
    Command command = Command::forward;
    bool pad = false;
    std::string name;
    std::optional<Command> holder;  // for taken: who has it (none: a fixed key)
};

void begin_rebind(Command command, bool pad);
struct Waiting {
    Command command;
    bool pad;
};
std::optional<Waiting> rebinding();
RebindResult rebind(const std::string& name);
const RebindResult& last_rebind();
void cancel_rebind();

}  // namespace vd::window
