#pragma once
// Frame pacing: the game steps 1/60 s a frame, so frames start 1/60 s apart on the wall clock.
//
//   wait(now)   after a frame: how long to sleep before the next one, given the time now (seconds
//               on any clock). Nothing when the frame (or a vsync'ed swap) used its share.
//   pace()      wait() on the steady clock, and the sleep
//
// A late frame is made up by starting the next ones at once, up to kMaxLag; beyond that (a
// debugger stop, a dragged window) the schedule starts afresh rather than racing to catch up. A
// clock that runs backwards restarts the schedule too, and never asks for more than one period.
namespace vd::window {

class Pacer {
public:
    static constexpr double kMaxLag = 0.1;  // seconds: six frames

    explicit Pacer(double period = 1.0 / 60.0) : period_(period) {}
    double wait(double now);
    void pace();

private:
    double period_;
    double next_ = 0;  // when the next frame should start
    bool started_ = false;
};

}  // namespace vd::window
