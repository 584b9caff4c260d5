#include "app/game.h"

#include "enemy/ghost_controller.h"
#include "enemy/ghost_sounds.h"
#include "maze/dressing.h"
#include "maze/mazegen.h"
#include "objectives/aircraft_controller.h"
#include "objectives/break_script.h"
#include "objectives/fondu_script.h"
#include "objectives/reward_script.h"
#include "objectives/satellite_script.h"
#include "objectives/shoot.h"
#include "platform/ads/ads.h"
#include "platform/app/process.h"
#include "platform/audio/system.h"
#include "platform/platform.h"
#include "platform/scene/registry.h"
#include "platform/scene/resources.h"
#include "player/footsteps.h"
#include "player/new_behaviour_script.h"
#include "screens/ad_manager_script.h"
#include "screens/game_over.h"
#include "screens/get_reward.h"
#include "screens/options_menu.h"
#include "screens/start_menu.h"

namespace game {

void install_state_console();

namespace {

template <class T>
void component_with_class_state() {
    vd::register_component<T>();
    vd::register_class_reset(T::kType, [] { T::reset_class(); });
}

}  // namespace

void install() {
    vd::install_platform();
    install_state_console();
    vd::set_game_registration([] {
        vd::register_component<MazeGen>();
        vd::register_component<BreakScript>();
        vd::register_component<FonduScript>();
        vd::register_component<RewardScript>();
        vd::register_component<AdManagerScript>();
        vd::register_component<GetReward>();
        vd::register_component<GhostWhisper>();
        vd::register_component<Heartbeat>();
        vd::register_component<Footsteps>();
        vd::register_component<OptionsMenu>();
        component_with_class_state<NewBehaviourScript>();
        component_with_class_state<GhostController>();
        component_with_class_state<SatelliteScript>();
        component_with_class_state<AircraftController>();
        component_with_class_state<Shoot>();
        component_with_class_state<StartMenu>();
        component_with_class_state<GameOver>();
        // Last: the types registered before keep their places, and with them the order of
        // their frame steps, on which a seeded run's replay depends.
        vd::register_component<MazeDressing>();
        // What a run cannot be won without: a boxed battery or key comes out of its box as a
        // clone of its template, and the rescue is a clone of the aircraft. Without the others
        // the game plays on with less (items lie loose, shots fly without bullets, no ads).
        vd::resources().set_scene_needs("SampleScene", {"Battery", "Sat key", "Aircraft"});
    });
}

void start_automated(std::uint64_t seed) {
    vd::audio::configure({vd::audio::Output::Silent, ""});
    install();
    vd::ProcessOptions options;
    options.seed = seed;
    vd::start_process(options);
    vd::ads::Settings ads = vd::ads::settings();
    ads.delay = 0;
    vd::ads::configure(ads);
}

}  // namespace game
