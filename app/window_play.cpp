/*
 * Ties a real window to the game: window events become calls on the current player's pause menu,
 * and one function holds the process from start to stop. Both handlers note the event in the
 * journal before acting on it, and both open the menu only where the pause button is active. They
 * are handed to the window loop, which begins once the first scene is loaded and its starts have
 * run.
 */
#include "app/window_play.h"

#include "app/game.h"
#include "platform/app/frame.h"
#include "platform/app/journal.h"
#include "platform/app/process.h"
#include "platform/audio/system.h"
#include "platform/core/log.h"
#include "platform/scene/resources.h"
#include "platform/scene/world.h"
#include "platform/window/controls.h"
#include "player/new_behaviour_script.h"
#include "screens/options_menu.h"

namespace game {
namespace {

bool pausable() { return vd::world().find(vd::window::kPauseButton).active_in_scene(); }

}  // namespace

void on_pause() {
    vd::journal::note({{"window", "pause"}});
    // The options panel (over the start menu or the pause menu) closes first.
    if (OptionsMenu::CloseShown()) return;
    if (auto* player = NewBehaviourScript::current(); player && pausable()) player->HideAndShowMenu();
}

void on_focus(bool focused) {
    vd::journal::note({{"window", focused ? "focus" : "blur"}});
    vd::audio::set_muted(!focused);
    auto* player = NewBehaviourScript::current();
    // An open menu (`pmenu`) is left alone, as is a disabled player.
    if (!focused && player && player->enabled() && !player->pmenu && pausable()) player->HideAndShowMenu();
}

int play_in_window(const vd::window::Options& options) {
    install();
    vd::ProcessOptions process;
    process.real_clock = true;
    vd::start_process(process);
    if (!vd::world().load_now("main")) {
        vd::log("vardenhal: cannot open the start menu: {}", vd::resources().last_error());
        // The process is already running here, so this exit must stop it too.
        vd::stop_process();
        return 1;
    }
    vd::world().run_starts();
    const bool shown = vd::window::run_windowed(options, on_pause, on_focus);
    vd::stop_process();
    return shown ? 0 : 1;
}

}  // namespace game
