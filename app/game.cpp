#include "app/game.h"

#include "maze/mazegen.h"
#include "platform/app/process.h"
#include "platform/platform.h"
#include "platform/scene/registry.h"

namespace game {

void install() {
    vd::install_platform();
    vd::set_game_registration([] { vd::register_component<MazeGen>(); });
}

}  // namespace game
