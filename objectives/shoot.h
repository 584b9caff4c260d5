#pragma once
// Shoot: the weapon. A requested shot clones one bullet at the visor, flying at 30 units per
// second along the player's heading, and plays a six-frame recoil with the muzzle flame and
// light on.
#include <cstdint>

#include "platform/scene/component.h"

namespace game {

class Shoot : public vd::Behaviour<Shoot> {
public:
    static constexpr const char* kType = "Shoot";

    struct Shared {
        vd::Object flam, player, visor;
    };
    static Shared shared;
    static void reset_class() { shared = Shared{}; }

    bool shoot = false;      // a shot is requested or under way
    std::int32_t count = 0;  // frames of the current shot done

    void fields(vd::Fields& f) override { f.field("shoot", shoot); }
    bool frame_steps() const override { return true; }
    void start() override;
    void update() override;

};

inline Shoot::Shared Shoot::shared{};

}  // namespace game
