#pragma once
// One frame of the game.
//
// Inputs:  the input backend's events (touches, clicks, keys), the answers due from services
//          that keep time (the ad network), tasks posted to the main thread, the clock.
// State:   the world (objects, components, systems), the frame counter.
// Outputs: component steps, one physics step of 1/60 s with its contact notifications,
//          navigation agents moved, destroys and scene loads applied, a rendered picture.
//
// The order is fixed:
//   1. input and UI events          5. systems: physics (and contacts), then navigation
//   2. answers handed over, then    6. end-of-frame destroys
//      the main-thread task queue
//   3. pending starts               7. a requested scene load
//   4. frame steps                  8. rendering, then the clock moves on by one frame
// The frame is a fixed 1/60 s step: sequences counted in frames assume 60 frames per second.
// A frame that loads a scene draws nothing: the new scene is first drawn after its starts.
#include <functional>

namespace vd {

constexpr float kFrameSeconds = 1.0f / 60.0f;

struct FrameHooks {
    std::function<void()> input;   // 1: events from the input backend and UI routing
    std::function<void()> render;  // 8
};

// Runs at the very start of each frame, before its input: an automated player (the autoplay
// bot) moves the controls there, so its taps are routed in the same frame like a finger's.
void set_frame_prologue(std::function<void()> prologue);

void set_frame_hooks(FrameHooks hooks);
// Phase 2 opens with each handover, in the order added: a service that answers after a delay
// (the ad network) hands the game there what its frame's time has reached. Added once per
// service, for the life of the executable.
void add_frame_handover(std::function<void()> handover);
void run_frame();

// Quitting the application: the frame loop (windowed, headless or scripted) stops after the
// frame in which it was asked for.
void quit_application();
bool quit_requested();
void clear_quit();

}  // namespace vd
