#include "platform/nav/agents.h"

#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>
#include <DetourPathCorridor.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <glm/geometric.hpp>
#include <limits>
#include <map>

#include "platform/nav/navmesh.h"
#include "platform/nav/path_finder.h"
#include "platform/nav/route.h"

namespace vd::nav {
namespace {

constexpr float kInfinity = std::numeric_limits<float>::infinity();
constexpr float kArrived = 0.01f;            // world units from the stopping point
constexpr float kRetargetDistance = 5.0f;    // a destination moved further than this is searched afresh
constexpr float kRetargetTolerance = 0.05f;  // how close the slid corridor end must come to the new one
constexpr int kSteerCorners = 6;  // enough to see past the corners that round a wall end
constexpr float kTidySeconds = 0.5f;
constexpr float kSameTurn = 4.0f;      // world units: corners this close to the next round one wall end
constexpr float kHairpinCos = -0.5f;   // turns sharper than 120 degrees
constexpr float kHairpinSpeed = 1.5f;  // units per second at the turn
constexpr int kLocalNodes = 64;  // the corridor's moves along the surface need only a few

enum class Plan {
    None,       // no destination
    Wanted,     // waits for the mesh or its turn at the search
    Searching,  // the shared search is on it
    Following,  // has its route
    NoRoute,    // the search failed (destination or agent off the mesh)
};

glm::vec3 flat(glm::vec3 v) {
    return {v.x, 0.0f, v.z};
}
glm::vec3 at(const float* v) {
    return {v[0], v[1], v[2]};
}

struct Agent {
    AgentParams params;
    bool enabled = true;
    glm::vec3 position{0.0f};
    glm::vec3 velocity{0.0f};
    std::optional<glm::vec3> destination;
    glm::vec3 searched_for{0.0f};  // the destination the running search was started for

    bool placed = false;     // on the mesh, with a corridor start
    bool has_route = false;  // the corridor leads somewhere; kept while a new route is searched
    Plan plan = Plan::None;
    bool queued = false;
    PathStatus status = PathStatus::Failed;
    dtPathCorridor corridor;

    // Brought up to date only when asked for, then kept until the agent or its target moves.
    Route route;
    bool route_current = false;
    float since_tidied = 0.0f;  // seconds since the corridor's start was last searched again

    // One spare: the packaged library keeps its asserts, and setCorridor asserts count < capacity.
    explicit Agent(const AgentParams& p) : params(p) { corridor.init(PathFinder::kMaxPolygons + 1); }
};

}  // namespace

struct Agents::Impl {
    NavMesh& mesh;
    int budget;
    std::uint64_t generation = 0;
    bool local_ready = false;
    PathFinder planner;
    dtNavMeshQuery* local = dtAllocNavMeshQuery();
    dtQueryFilter filter;

    std::uint32_t next_id = 1;
    std::map<std::uint32_t, std::unique_ptr<Agent>> agents;
    std::deque<std::uint32_t> queue;
    std::uint32_t searching = 0;

    Impl(NavMesh& m, int b) : mesh(m), budget(std::max(1, b)), planner(m) {}
    ~Impl() { dtFreeNavMeshQuery(local); }

    Agent* find(AgentId id) const {
        const auto it = agents.find(std::uint32_t(id));
        return it == agents.end() ? nullptr : it->second.get();
    }

    // A new bake frees the old mesh: every corridor on it goes, and the agents wait for the new one.
    // True once there is a finished mesh to walk on.
    bool sync() {
        if (generation != mesh.generation()) {
            generation = mesh.generation();
            local_ready = false;
            queue.clear();
            searching = 0;
            for (auto& [id, a] : agents) {
                a->placed = a->has_route = a->queued = false;
                a->route.invalidate();
                a->route_current = false;
                a->velocity = glm::vec3(0.0f);
                a->plan = a->destination ? Plan::Wanted : Plan::None;
            }
        }
        if (!mesh.ready() || !mesh.detour()) return false;
        if (!local_ready) local_ready = dtStatusSucceed(local->init(mesh.detour(), kLocalNodes));
        return local_ready;
    }

    dtPolyRef locate(glm::vec3 point, glm::vec3& on_mesh) const {
        dtPolyRef ref = 0;
        local->findNearestPoly(&point.x, &mesh.settings().search_extents.x, &filter, &ref, &on_mesh.x);
        return ref;
    }

    void place(Agent& a) {
        glm::vec3 on_mesh;
        const dtPolyRef ref = locate(a.position, on_mesh);
        a.placed = ref != 0;
        a.has_route = false;
        a.route.invalidate();
        a.route_current = false;
        if (!a.placed) return;
        a.position = on_mesh;
        a.corridor.reset(ref, &on_mesh.x);
    }

    void want_route(std::uint32_t id, Agent& a) {
        a.plan = Plan::Wanted;
        if (!a.queued) {
            a.queued = true;
            queue.push_back(id);
        }
    }

    // Slides the corridor's end when the destination moved a little; searches again otherwise.
    void retarget(std::uint32_t id, Agent& a) {
        glm::vec3 target;
        if (a.has_route && glm::distance(*a.destination, at(a.corridor.getTarget())) <= kRetargetDistance &&
            locate(*a.destination, target) && a.corridor.moveTargetPosition(&target.x, local, &filter) &&
            glm::distance(flat(at(a.corridor.getTarget())), flat(target)) <= kRetargetTolerance) {
            a.plan = Plan::Following;
            a.route_current = false;
            return;
        }
        want_route(id, a);
    }

    // The point of polygon `ref` nearest `end`.
    void mesh_query_end(dtPolyRef ref, glm::vec3& end) const {
        local->closestPointOnPoly(ref, &end.x, &end.x, nullptr);
    }

    void adopt(std::uint32_t id, Agent& a, Path&& path) {
        if (path.status == PathStatus::Failed) {
            a.plan = Plan::NoRoute;
            a.status = PathStatus::Failed;
            a.has_route = false;
            return;
        }
        // The search started from where the agent stood; it may have walked on since.
        const auto here = std::find(path.polygons.begin(), path.polygons.end(), a.corridor.getFirstPoly());
        if (here == path.polygons.end()) {
            a.has_route = false;  // hold still so the next search starts where it stands
            a.velocity = glm::vec3(0.0f);
            want_route(id, a);
            return;
        }
        const int skip = int(here - path.polygons.begin());
        // A route longer than the corridor holds (only on mazes far larger than the game's) is
        // walked as far as it goes, and searched again from there on arrival.
        int count = int(path.polygons.size()) - skip;
        if (count > PathFinder::kMaxPolygons) {
            count = PathFinder::kMaxPolygons;
            path.status = PathStatus::Partial;
            mesh_query_end(path.polygons[std::size_t(skip + count - 1)], path.end);
        }
        a.corridor.setCorridor(&path.end.x, path.polygons.data() + skip, count);
        a.has_route = true;
        a.plan = Plan::Following;
        a.status = path.status;
        a.route.invalidate();
        a.route_current = false;
        if (a.destination && glm::distance(*a.destination, a.searched_for) > kRetargetTolerance)
            retarget(id, a);
    }

    void search() {
        int left = budget;
        while (left > 0) {
            if (!searching) {
                if (queue.empty()) return;
                const std::uint32_t id = queue.front();
                queue.pop_front();
                Agent* a = find(AgentId(id));
                if (!a) continue;
                a->queued = false;
                if (a->plan != Plan::Wanted || !a->placed || !a->destination) continue;
                a->searched_for = *a->destination;
                if (planner.begin(a->corridor.getFirstPoly(), a->position, *a->destination) ==
                    PathStatus::Failed) {
                    adopt(id, *a, Path{});
                    continue;
                }
                a->plan = Plan::Searching;
                searching = id;
            }
            int done = 0;
            const PathStatus status = planner.step(left, &done);
            left -= std::max(done, 1);
            if (status == PathStatus::InProgress) continue;
            const std::uint32_t id = searching;
            searching = 0;
            if (Agent* a = find(AgentId(id)); a && a->plan == Plan::Searching)
                adopt(id, *a, planner.result(WithCorners::No));
        }
    }

    void move(Agent& a, float dt) {
        glm::vec3 corners[kSteerCorners];
        bool reaches_end = false;
        const int n = planner.steering_corners(a.corridor.getPath(), a.corridor.getPathCount(), at(a.corridor.getPos()),
                                               at(a.corridor.getTarget()), corners, kSteerCorners, reaches_end);
        float verts[3 * kSteerCorners];
        for (int i = 0; i < n; ++i) verts[3 * i] = corners[i].x, verts[3 * i + 1] = corners[i].y, verts[3 * i + 2] = corners[i].z;
        const glm::vec3 pos = a.position;

        float to_end = kInfinity;
        if (n > 0 && reaches_end) {
            to_end = 0.0f;
            glm::vec3 prev = pos;
            for (int i = 0; i < n; ++i) {
                const glm::vec3 c(verts[3 * i], verts[3 * i + 1], verts[3 * i + 2]);
                to_end += glm::distance(flat(prev), flat(c));
                prev = c;
            }
        }
        const float to_stop = to_end - a.params.stopping_distance;
        if (n == 0 || to_stop <= kArrived) {
            a.velocity = glm::vec3(0.0f);
            return;
        }

        // Aims between the next corner and the one after it, more so the closer the corner: the turn
        // starts before the corner instead of running past it.
        const glm::vec3 offset = flat(at(verts) - pos);
        glm::vec3 aim = offset;
        if (n >= 2) {
            const glm::vec3 after = flat(at(&verts[3]) - pos);
            if (const float l = glm::length(after); l > 1e-3f)
                aim -= after / l * (0.5f * glm::length(offset));
        }
        const float aim_length = glm::length(aim);
        const glm::vec3 dir = aim_length > 0.0f ? aim / aim_length : glm::vec3(0.0f);
        // Brakes so that it comes to rest at the stopping point: v = sqrt(2 a d).
        float speed = std::min(a.params.max_speed, std::sqrt(2.0f * a.params.acceleration * to_stop));
        // And so that it comes round a hairpin (a wall's end: the way on more than 120 degrees from
        // the way it runs) at walking pace rather than running on past it: a slow turner at 5 units/s
        // and 4 units/s² ran 2.4 units beyond such a turn.
        if (n >= 2) {
            int k = 1;  // the way on: past the corners that round the wall's end with this one
            while (k + 1 < n && glm::length(flat(at(&verts[3 * k]) - at(verts))) < kSameTurn) ++k;
            const glm::vec3 way_on = flat(at(&verts[3 * k]) - at(verts));
            const glm::vec3 way_in = glm::length(flat(a.velocity)) > 0.5f ? flat(a.velocity) : offset;
            const float in = glm::length(way_in), on = glm::length(way_on);
            if (in > 1e-3f && on > 1e-3f && glm::dot(way_in, way_on) < kHairpinCos * in * on)
                speed = std::min(speed, std::sqrt(kHairpinSpeed * kHairpinSpeed +
                                                  2.0f * a.params.acceleration * glm::length(offset)));
        }
        glm::vec3 change = dir * speed - a.velocity;
        const float max_change = a.params.acceleration * dt;
        if (const float c = glm::length(change); c > max_change) change *= max_change / c;
        a.velocity += change;

        glm::vec3 step = a.velocity * dt;
        const float step_length = glm::length(step);
        if (n == 1 && step_length > to_stop) step *= to_stop / step_length;  // no overshoot at the end
        const glm::vec3 next = pos + step;
        const int before = a.corridor.getPathCount();
        a.corridor.movePosition(&next.x, local, &filter);
        // Sliding off the corridor (an agent running wide past a turn) puts the polygons it crossed
        // in front of it; where they lead back onto the corridor by another way, as around a corner
        // where four tiles meet, the corridor loops and the agent would walk back round it. A local
        // search of 32 nodes cuts such a loop.
        // The same search every half second: a corridor that grew at its far end along the target's
        // own trail may wind through polygons beside the shortest way, and is straightened as the
        // agent comes to them.
        a.since_tidied += dt;
        const bool tidy = a.corridor.getPathCount() > before || a.since_tidied >= kTidySeconds;
        if (tidy) a.since_tidied = 0.0f;
        if (tidy && a.corridor.optimizePathTopology(local, &filter)) a.route.invalidate();
        a.position = at(a.corridor.getPos());
        // Sliding along an edge of the mesh loses the blocked part of the velocity.
        if (dt > 0.0f) a.velocity = flat(a.position - pos) / dt;
        a.route_current = false;
    }

    void refresh_route(Agent& a) const {
        if (a.route_current) return;
        a.route.update(a.corridor, *local, filter);
        a.route_current = true;
    }

    bool pending(const Agent& a) const { return a.plan == Plan::Wanted || a.plan == Plan::Searching; }
};

Agents::Agents(NavMesh& mesh, int path_iterations_per_update)
    : impl_(std::make_unique<Impl>(mesh, path_iterations_per_update)) {}

Agents::~Agents() = default;

AgentId Agents::add(glm::vec3 position, const AgentParams& params) {
    Impl& m = *impl_;
    const std::uint32_t id = m.next_id++;
    auto agent = std::make_unique<Agent>(params);
    agent->position = position;
    if (m.sync()) m.place(*agent);
    m.agents.emplace(id, std::move(agent));
    return AgentId(id);
}

void Agents::remove(AgentId id) {
    Impl& m = *impl_;
    if (m.searching == std::uint32_t(id)) m.searching = 0;
    m.agents.erase(std::uint32_t(id));
}

void Agents::set_destination(AgentId id, glm::vec3 destination) {
    Impl& m = *impl_;
    const bool ready = m.sync();
    Agent* a = m.find(id);
    if (!a) return;
    a->destination = destination;
    if (a->plan == Plan::Searching) return;  // adopt() catches up with the new destination
    if (!ready || !a->placed) {
        a->plan = Plan::Wanted;
        return;
    }
    m.retarget(std::uint32_t(id), *a);
}

void Agents::clear_destination(AgentId id) {
    Impl& m = *impl_;
    m.sync();
    Agent* a = m.find(id);
    if (!a) return;
    if (m.searching == std::uint32_t(id)) m.searching = 0;
    a->destination.reset();
    a->plan = Plan::None;
    a->has_route = false;
    a->velocity = glm::vec3(0.0f);
    if (a->placed) a->corridor.reset(a->corridor.getFirstPoly(), &a->position.x);
    a->route.invalidate();
    a->route_current = false;
}

void Agents::set_speed(AgentId id, float max_speed) {
    if (Agent* a = impl_->find(id)) a->params.max_speed = max_speed;
}

void Agents::set_enabled(AgentId id, bool enabled) {
    if (Agent* a = impl_->find(id)) a->enabled = enabled;
}

bool Agents::warp(AgentId id, glm::vec3 position) {
    Impl& m = *impl_;
    Agent* a = m.find(id);
    if (!a) return false;
    if (m.searching == std::uint32_t(id)) m.searching = 0;
    a->position = position;
    a->velocity = glm::vec3(0.0f);
    a->has_route = false;
    a->plan = a->destination ? Plan::Wanted : Plan::None;
    if (!m.sync()) return true;  // placed when the bake is ready
    m.place(*a);
    if (a->placed && a->destination) m.want_route(std::uint32_t(id), *a);
    return a->placed;
}

void Agents::update(float dt) {
    Impl& m = *impl_;
    m.mesh.poll();
    if (!m.sync()) return;
    for (auto& [id, a] : m.agents) {
        if (!a->placed && a->plan != Plan::NoRoute) {
            m.place(*a);
            if (!a->placed) a->plan = a->destination ? Plan::NoRoute : Plan::None;
        }
        if (a->placed && a->plan == Plan::Wanted && !a->queued) m.want_route(id, *a);
    }
    m.search();
    for (auto& [id, a] : m.agents)
        if (a->enabled && a->placed && a->has_route) m.move(*a, dt);
}

bool Agents::pending(AgentId id) const {
    impl_->sync();
    const Agent* a = impl_->find(id);
    return a && impl_->pending(*a);
}

float Agents::remaining_distance(AgentId id) const {
    impl_->sync();
    Agent* a = impl_->find(id);
    if (!a || !a->destination) return 0.0f;
    if (impl_->pending(*a) || !a->has_route) return kInfinity;
    impl_->refresh_route(*a);
    return a->route.remaining();
}

int Agents::corner_count(AgentId id) const {
    impl_->sync();
    Agent* a = impl_->find(id);
    if (!a || !a->has_route) return 0;
    impl_->refresh_route(*a);
    return a->route.corners_ahead();
}

PathStatus Agents::path_status(AgentId id) const {
    impl_->sync();
    const Agent* a = impl_->find(id);
    if (!a) return PathStatus::Failed;
    return impl_->pending(*a) ? PathStatus::InProgress : a->has_route ? a->status : PathStatus::Failed;
}

glm::vec3 Agents::position(AgentId id) const {
    const Agent* a = impl_->find(id);
    return a ? a->position : glm::vec3(0.0f);
}

glm::vec3 Agents::velocity(AgentId id) const {
    const Agent* a = impl_->find(id);
    return a ? a->velocity : glm::vec3(0.0f);
}

std::optional<glm::vec3> Agents::destination(AgentId id) const {
    const Agent* a = impl_->find(id);
    return a ? a->destination : std::nullopt;
}

float Agents::speed(AgentId id) const {
    const Agent* a = impl_->find(id);
    return a ? a->params.max_speed : 0.0f;
}

bool Agents::enabled(AgentId id) const {
    const Agent* a = impl_->find(id);
    return a && a->enabled;
}

std::vector<AgentStats> Agents::stats() const {
    impl_->sync();
    std::vector<AgentStats> out;
    for (const auto& [id, a] : impl_->agents) {
        const AgentId agent{id};
        out.push_back({agent, a->position, a->destination, a->params.max_speed, a->enabled,
                       impl_->pending(*a), remaining_distance(agent), corner_count(agent)});
    }
    return out;
}

}  // namespace vd::nav
