/*
 * Hands every caller the same queue and keeps the main thread's id, at first the thread
 * initialising statics.
 */
#include "platform/core/task_queue.h"

#include <atomic>

namespace vd {
namespace {
std::atomic<std::thread::id> main_id{std::this_thread::get_id()};
}

TaskQueue& main_tasks() {
    static TaskQueue queue;
    return queue;
}

bool on_main_thread() { return std::this_thread::get_id() == main_id.load(); }
void set_main_thread() { main_id = std::this_thread::get_id(); }

}  // namespace vd
