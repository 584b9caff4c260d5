#pragma once
// The world's state, shared by the files of the physics service; not for its users.
#include <memory>
#include <vector>

// Bullet's inline code trips g++'s flow analysis once a class of ours derives from its shapes.
#pragma GCC diagnostic push
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <btBulletDynamicsCommon.h>
#pragma GCC diagnostic pop

#include "platform/physics/physics.h"

namespace vd::physics {

inline btVector3 to_bt(glm::vec3 v) { return {v.x, v.y, v.z}; }
inline btQuaternion to_bt(glm::quat q) { return {q.x, q.y, q.z, q.w}; }
inline glm::vec3 to_glm(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline glm::quat to_glm(const btQuaternion& q) { return {q.w(), q.x(), q.y(), q.z()}; }

// One static object of a wall set: a compound of several walls, or a single wall.
struct Piece {
    std::unique_ptr<btCompoundShape> compound;  // null: the object holds the shared box
    std::unique_ptr<btCollisionObject> object;
    std::uint32_t first = 0;  // this piece's child i is wall order[first + i]
};

struct WallSet {
    std::unique_ptr<btBoxShape> box;
    std::vector<std::uint64_t> users;  // by wall, in definition order
    std::vector<std::uint32_t> order;  // walls by piece, then by child
    std::vector<Piece> pieces;
};

struct Slot {
    std::uint32_t generation = 1;
    bool alive = false;
    bool enabled = true;
    bool gravity = true;
    bool ccd = true;
    Type type = Type::Static;
    float mass = 1.0f;
    float inner_radius = 0.0f;  // units; of one wall, for a wall set
    std::uint32_t layer = 1;
    std::uint32_t mask = all_layers;
    std::uint64_t user = 0;
    glm::vec3 kinematic_velocity{0.0f};
    bool has_target = false;
    btTransform target = btTransform::getIdentity();  // where move_to sends a kinematic body in the next step
    std::unique_ptr<btCollisionShape> shape;
    std::unique_ptr<btRigidBody> body;  // null for a wall set
    std::unique_ptr<WallSet> walls;
    btTransform reported = btTransform::getIdentity();  // the pose last handed out in moves
};

// Layers, masks, "one side dynamic", then the user's filter.
struct PairFilter : btOverlapFilterCallback {
    World::Impl* impl = nullptr;
    bool needBroadphaseCollision(btBroadphaseProxy* a, btBroadphaseProxy* b) const override;
};

// Which collider of a body a contact point or a hit is on: the wall, for a wall set.
struct Side {
    std::uint32_t index = 0;
    std::uint32_t generation = 0;
    std::uint32_t wall = 0;
    auto operator<=>(const Side&) const = default;
};

struct Touch {
    Side a, b;  // a < b
    auto operator<=>(const Touch&) const = default;
};

// Contacts are seen from this gap on, units, instead of Bullet's 0.02 or less. Bullet's solver
// lets a body close a known gap and no more, so a body seen this far off stops at the surface
// instead of sinking into it: a character walking at up to 9 units/s (0.15 a step).
constexpr btScalar contact_reach = 0.15f;

// The same gap is also how close a new contact point must come to a kept one to replace it: a
// pair reaches no farther than the inner radius of its smaller collider, so that the corners of a
// box narrower than the reach stay points of their own. Merged into one line of points, they
// let a key or a rod roll over and sink into the floor. Fast small bodies are swept instead.
struct Dispatcher : btCollisionDispatcher {
    using btCollisionDispatcher::btCollisionDispatcher;
    btPersistentManifold* getNewManifold(const btCollisionObject* a, const btCollisionObject* b) override;
    const World::Impl* impl = nullptr;
};

// Bullet's pools hold 4,096 contact manifolds and as many collision algorithms by default, 4.4 MB
// written through when the world is made (a millisecond of page faults). Play needs about 10 and
// 17 at most, the physics benchmark's busiest world 25 and 43; past its pool Bullet takes them
// from the heap.
inline btDefaultCollisionConstructionInfo collision_pools() {
    btDefaultCollisionConstructionInfo info;
    info.m_defaultMaxPersistentManifoldPoolSize = 256;
    info.m_defaultMaxCollisionAlgorithmPoolSize = 256;
    return info;
}

struct World::Impl {
    WorldDef def;
    PairFilter pair_filter;
    btDefaultCollisionConfiguration configuration{collision_pools()};
    Dispatcher dispatcher{&configuration};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    std::vector<Slot> slots;  // outlives `world`, which reads its objects when it goes
    std::vector<std::uint32_t> free_slots;
    std::unique_ptr<btDiscreteDynamicsWorld> world;
    bool locked = false;

    std::vector<Move> moves;
    std::vector<Contact> begins;
    std::vector<Touch> touching;  // sorted, after the last step
    std::vector<Touch> next;      // the scan's buffer, kept to spare an allocation a step
    std::vector<std::pair<Touch, Contact>> scratch;
    double step_ms = 0.0;

    explicit Impl(const WorldDef& d);
    ~Impl();

    Slot* find(BodyId id);
    const Slot* find(BodyId id) const;
    BodyId id_of(const btCollisionObject* object) const;
    BodyId take_slot();
    void release_slot(BodyId id);

    void add(Slot& slot);     // into the Bullet world, with the slot's layer and mask
    void remove(Slot& slot);
    void apply_type(Slot& slot, Type type);
    void wake_touching(const btCollisionObject* object);

    // The wall a contact point or a hit is on; 0 for a body that is not a wall set.
    std::uint32_t wall_of(const btCollisionObject* object, int child, const btVector3& point) const;
    std::uint64_t user_of(const Side& side) const;
    void scan_contacts();
    void collect_moves();
};

// Refuses changes for as long as it lives; Bullet may call the user's filter meanwhile.
struct Lock {
    explicit Lock(World::Impl& i) : impl(i), was(i.locked) { impl.locked = true; }
    ~Lock() { impl.locked = was; }
    World::Impl& impl;
    bool was;
};

}  // namespace vd::physics
