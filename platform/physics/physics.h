#pragma once
// Rigid bodies, colliders and contacts, on Bullet.
//
//   World world{WorldDef{}};                   gravity 9.81 units/s² down y, steps of 1/60 s
//   BodyId id = world.create(BodyDef{...});    a body from a definition; null when refused
//   BodyId maze = world.create_walls(def);     thousands of static boxes of one size, cheaply
//   world.set_velocity(id, v) ...              changes between steps
//   world.step();                              exactly one step of 1/60 s
//   world.moves()                              bodies the step moved: write these back once
//   world.contact_begins()                     pairs that started touching in the step
//   world.cast_ray(from, to, mask)             the closest hit
//
// Ids are an index and a generation. The default id is null; an id kept after its body was
// destroyed is stale. Every operation refuses a null or stale id: setters return false, getters
// a default value. While a step runs (the filter below is called from inside it) the world
// refuses every change the same way, so that nothing moves under Bullet's feet.
//
// Two bodies collide when each one's layer has a bit in the other's mask, and at least one of
// them is dynamic: static and kinematic bodies never report contacts with each other.
//
// Units: positions in world units, velocities in units/s, masses in kg, times in seconds.
// Rotations are quaternions. x right, y up, z forward.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace vd::physics {

struct BodyId {
    std::uint32_t index = 0;  // slot + 1; 0 is null
    std::uint32_t generation = 0;

    explicit operator bool() const { return index != 0; }
    friend bool operator==(BodyId, BodyId) = default;
};

enum class Type {
    Static,     // never moves unless teleported; costs nothing at rest
    Kinematic,  // moved by the caller (move_to, velocity, teleport); pushes dynamic bodies only
    Dynamic,    // moved by the simulation
};

enum class ShapeKind { Box, Capsule, Sphere };

struct Shape {
    ShapeKind kind = ShapeKind::Box;
    glm::vec3 half_extents{0.5f};  // box, units
    float radius = 0.5f;           // capsule and sphere, units
    float height = 2.0f;           // capsule: tip to tip along local y, units; at least 2·radius

    static Shape box(glm::vec3 half_extents);
    static Shape capsule(float radius, float height);
    static Shape sphere(float radius);
};

inline constexpr std::uint32_t all_layers = 0xFFFFFFFFu;

struct BodyDef {
    Type type = Type::Dynamic;
    Shape shape;                                // a cube of side 1
    glm::vec3 position{0.0f};                   // of the shape's centre, units
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 velocity{0.0f};                   // units/s; a kinematic body moves by it each step
    float mass = 1.0f;                          // kg; kept for a later switch to dynamic
    bool gravity = true;
    glm::vec3 angular_factor{1.0f};             // 0 on an axis stops rotation about it
    // Sweeps the body's path in the steps where it moves more than its inner radius (the smallest
    // half extent or the radius), so that it cannot pass through thin walls; slow bodies pay
    // nothing. Dynamic bodies only.
    bool ccd = true;
    float friction = 0.5f;                      // a pair uses the product of both
    float restitution = 0.0f;                   // a pair uses the product of both
    float linear_damping = 0.0f;                // fraction of velocity lost per second
    float angular_damping = 0.0f;
    std::uint32_t layer = 1;                    // the layers this body is in
    std::uint32_t mask = all_layers;            // the layers it collides with
    std::uint64_t user = 0;                     // handed back in moves, contacts and hits
    bool enabled = true;                        // false: created outside the world
};

// The body of a first-person character: a dynamic capsule standing at `position` (its centre),
// with no friction so that it slides along walls, and no rotation so that it never tips over.
// Move it with World::walk.
BodyDef character_def(glm::vec3 position, float height = 1.8f, float radius = 0.4f);

struct Wall {
    glm::vec3 position{0.0f};                   // of the box's centre, units
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    std::uint64_t user = 0;                     // reported for contacts and hits with this wall
};

enum class WallBuild {
    Compound,  // a few static objects, each a compound of the walls in one square tile
    Objects,   // one static object per wall, all sharing one box
};

// Static boxes of one size that never move, such as a maze. Contacts and hits name the wall
// (its user), and the id of the whole set. The set can be disabled or destroyed as one; it
// cannot be teleported or change type.
struct WallsDef {
    std::span<const Wall> walls;                // copied; need not outlive the call
    glm::vec3 half_extents{5.0f, 2.5f, 0.25f};  // of every wall, units
    // For the maze's 10,201 walls, compound tiles of 100 units load in about 4 ms and step with
    // the game's bodies in about 0.06 ms; one object per wall takes 16 ms and 0.24 ms, since Bullet
    // visits every object each step. Objects is kept for measurement.
    WallBuild build = WallBuild::Compound;
    // Compound: side of a tile on x–z, units; walls are grouped by their centre; 0: one compound
    // for all. Each body near a tile pays for every wall of the tile each step (one compound for
    // the maze: 0.18 ms a step), and each tile is an object of its own.
    float tile = 100.0f;
    float friction = 0.5f;
    float restitution = 0.0f;
    std::uint32_t layer = 1;
    std::uint32_t mask = all_layers;
};

struct Pose {
    glm::vec3 position{0.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
};

// A dynamic or kinematic body that the last step moved. Teleports are not reported: the caller
// made them.
struct Move {
    BodyId body;
    std::uint64_t user = 0;
    Pose pose;
};

// Two colliders that started touching in the last step. It is reported once, and again only
// after they have separated. With a wall set, each wall is a collider of its own.
struct Contact {
    BodyId a, b;
    std::uint64_t user_a = 0, user_b = 0;
    glm::vec3 point{0.0f};   // world, units
    glm::vec3 normal{0.0f};  // unit, from a towards b
};

struct Hit {
    BodyId body;
    std::uint64_t user = 0;  // of the wall, for a wall set
    glm::vec3 point{0.0f};
    glm::vec3 normal{0.0f};  // unit, facing the ray
    float fraction = 0.0f;   // along from → to
};

struct Stats {
    int static_bodies = 0;     // a wall set counts once
    int kinematic_bodies = 0;
    int dynamic_bodies = 0;
    int disabled_bodies = 0;   // also counted by type
    int walls = 0;             // boxes in all wall sets
    int touching = 0;          // collider pairs touching after the last step
    int begins = 0;            // contact begins of the last step
    double step_ms = 0.0;      // wall time of the last step, contact scan included
};

// Asked whether two bodies whose bounding boxes overlap may collide, after layers and masks
// said yes. Bullet asks again each time a moving box leaves its margin: answer the same each
// time, and quickly. It runs inside the world's operations: the world refuses changes from it.
using Filter = std::function<bool(BodyId a, BodyId b)>;

struct WorldDef {
    glm::vec3 gravity{0.0f, -9.81f, 0.0f};  // units/s²
    float time_step = 1.0f / 60.0f;         // s; each step advances exactly this, in one substep
    Filter filter;                          // none: layers and masks alone decide
};

class World {
public:
    explicit World(const WorldDef& def = {});
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    BodyId create(const BodyDef& def);
    BodyId create_walls(const WallsDef& def);
    // Bodies resting on it wake up.
    bool destroy(BodyId id);
    bool valid(BodyId id) const;

    // A teleport: no velocity is inferred from the jump, the body wakes, and so do the bodies
    // touching it. Refused for a wall set.
    bool set_transform(BodyId id, glm::vec3 position, glm::quat rotation);
    Pose transform(BodyId id) const;
    // Kinematic bodies only: the next step carries the body to this pose, with the velocity that
    // takes it there in one step, so that it pushes what it meets (a teleport would push only by
    // undoing the overlap, slowly). For agent-driven bodies such as the ghost.
    bool move_to(BodyId id, glm::vec3 position, glm::quat rotation);
    // Refused for a static body. A kinematic body keeps moving by it every step.
    bool set_velocity(BodyId id, glm::vec3 velocity);
    glm::vec3 velocity(BodyId id) const;
    bool set_gravity(BodyId id, bool on);
    bool gravity(BodyId id) const;
    // Velocities restart at zero. Refused for a wall set.
    bool set_type(BodyId id, Type type);
    Type type(BodyId id) const;
    // A disabled body leaves the world (no contacts, no hits, no simulation) and keeps every
    // setting and its pose for when it comes back.
    bool set_enabled(BodyId id, bool on);
    bool enabled(BodyId id) const;
    std::uint64_t user(BodyId id) const;

    // Character movement: the horizontal velocity (x, z) becomes the stick's, the vertical one
    // is kept, so that gravity, or a lift set with set_velocity while gravity is off, goes on.
    bool walk(BodyId id, glm::vec3 velocity);

    // Exactly one step of WorldDef::time_step; refused (does nothing) from inside a step.
    void step();
    bool stepping() const;
    float time_step() const;  // s
    // Valid until the next step.
    std::span<const Move> moves() const;
    std::span<const Contact> contact_begins() const;

    // The closest collider whose layer meets `mask` on the segment.
    std::optional<Hit> cast_ray(glm::vec3 from, glm::vec3 to, std::uint32_t mask = all_layers) const;

    Stats stats() const;

    struct Impl;  // public for the service's own files (impl.h)

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace vd::physics
