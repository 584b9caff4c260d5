#pragma once
// AircraftController: the rescue. The aircraft comes in along +z at the player's x, stops over
// the player, lifts them aboard and flies on past z 1600, where the start menu loads. All its
// accelerations are per frame step.
#include "platform/scene/component.h"

namespace game {

class AircraftController : public vd::Behaviour<AircraftController> {
public:
    static constexpr const char* kType = "AircraftController";

    struct Shared {
        vd::Object player;
        bool stop = false;      // stopped to lift the player
        bool stop2 = false;     // the player is aboard
        bool maxspeed = false;  // cruising
    };
    static Shared shared;
    static void reset_class() { shared = Shared{}; }
    // Clears the flags for a new run (the satellite's start does, with its own).
    static void NewRun() {
        shared.stop = shared.stop2 = shared.maxspeed = false;
    }

    bool frame_steps() const override { return true; }
    void start() override;
    void update() override;


private:
    void pick_up();
    void depart();
};

inline AircraftController::Shared AircraftController::shared{};

}  // namespace game
