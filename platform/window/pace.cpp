#include "platform/window/pace.h"

#include <chrono>
#include <thread>

namespace vd::window {

double Pacer::wait(double now) {
    if (!started_ || now < next_ - period_ || now > next_ + kMaxLag) {
        // First frame, a clock gone backwards or a long stall: schedule from now.
        started_ = true;
        next_ = now + period_;
        return 0;
    }
    const double wait = next_ - now;
    next_ += period_;
    return wait > 0 ? wait : 0;
}

void Pacer::pace() {
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    const double seconds = wait(std::chrono::duration<double>(now).count());
    if (seconds > 0) std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

}  // namespace vd::window
