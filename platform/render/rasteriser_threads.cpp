/*
 * Finds the rasteriser's worker threads by their names under /proc/self/task and pins each to one
 * core.
 */
#include "platform/render/rasteriser_threads.h"

#ifdef __linux__
#include <dirent.h>
#include <sched.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>
#endif

namespace vd::render {

#ifdef __linux__
int spread_rasteriser_threads() {
    cpu_set_t allowed;
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return 0;
    std::vector<int> cores;
    for (int c = 0; c < CPU_SETSIZE; ++c)
        if (CPU_ISSET(c, &allowed)) cores.push_back(c);
    if (cores.size() < 2) return 0;
    DIR* tasks = opendir("/proc/self/task");
    if (!tasks) return 0;
    constexpr std::string_view kPrefix = "llvmpipe-";
    int placed = 0;
    while (const dirent* task = readdir(tasks)) {
        const int tid = std::atoi(task->d_name);
        // The entries "." and ".." convert to 0 and are dropped here.
        if (tid <= 0) continue;
        std::ifstream comm(std::string("/proc/self/task/") + task->d_name + "/comm");
        std::string name;
        if (!std::getline(comm, name) || !name.starts_with(kPrefix)) continue;
        // The number in the name picks the core by position in the allowed list, not by core id:
        // with cores 2 and 5 allowed, thread 3 takes index 3 % 2 = 1, which is core 5.
        const int n = std::atoi(name.c_str() + kPrefix.size());
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(cores[std::size_t(n) % cores.size()], &one);
        if (sched_setaffinity(tid, sizeof one, &one) == 0) ++placed;
    }
    closedir(tasks);
    return placed;
}
#else
int spread_rasteriser_threads() { return 0; }
#endif

}  // namespace vd::render
