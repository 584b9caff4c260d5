#pragma once
// Physics as components: what scene files put on objects.
//
//   BoxCollider, CapsuleCollider, SphereCollider   a shape; `center` is local to the object.
//                  Alone on an object it is a static collider (a wall, the floor).
//   RigidBody      makes the object's first collider a moving body: dynamic, or kinematic
//                  (moved by its object, a held item, the aircraft)
//
// The scene and the bodies stay in step both ways: setting an object's transform (a teleport, a
// parent change) moves its body, kinematic bodies follow their objects every step (a velocity
// set on one carries its object on, as the aircraft's engine does), and the step writes each
// moved dynamic body back to its object once. Contact begins reach every component of both
// objects after the step. A body never collides with a body of its own
// ancestors or descendants, so a held item does not push its holder.
#include "platform/physics/physics.h"
#include "platform/scene/component.h"
#include "platform/scene/world.h"

namespace vd::physics {

class PhysicsSystem;

class Collider : public Component {
public:
    Vec3 center{0};  // local, units

    virtual Shape shape() const = 0;
    void fields(Fields& f) override { f.field("center", center, kLocalOffset); }
    void on_enable() override;
    void on_disable() override;
    void on_transform_set() override;
    void on_destroy() override;

    // The collider's body (its own static one, a wall set, or its rigid body's).
    BodyId body() const { return body_; }

private:
    friend class PhysicsSystem;
    BodyId body_;
    std::uint32_t epoch_ = 0;  // the physics world the id belongs to
    bool pending_ = false;     // waiting to be built into a wall set
};

template <class T>
class ColliderOf : public Collider {
public:
    const char* type() const override { return T::kType; }
    std::unique_ptr<Component> clone() const override { return std::make_unique<T>(static_cast<const T&>(*this)); }
};

class BoxCollider : public ColliderOf<BoxCollider> {
public:
    static constexpr const char* kType = "BoxCollider";
    Vec3 size{1};
    Shape shape() const override { return Shape::box(size * 0.5f); }
    void fields(Fields& f) override {
        Collider::fields(f);
        f.field("size", size, kPositive);
    }
};

class CapsuleCollider : public ColliderOf<CapsuleCollider> {
public:
    static constexpr const char* kType = "CapsuleCollider";
    float radius = 0.5f;
    float height = 2;  // tip to tip, along local y
    Shape shape() const override { return Shape::capsule(radius, std::max(height, 2 * radius)); }
    void fields(Fields& f) override {
        Collider::fields(f);
        f.field("radius", radius, kPositive);
        f.field("height", height, kPositive);
    }
};

class SphereCollider : public ColliderOf<SphereCollider> {
public:
    static constexpr const char* kType = "SphereCollider";
    float radius = 0.5f;
    Shape shape() const override { return Shape::sphere(radius); }
    void fields(Fields& f) override {
        Collider::fields(f);
        f.field("radius", radius, kPositive);
    }
};

class RigidBody : public Behaviour<RigidBody> {
public:
    static constexpr const char* kType = "RigidBody";

    void fields(Fields& f) override;
    void on_enable() override;
    void on_disable() override;
    void on_transform_set() override;
    void on_destroy() override;

    Vec3 velocity() const;
    void set_velocity(Vec3 velocity);
    bool use_gravity() const { return gravity_; }
    void set_gravity(bool on);
    bool kinematic() const { return kinematic_; }
    // At once, and the body starts its new kind at rest (no velocity, linear or angular).
    void set_kinematic(bool on);
    // The character's stick: horizontal velocity set, vertical kept (gravity or a lift goes on).
    void walk(Vec3 velocity);
    BodyId body() const { return body_; }
    bool has_body() const;

    float mass = 1;
    bool lock_rotation = false;
    float drag = 0;  // share of velocity lost per second
    float friction = 0.5f;
    float bounciness = 0;

private:
    friend class PhysicsSystem;
    bool gravity_ = true;
    bool kinematic_ = false;
    Vec3 pending_velocity_{0};  // kept while there is no body, handed to the next one
    Vec3 center_{0};            // the body's centre in the object's frame
    BodyId body_;
    std::uint32_t epoch_ = 0;
};

// The physics world of the scene, stepped once a frame.
class PhysicsSystem final : public vd::System {
public:
    PhysicsSystem();
    ~PhysicsSystem() override;

    void step(float dt) override;
    void clear() override;

    // The scene's world, made on first use.
    World& world();
    const Stats& last_stats() const { return stats_; }
    std::uint32_t epoch() const { return epoch_; }
    // Static boxes wait for the next step to be built into wall sets; this builds them now
    // (before a ray cast, say).
    void build_pending();

    // Used by the components.
    void refresh(Object object);  // rebuild its bodies before the next step
    void retype(RigidBody& body);  // dynamic or kinematic as the component says, at rest
    void moved(Object object);
    void drop(Collider& collider);
    void drop(RigidBody& body);

private:
    void rebuild(Object object);
    void build(RigidBody& body, Collider* collider);

    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::unique_ptr<World> world_;
    Stats stats_;
    std::uint32_t epoch_ = 0;
};

PhysicsSystem* system();
void register_components();
void install_system();
void install_console();  // the `physics` command

}  // namespace vd::physics
