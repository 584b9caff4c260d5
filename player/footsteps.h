#pragma once
// Footsteps: the player's steps, one sound at each stride, on a child of the player with an
// AudioSource. Walking and running sound apart (their own clips, strides and loudness), told by
// how fast the player really moves (a walk into a wall makes no steps). Standing, paused or
// caught (the first-person controller off), carried (a teleport, the rescue aircraft's lift and
// flight): no steps.
// Each step keeps the caption "[footsteps]" up ("[footsteps, running]" at a run).
#include <cstdint>

#include "platform/math/vec.h"
#include "platform/scene/component.h"

namespace game {

class Footsteps : public vd::Behaviour<Footsteps> {
public:
    static constexpr const char* kType = "Footsteps";

    float walk_stride = 2.0f;  // world units between steps: about 2 a second at the walking speed of 4
    float run_stride = 2.5f;   // about 2.8 a second at the running speed of 7
    float walk_volume = 0.4f;  // about half the ambient fire's loudness
    float run_volume = 0.6f;

    void fields(vd::Fields& f) override;
    bool frame_steps() const override { return true; }
    void start() override;
    void update() override;

    std::int64_t steps() const { return steps_; }  // made since the scene started
    bool running() const { return running_; }      // the gait of the last step

private:
    void stand();

    vd::Vec3 last_{0};
    bool placed_ = false;   // last_ holds the position of the frame before
    float travelled_ = 0;   // world units since the last step
    bool running_ = false;
    bool left_ = false;     // which foot comes down next
    std::int64_t steps_ = 0;
};

}  // namespace game
