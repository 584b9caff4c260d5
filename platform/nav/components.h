#pragma once
// Navigation as components: the scene's mesh is baked from its static colliders, and NavAgent
// walks its object along the mesh.
//
// The bake starts in the first frame step after a scene's starts have run (the maze builder has
// made its walls by then) and runs on worker threads without holding up the frame; agents
// report a pending path until the tiles they need are in. wait() blocks until the bake is done
// (a loading screen, a test). On the virtual clock (headless runs, tests), and in a recorded or
// replayed run, agents sit out the frame that starts the bake and the next frame waits for it, so
// that a seeded run replays frame for frame on any machine (Clock::replayable).
//
// Setting an agent's object position directly warps the agent there; the agent's walking is
// written back to its object once a frame, after physics.
#include <memory>
#include <optional>

#include "platform/nav/nav.h"
#include "platform/scene/component.h"
#include "platform/scene/world.h"

namespace vd::nav {

class NavAgent : public Behaviour<NavAgent> {
public:
    static constexpr const char* kType = "NavAgent";

    float radius = 0.5f;
    float height = 2;
    float speed = 3.5f;          // units per second, the most it walks
    float acceleration = 8;      // units per second squared
    float stopping_distance = 0;
    float base_offset = 0;       // the object's origin above the mesh

    void fields(Fields& f) override;
    void on_enable() override;
    void on_disable() override;
    void on_transform_set() override;
    void on_destroy() override;

    void set_destination(Vec3 destination);
    std::optional<Vec3> destination() const;
    void set_speed(float units_per_second);
    bool path_pending() const;
    float remaining_distance() const;
    int corner_count() const;

private:
    friend class NavSystem;
    std::optional<AgentId> id_;
    std::uint32_t epoch_ = 0;
    bool placed_ = false;  // the agent stands on the mesh where its object is
    std::optional<Vec3> destination_;
};

class NavSystem final : public vd::System {
public:
    NavSystem();
    ~NavSystem() override;

    void step(float dt) override;
    void clear() override;

    // Blocks until the scene's mesh is baked (starting the bake now if it has not begun).
    void wait();
    NavMesh& mesh() { return *mesh_; }
    Agents& agents() { return *agents_; }
    bool bake_started() const { return baking_; }
    std::uint32_t epoch() const { return epoch_; }
    // The worker threads for bakes from now on; 0 = every core.
    void set_threads(int threads) { settings_.threads = threads; }

    void add(NavAgent& agent);
    void remove(NavAgent& agent);

private:
    void start_bake();

    std::unique_ptr<NavMesh> mesh_;
    std::unique_ptr<Agents> agents_;
    std::vector<NavAgent*> live_;
    Settings settings_;
    bool baking_ = false;
    bool wait_next_frame_ = false;  // the virtual clock's bake began last frame
    std::uint32_t epoch_ = 0;
};

NavSystem* system();
void register_components();
void install_system();
void install_console();  // `nav`, `nav PATH`

}  // namespace vd::nav
