/*
 * Keeps the progress towards the goal in static flags and fires the win sequence from update once
 * battery and key are both set. The place methods record progress, while the light, sounds,
 * message and the player's Win wait for the next update. Run start first: it fills in the object
 * handles that the other methods use.
 */
#include "objectives/satellite_script.h"

#include "objectives/aircraft_controller.h"
#include "platform/render/components.h"
#include "platform/scene/world.h"
#include "player/new_behaviour_script.h"

namespace game {

void SatelliteScript::start() {
    Shared& s = shared;
    // A run begins with both slots empty and no rescue called, and the aircraft's flags go with
    // them: otherwise a second run in the same process could never be won.
    s.battery = s.key = s.win = false;
    AircraftController::NewRun();
    s.sat = vd::world().find("Container/Satellite");
    s.player = vd::world().find("RigidBodyFPSController");
    s.batterysat = vd::world().find("Container/Satellite/Battery-sat");
    s.audio = s.sat.get<vd::audio::AudioSource>();
    s.batterysat.set_active(false);
}

void SatelliteScript::place_battery() {
    Shared& s = shared;
    if (s.battery) return;
    s.batterysat.set_active(true);
    s.battery = true;
}

// Returns whether the key was accepted. A refusal leaves the flags as they were, so the key can be
// tried again once the battery is in.
bool SatelliteScript::place_key() {
    Shared& s = shared;
    if (s.battery) {
        s.key = true;
        return true;
    }
    if (auto* p = s.player.get<NewBehaviourScript>()) p->Message("Before, put the battery");
    return false;
}

void SatelliteScript::update() {
    Shared& s = shared;
    if (!s.battery || !s.key || s.win) return;
    if (auto* light = vd::world().find("Container/Satellite/Keypad/Screen/LCD Light").get<vd::render::Light>())
        light->set_enabled(true);
    if (auto* audio = s.audio.get()) {
        audio->set_clip(vd::audio::clip("satcom"));
        audio->loop = false;
        audio->play();
    }
    if (auto* source = s.player.get<vd::audio::AudioSource>()) {
        source->set_clip(vd::audio::clip("satcom2"));
        source->play();
    }
    if (auto* p = s.player.get<NewBehaviourScript>()) {
        p->Message("We locate you and come to pick you up!");
        p->Win();
    }
    // Without this the sounds and Win would start over on every step.
    s.win = true;
}

}  // namespace game
