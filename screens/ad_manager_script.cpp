/*
 * Turns the rewarded video's events into changes in the player's scene. A request only starts
 * loading; the loaded hook shows the video and the rewarded hook opens the player's reward panel.
 * Failure, reward and close each end in release(), which gives the reward buttons back.
 */
#include "screens/ad_manager_script.h"

#include "platform/ads/ads.h"
#include "platform/core/log.h"
#include "platform/scene/world.h"
#include "platform/ui/controls.h"
#include "platform/ui/graphics.h"
#include "player/new_behaviour_script.h"

namespace game {

void AdManagerScript::start() {
    // The hooks look the player up when they run: this object outlives the scene that made it.
    const vd::Ref<AdManagerScript> self(this);
    vd::ads::video().attach({
        .loaded = [self] { if (auto* s = self.get()) s->HandleRewardBasedVideoLoaded(); },
        .failed = [self](const std::string& m) { if (auto* s = self.get()) s->HandleRewardBasedVideoFailedToLoad(m); },
        .rewarded = [self](const vd::ads::Reward&) { if (auto* s = self.get()) s->HandleRewardBasedVideoRewarded(); },
        .closed = [self] { if (auto* s = self.get()) s->HandleRewardBasedVideoClosed(); },
    });
    object().keep_across_loads();
}

void AdManagerScript::RequestRewardBasedVideo() {
    vd::ads::video().load(vd::ads::Request{}, vd::ads::settings().video_unit);
}

// Can run twice for one video, after the reward and again after the close; the second run just
// sets the same values. The buttons are reached through the player, so without one there is
// nothing to restore.
void AdManagerScript::release() {
    NewBehaviourScript* player = NewBehaviourScript::current();
    if (!player) return;
    if (auto* b = player->rewardbutton1.get<vd::ui::Button>()) b->interactable = true;
    if (auto* b = player->rewardbutton2.get<vd::ui::Button>()) b->interactable = true;
    if (auto* block = vd::world().find("Canvas/Block").get<vd::ui::Image>()) block->hit_test = false;
}

void AdManagerScript::HandleRewardBasedVideoLoaded() {
    vd::log_line("HandleRewardBasedVideoLoaded event received");
    vd::ads::video().show();
}

void AdManagerScript::HandleRewardBasedVideoFailedToLoad(const std::string& message) {
    vd::log_line("HandleRewardBasedVideoFailedToLoad event received with message: " + message);
    if (NewBehaviourScript* player = NewBehaviourScript::current()) player->Message("Failed. Check your Internet connection.");
    release();
}

void AdManagerScript::HandleRewardBasedVideoRewarded() {
    vd::log_line("Reward!");
    // The panel opens on the reward event alone. A video closed without a reward only gets the
    // buttons back through HandleRewardBasedVideoClosed().
    if (NewBehaviourScript* player = NewBehaviourScript::current()) player->rewardpanel.set_active(true);
    release();
}

void AdManagerScript::HandleRewardBasedVideoClosed() {
    vd::log_line("HandleRewardBasedVideoClosed event received");
    release();
}

}  // namespace game
