#pragma once
// GetReward: the accept button of the reward panel. It grants the help chosen in the dropdown:
// a teleport next to the satellite, or an item dropped in front of the player.
#include "platform/scene/component.h"

namespace game {

class GetReward : public vd::Behaviour<GetReward> {
public:
    static constexpr const char* kType = "GetReward";

    vd::Object dropdown, player, message, container, axe, battery, satkey, weapon, compass, camera_ir;

    void start() override;
    void Accept();

private:
    void close(const char* success);
};

}  // namespace game
