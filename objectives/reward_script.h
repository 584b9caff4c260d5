#pragma once
// RewardScript: a slow endless pulse in size (the reward button): a period of 121 frame steps,
// between scale 1 and 1.1875 in x and y.
#include <cstdint>

#include "platform/scene/component.h"

namespace game {

class RewardScript : public vd::Behaviour<RewardScript> {
public:
    static constexpr const char* kType = "RewardScript";
    std::int32_t count = 0;  // 0 to 60
    bool down = false;       // shrinking

    void fields(vd::Fields& f) override { f.field("down", down); }
    bool frame_steps() const override { return true; }
    void update() override {
        if (count >= 60) {
            down = true;
            --count;
        } else if (down) {
            if (count >= 1)
                --count;
            else
                down = false;
        } else {
            ++count;
        }
        const float s = 1 + float(count) / 320.0f;
        object().set_local_scale({s, s, 1});
    }
};

}  // namespace game
