#include "platform/app/frame.h"

#include <vector>

#include "platform/core/clock.h"
#include "platform/core/log.h"
#include "platform/core/task_queue.h"
#include "platform/scene/world.h"

namespace vd {
namespace {
FrameHooks& hooks() {
    static FrameHooks h;
    return h;
}
}  // namespace

void set_frame_hooks(FrameHooks h) { hooks() = std::move(h); }

namespace {
std::function<void()>& prologue() {
    static std::function<void()> p;
    return p;
}
}  // namespace

void set_frame_prologue(std::function<void()> p) { prologue() = std::move(p); }

namespace {
std::vector<std::function<void()>>& handovers() {
    static std::vector<std::function<void()>> h;
    return h;
}
}  // namespace

void add_frame_handover(std::function<void()> handover) { handovers().push_back(std::move(handover)); }

namespace {
bool& quitting() {
    static bool q = false;
    return q;
}
}  // namespace

void quit_application() { quitting() = true; }
bool quit_requested() { return quitting(); }
void clear_quit() { quitting() = false; }

void run_frame() {
    World& w = world();
    set_log_frame(w.frame());
    if (prologue()) prologue()();
    if (hooks().input) hooks().input();
    for (const auto& handover : handovers()) handover();
    main_tasks().drain();
    w.run_starts();
    w.run_frame_steps();
    w.run_systems(kFrameSeconds);
    w.flush_destroys();
    // A scene loaded now has not started: drawn, it would show every panel its starts hide and
    // none of what they build. The window keeps the last frame until the next one.
    const bool loading = !w.pending_load().empty();
    w.apply_scene_load();
    if (hooks().render && !loading) hooks().render();
    clock().frame();
    w.end_frame();
}

}  // namespace vd
