#pragma once
// The ads and the toasts on screen, as a person sees them on a phone: one canvas, "AdOverlay",
// above the game's (layer kLayer), brought in step with the ad network and the toasts once a
// frame, after the frame steps.
//
//   a shown banner with an ad   "Banner": a light strip at the top or bottom centre, its size
//                               scaled by kBannerScale, labelled "Ad - <unit>"; it takes the
//                               taps that land on it and does nothing with them
//   an interstitial on screen   "Interstitial": the whole screen, dark, "Advertisement", and a
//                               close button "Close" (top right) that closes it
//   the rewarded video playing  "Video": the whole screen, "Reward in N s" ("Countdown") counting
//                               down the rest of the play on the game's clock, and a "Close" button
//                               that ends it early, without its reward
//   a toast of the last 2 s     "Toast": a dark box with rounded-off corners near the bottom
//                               centre holding the text ("Label"); taps go through it. Newer
//                               toasts sit lower.
// Drawn back to front in that order: toasts over everything.
//
// The canvas is made the first time there is something to show and is kept across scene loads;
// a new process starts without it. With nothing to show the canvas is inactive: nothing of it is
// drawn or takes a tap.
//
// Shown only while something draws the interface (a renderer is current: the window, the
// offscreen display), unless `show` says Always. Headless no one sees the screen, and a
// full-screen ad there would swallow the taps of scripts, bots and tests.
//
// The font draws printable ASCII only: the labels use '-' and 'X', not a middle dot and a
// multiplication sign.
#include <chrono>
#include <cstdint>
#include <vector>

#include "platform/scene/object.h"
#include "platform/scene/world.h"

namespace vd::overlay {

enum class Show { WhenDrawn, Always };

constexpr const char* kCanvas = "AdOverlay";
constexpr std::int32_t kLayer = 100;
constexpr float kBannerScale = 2;    // canvas units per density-independent pixel
constexpr double kToastSeconds = 2;  // a short toast's time on screen

using Clock = std::chrono::steady_clock;

class Overlay : public System {
public:
    Show show = Show::WhenDrawn;  // a new process starts with WhenDrawn

    void step(float dt) override;
    // What step does, as if it were `now` (toasts are timed by it; tests pass their own).
    void sync(Clock::time_point now);
    // Empty until there was first something to show.
    Object canvas() const { return canvas_; }

private:
    void build();
    Object banner(std::size_t index);
    Object toast(std::size_t index);

    Object canvas_;
    Object interstitial_;
    Object video_;
    Object countdown_;
    std::vector<Object> banners_;
    std::vector<Object> toasts_;
};

// The current world's overlay; null when it has none.
Overlay* system();
// Adds an Overlay to the current world.
void install_system();

}  // namespace vd::overlay
