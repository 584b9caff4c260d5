#include "platform/app/process.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "platform/core/clock.h"
#include "platform/core/random.h"
#include "platform/core/task_queue.h"
#include "platform/scene/registry.h"
#include "platform/scene/resources.h"
#include "platform/scene/world.h"

namespace vd {
namespace {
std::function<void()>& game_registration() {
    static std::function<void()> f;
    return f;
}
std::function<void()>& platform_registration() {
    static std::function<void()> f;
    return f;
}
}  // namespace

void set_game_registration(std::function<void()> register_game) { game_registration() = std::move(register_game); }
void set_platform_registration(std::function<void()> register_platform) {
    platform_registration() = std::move(register_platform);
}

namespace {
std::function<void()>& shutdown_hook() {
    static std::function<void()> f;
    return f;
}
}  // namespace

void set_process_shutdown(std::function<void()> shutdown) { shutdown_hook() = std::move(shutdown); }

void stop_process() {
    reset_world();
    main_tasks().clear();
    if (shutdown_hook()) shutdown_hook()();
}

void start_process(const ProcessOptions& options) {
#ifdef __GLIBC__
    // The navigation bake's workers would each get a malloc arena of their own, and a long
    // session's resident memory would creep up by tens of MiB as they fill: two arenas keep it
    // flat, at no measurable cost to the bake.
    static const bool arenas = mallopt(M_ARENA_MAX, 2) == 1;
    // glibc raises its mmap threshold to each big block freed (up to 32 MiB), so once loading
    // has freed one, later big buffers (the bake's, the batches', the driver's) land in the heap
    // and the holes they leave stay resident: fixed at the default, they go back when freed.
    static const bool mmapped = mallopt(M_MMAP_THRESHOLD, 128 * 1024) == 1;
    (void)arenas;
    (void)mmapped;
#endif
    reset_world();
    main_tasks().clear();
    set_main_thread();
    if (options.real_clock)
        set_clock(std::make_unique<SystemClock>());
    else
        set_clock(std::make_unique<VirtualClock>(options.clock_start));
    if (options.seed)
        Random::seed(*options.seed);
    else
        Random::seed_randomly();
    reset_resources(options.content.empty() ? default_content_root() : options.content);
    if (platform_registration()) platform_registration()();
    if (game_registration()) game_registration()();
    reset_class_state();
}

}  // namespace vd
