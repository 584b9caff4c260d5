#pragma once
// GhostController: the enemy "Ghost_01". It chases the player on the navigation mesh, faster the
// closer it gets; its light fades out now and then and it reappears near the player; the camera
// hears it whisper when it is near; within 2 units it catches the player, plays 100 death
// frames and leaves for "gameover". A bullet drives it off for a minute (the player carries the
// absence out).
#include <cstdint>

#include "platform/audio/audio.h"
#include "platform/nav/components.h"
#include "platform/scene/component.h"

namespace game {

class GhostController : public vd::Behaviour<GhostController> {
public:
    static constexpr const char* kType = "GhostController";

    struct Shared {
        vd::Object player, pcamera, ghost;
        vd::Ref<vd::nav::NavAgent> nma;
        vd::Ref<vd::audio::AudioSource> audio;
        std::int64_t curtime = 0;
        bool curtime_set = false;  // the class defaults stamp it when the class is first used
        bool dead = false;
        std::int32_t dcount = 0;
    };
    static Shared shared;
    static void reset_class() { shared = Shared{}; }

    std::int32_t alpha = 250;
    bool istp = false;

    bool frame_steps() const override { return true; }
    void start() override;
    void update() override;
    void on_contact_begin(vd::Object other) override;

    static std::int64_t Timestamp();
    void Teleport();


private:
    void catch_player(double angle);
    void death_frame();
};

inline GhostController::Shared GhostController::shared{};

}  // namespace game
