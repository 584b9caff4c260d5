#pragma once
// Work that other threads (the advertising network, the toast thread) hand to the main thread.
// post() is thread-safe; the frame drains the queue once, between input and the frame steps.
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace vd {

class TaskQueue {
public:
    void post(std::function<void()> task) {
        std::lock_guard lock(mutex_);
        tasks_.push_back(std::move(task));
    }

    // Runs what was posted before the call; tasks posted while draining wait for the next frame.
    std::size_t drain() {
        std::vector<std::function<void()>> batch;
        {
            std::lock_guard lock(mutex_);
            batch.swap(tasks_);
        }
        for (auto& task : batch) task();
        return batch.size();
    }

    void clear() {
        std::lock_guard lock(mutex_);
        tasks_.clear();
    }

    std::size_t size() const {
        std::lock_guard lock(mutex_);
        return tasks_.size();
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::function<void()>> tasks_;
};

// The queue the frame loop drains, and the thread that drains it.
TaskQueue& main_tasks();
bool on_main_thread();
void set_main_thread();  // the calling thread becomes the main thread

}  // namespace vd
