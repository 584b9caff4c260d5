#pragma once
// SatelliteScript: the goal. Two slots, the battery and then the key; once both are in it calls
// for rescue, once, and starts the player's win.
#include "platform/audio/audio.h"
#include "platform/scene/component.h"

namespace game {

class SatelliteScript : public vd::Behaviour<SatelliteScript> {
public:
    static constexpr const char* kType = "SatelliteScript";

    struct Shared {
        bool battery = false;
        bool key = false;
        bool win = false;
        vd::Object sat, player, batterysat;
        vd::Ref<vd::audio::AudioSource> audio;
    };
    static Shared shared;
    static void reset_class() { shared = Shared{}; }

    bool frame_steps() const override { return true; }
    void start() override;
    void update() override;

    void place_battery();
    bool place_key();

};

inline SatelliteScript::Shared SatelliteScript::shared{};

}  // namespace game
