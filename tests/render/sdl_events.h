#pragma once
// Synthesised SDL input for the offscreen window's event queue: what a player's keyboard and
// gamepad would send.
#include <SDL.h>
#include <gtest/gtest.h>

namespace vd::test {

inline void push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); }

inline void key(SDL_Scancode code) {
    for (auto type : {SDL_KEYDOWN, SDL_KEYUP}) {
        SDL_Event e{};
        e.type = type;
        e.key.keysym.scancode = code;
        push(e);
    }
}

inline void pad_button(SDL_GameControllerButton button) {
    for (auto type : {SDL_CONTROLLERBUTTONDOWN, SDL_CONTROLLERBUTTONUP}) {
        SDL_Event e{};
        e.type = type;
        e.cbutton.button = Uint8(button);
        push(e);
    }
}

inline void pad_axis(SDL_GameControllerAxis axis, Sint16 value) {
    SDL_Event e{};
    e.type = SDL_CONTROLLERAXISMOTION;
    e.caxis.axis = Uint8(axis);
    e.caxis.value = value;
    push(e);
}

}  // namespace vd::test
