#pragma once
// Agents that walk the navigation mesh towards a destination (ghosts chasing the player).
//
// Each agent follows a corridor of polygons found by one shared sliced search; update() spends at
// most `path_iterations_per_update` search steps a frame, so a route across the maze arrives over a
// few frames instead of stalling one. Agents stay pending until the bake is ready and their route
// is found; meanwhile they keep to the route they had, or stand still. A destination that moves a
// little (a walking player) slides the end of the corridor along the mesh instead of searching again.
//
// Main thread only, like the NavMesh it walks on. Agents keep a PathFinder of their own (2.5 MB).
#include <cstdint>
#include <glm/vec3.hpp>
#include <memory>
#include <optional>
#include <vector>

#include "platform/nav/path.h"

namespace vd::nav {

class NavMesh;

enum class AgentId : std::uint32_t {};

struct AgentParams {
    // The mesh is eroded for Settings::agent_radius and agent_height; these describe the agent itself.
    float radius = 0.5f;
    float height = 2.0f;
    float max_speed = 3.5f;          // world units per second
    float acceleration = 8.0f;       // world units per second squared, speeding up and braking
    float stopping_distance = 0.0f;  // stops this far short of the destination, along the path
};

struct AgentStats {
    AgentId id{};
    glm::vec3 position{0.0f};
    std::optional<glm::vec3> destination;
    float speed = 0.0f;
    bool enabled = true;
    bool pending = false;
    float remaining_distance = 0.0f;
    int corners = 0;
};

class Agents {
  public:
    // 2,048 steps: 0.17 ms median, 0.48 ms worst a frame; a route between random cells of the maze
    // then takes 7 frames on average.
    static constexpr int kDefaultPathIterations = 2048;

    explicit Agents(NavMesh& mesh, int path_iterations_per_update = kDefaultPathIterations);
    ~Agents();
    Agents(const Agents&) = delete;
    Agents& operator=(const Agents&) = delete;

    AgentId add(glm::vec3 position, const AgentParams& params = {});
    void remove(AgentId id);

    void set_destination(AgentId id, glm::vec3 destination);
    void clear_destination(AgentId id);  // stops where it is
    void set_speed(AgentId id, float max_speed);
    // A disabled agent keeps its route but does not move.
    void set_enabled(AgentId id, bool enabled);
    // Teleports onto the mesh at `position` (false when no mesh is near it) and searches its route again.
    bool warp(AgentId id, glm::vec3 position);

    // Once a frame: adds finished tiles (NavMesh::poll), advances the route search, moves every agent.
    void update(float dt);

    // True while a destination is set but its route is not known yet (the bake included).
    bool pending(AgentId id) const;
    // Along the route to the destination (or to the closest reachable point); infinite while pending,
    // 0 without a destination.
    float remaining_distance(AgentId id) const;
    // Points still ahead on the route: its turns and its end.
    int corner_count(AgentId id) const;
    PathStatus path_status(AgentId id) const;
    glm::vec3 position(AgentId id) const;
    glm::vec3 velocity(AgentId id) const;
    std::optional<glm::vec3> destination(AgentId id) const;
    float speed(AgentId id) const;
    bool enabled(AgentId id) const;

    std::vector<AgentStats> stats() const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace vd::nav
