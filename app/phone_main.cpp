// The phone's entry. SDL's Java activity loads libmain.so and calls SDL_main on a thread of its
// own (SDL_main.h renames main to SDL_main there). There is no command line: the start menu,
// fullscreen, the real clock and the sound device, and the log in Android's log. The desktop
// builds it too (vardenhal_phone), so that the phone's start-up is compiled and run here.
#include <SDL.h>
#include <SDL_main.h>

#include "app/window_play.h"
#include "platform/core/log.h"

int main(int, char**) {
#ifdef __ANDROID__
    vd::add_log_sink(vd::android_sink());
#else
    vd::add_log_sink(vd::stdout_sink());
#endif
    vd::window::Options options;
    options.fullscreen = true;
    return game::play_in_window(options);
}
