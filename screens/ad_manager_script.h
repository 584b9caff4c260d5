#pragma once
// AdManagerScript: the rewarded video's side of the game. Made once per process (the clone
// "AdManager(Clone)" survives every scene load), it attaches the video's four hooks once; they
// run on the main thread between frame steps.
#include <string>

#include "platform/scene/component.h"

namespace game {

class AdManagerScript : public vd::Behaviour<AdManagerScript> {
public:
    static constexpr const char* kType = "AdManagerScript";

    void start() override;
    void RequestRewardBasedVideo();

    void HandleRewardBasedVideoLoaded();
    void HandleRewardBasedVideoFailedToLoad(const std::string& message);
    void HandleRewardBasedVideoRewarded();
    void HandleRewardBasedVideoClosed();

private:
    void release();
};

}  // namespace game
