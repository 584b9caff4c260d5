/*
 * Turns one snapshot of the bake's progress and the agents' stats into plain text, the bake's line
 * first and then a line per entry of agents.stats(), each ended by a newline. Nothing is kept
 * between calls.
 */
#include "platform/nav/stats.h"

#include <fmt/format.h>

#include <cmath>

#include "platform/nav/agents.h"
#include "platform/nav/navmesh.h"

namespace vd::nav {
namespace {

const char* name(BakeState state) {
    switch (state) {
        case BakeState::Idle:
            return "idle";
        case BakeState::Baking:
            return "baking";
        case BakeState::Ready:
            return "ready";
    }
    // Reached only by a value outside the enumerators; with no default above, a compiler can warn
    // about a state added without a name.
    return "?";
}

std::string point(glm::vec3 p) {
    return fmt::format("({:.1f}, {:.1f}, {:.1f})", p.x, p.y, p.z);
}

}  // namespace

std::string report(const NavMesh& mesh, const Agents& agents) {
    const BakeProgress p = mesh.progress();
    std::string out = fmt::format("bake: {} {}/{} tiles ({} failed), {} polygons, {:.1f} MiB, {:.3f} s\n",
                                  name(p.state), p.tiles_done, p.tiles_total, p.tiles_failed, p.polygons,
                                  double(p.bytes) / (1024.0 * 1024.0), p.seconds);
    for (const AgentStats& a : agents.stats()) {
        // Infinity stands for a distance not known; formatted as a number it would print "inf".
        const std::string remaining = std::isinf(a.remaining_distance)
                                          ? std::string("unknown")
                                          : fmt::format("{:.1f}", a.remaining_distance);
        // The destination is optional and is dereferenced only when set.
        out += fmt::format("agent {}: at {} to {} speed {:.1f}{}{} remaining {} corners {}\n",
                           std::uint32_t(a.id), point(a.position),
                           a.destination ? point(*a.destination) : std::string("none"), a.speed,
                           a.enabled ? "" : " disabled", a.pending ? " pending" : "", remaining, a.corners);
    }
    return out;
}

}  // namespace vd::nav
