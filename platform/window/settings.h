#pragma once
// The player's view settings, from the command line (--invert-look, --fov DEG). A scene's cameras
// and controller come with their own values at every load, so these are laid over them each
// frame: before the frame steps (the controller reads its switch as it turns) and before the
// draw (a scene loaded this frame is drawn once before the next frame's steps).
//
//   apply(settings)   every live camera's field of view, when fov is set (clamped to
//                     [kMinFov, kMaxFov]), and, when invert_look is on, the invert switch of
//                     the first-person controller that pitches each camera; off leaves the
//                     scene's own switch alone
namespace vd::window {

constexpr float kMinFov = 30;   // degrees, vertical
constexpr float kMaxFov = 120;

struct ViewSettings {
    bool invert_look = false;
    float fov = 0;  // vertical, degrees; 0 keeps each camera's own
};

void apply(const ViewSettings& settings);

}  // namespace vd::window
