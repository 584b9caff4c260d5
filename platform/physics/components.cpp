#include "platform/physics/components.h"

#include <algorithm>
#include <map>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/app/console.h"
#include "platform/core/log.h"
#include "platform/scene/registry.h"
#include "platform/scene/world.h"

namespace vd::physics {
namespace {

std::uint64_t encode(ObjectId id) { return (std::uint64_t(id.index) << 32) | id.generation; }
ObjectId decode(std::uint64_t user) { return {std::uint32_t(user >> 32), std::uint32_t(user)}; }

Vec3 abs_scale(Object o) {
    const auto* n = world().node(o.id());
    return n ? glm::abs(world().world_scale(*n)) : Vec3(1);
}

Shape scaled(Shape s, Vec3 scale) {
    s.half_extents *= scale;
    const float r = std::max(scale.x, scale.z);
    s.radius *= r;
    s.height *= scale.y;
    return s;
}

// Where a collider's shape centre stands in the world.
Pose shape_pose(Object o, Vec3 center) {
    return {o.position() + o.rotation() * (center * abs_scale(o)), o.rotation()};
}

// Walls come in thousands of one size: below this many, boxes of a size are single bodies.
constexpr std::size_t kWallSetMinimum = 64;

}  // namespace

struct PhysicsSystem::Impl {
    // Static box colliders waiting for the next step, which builds them into wall sets.
    std::vector<Collider*> pending;
    // Wall sets and the colliders in them, so one that moves or goes can rebuild its set.
    std::map<std::uint32_t, std::vector<Collider*>> sets;  // by body index
    std::unordered_map<Collider*, BodyId> set_of;
    std::vector<RigidBody*> kinematic;
    // Objects whose bodies are rebuilt before the next step, so that fields set right after a
    // component is added, and placements made before the step, are what the body starts with.
    std::vector<ObjectId> dirty;
    std::unordered_set<std::uint64_t> dirty_set;  // the same ids, for a constant-time check
};

// ---------------------------------------------------------------- system

PhysicsSystem::PhysicsSystem() { clear(); }
PhysicsSystem::~PhysicsSystem() = default;

void PhysicsSystem::clear() {
    // Every body goes with its scene. Components still holding ids from before see a new epoch
    // and let go of them without touching the new world.
    ++epoch_;
    impl_ = std::make_unique<Impl>();
    // The next world is made when it is first needed: Bullet's collision configuration alone
    // fills 4.4 MB of pools (a millisecond of page faults), and a world made here would go
    // unused at a process's start, before its first scene, and at its end.
    world_.reset();
    stats_ = {};
}

World& PhysicsSystem::world() {
    if (world_) return *world_;
    WorldDef def;
    // A held item and its holder, or a rider and the aircraft, must not push each other.
    def.filter = [this](BodyId a, BodyId b) {
        const ObjectId oa = decode(world_->user(a)), ob = decode(world_->user(b));
        for (Object o(oa); o; o = o.parent())
            if (o.id() == ob) return false;
        for (Object o(ob); o; o = o.parent())
            if (o.id() == oa) return false;
        return true;
    };
    world_ = std::make_unique<World>(def);
    return *world_;
}

void PhysicsSystem::refresh(Object object) {
    if (impl_->dirty_set.insert(encode(object.id())).second) impl_->dirty.push_back(object.id());
}

void PhysicsSystem::rebuild(Object object) {
    // Take down what the object had, then make what it has now: one moving body for a live
    // rigid body (on its first live collider), otherwise a static body per live collider.
    const auto* n = vd::world().node(object.id());
    if (!n) return;
    RigidBody* rigid = nullptr;
    std::vector<Collider*> colliders;
    for (const auto& c : n->components) {
        if (auto* r = dynamic_cast<RigidBody*>(c.get())) {
            drop(*r);
            if (r->live() && !rigid) rigid = r;
        } else if (auto* col = dynamic_cast<Collider*>(c.get())) {
            drop(*col);
            if (col->live()) colliders.push_back(col);
        }
    }
    if (rigid) {
        build(*rigid, colliders.empty() ? nullptr : colliders.front());
        for (Collider* c : colliders) {
            c->body_ = rigid->body_;
            c->epoch_ = epoch_;
        }
        return;
    }
    for (Collider* c : colliders) {
        const Shape shape = scaled(c->shape(), abs_scale(object));
        if (shape.kind == ShapeKind::Box) {
            impl_->pending.push_back(c);  // may join a wall set at the next step
            c->pending_ = true;
            c->epoch_ = epoch_;
            continue;
        }
        BodyDef def;
        def.type = Type::Static;
        def.shape = shape;
        const Pose pose = shape_pose(object, c->center);
        def.position = pose.position;
        def.rotation = pose.rotation;
        def.user = encode(object.id());
        c->body_ = world().create(def);
        c->epoch_ = epoch_;
    }
}

void PhysicsSystem::build(RigidBody& r, Collider* collider) {
    const Object o = r.object();
    BodyDef def;
    def.type = r.kinematic_ ? Type::Kinematic : Type::Dynamic;
    if (collider) {
        def.shape = scaled(collider->shape(), abs_scale(o));
        r.center_ = collider->center * abs_scale(o);
    } else {
        // A body with no collider still moves and falls, but touches nothing.
        def.shape = Shape::sphere(0.05f);
        def.mask = 0;
        def.layer = 0;
        r.center_ = Vec3(0);
    }
    def.position = o.position() + o.rotation() * r.center_;
    def.rotation = o.rotation();
    def.velocity = r.pending_velocity_;
    def.mass = std::max(r.mass, 0.001f);
    def.gravity = r.gravity_;
    def.angular_factor = r.lock_rotation ? Vec3(0) : Vec3(1);
    def.friction = r.friction;
    def.restitution = r.bounciness;
    def.linear_damping = std::clamp(r.drag, 0.0f, 1.0f);
    def.user = encode(o.id());
    r.body_ = world().create(def);
    r.epoch_ = epoch_;
    if (r.kinematic_) impl_->kinematic.push_back(&r);
}

void PhysicsSystem::drop(RigidBody& r) {
    std::erase(impl_->kinematic, &r);
    if (r.epoch_ == epoch_ && r.body_) {
        r.pending_velocity_ = world().velocity(r.body_);
        world().destroy(r.body_);
    }
    r.body_ = {};
}

void PhysicsSystem::drop(Collider& c) {
    if (c.pending_) {
        std::erase(impl_->pending, &c);
        c.pending_ = false;
    }
    if (c.epoch_ == epoch_) {
        if (auto it = impl_->set_of.find(&c); it != impl_->set_of.end()) {
            // The set is rebuilt without it at the next step.
            const BodyId set = it->second;
            for (Collider* other : impl_->sets[set.index])
                if (other != &c) {
                    impl_->set_of.erase(other);
                    impl_->pending.push_back(other);
                    other->pending_ = true;
                }
            impl_->set_of.erase(it);
            impl_->sets.erase(set.index);
            world().destroy(set);
        } else if (c.body_ && !c.object().get<RigidBody>()) {
            world().destroy(c.body_);
        }
    }
    c.body_ = {};
}

void PhysicsSystem::build_pending() {
    auto dirty = std::move(impl_->dirty);
    impl_->dirty.clear();
    impl_->dirty_set.clear();
    for (ObjectId id : dirty) rebuild(Object(id));
    if (impl_->pending.empty()) return;
    // Boxes of one size become one wall set; the rest single static bodies.
    std::map<std::tuple<float, float, float>, std::vector<Collider*>> by_size;
    for (Collider* c : impl_->pending) {
        c->pending_ = false;
        const Vec3 h = scaled(c->shape(), abs_scale(c->object())).half_extents;
        by_size[{h.x, h.y, h.z}].push_back(c);
    }
    impl_->pending.clear();
    for (auto& [size, group] : by_size) {
        const Vec3 half(std::get<0>(size), std::get<1>(size), std::get<2>(size));
        if (group.size() < kWallSetMinimum) {
            for (Collider* c : group) {
                BodyDef def;
                def.type = Type::Static;
                def.shape = Shape::box(half);
                const Pose pose = shape_pose(c->object(), c->center);
                def.position = pose.position;
                def.rotation = pose.rotation;
                def.user = encode(c->object().id());
                c->body_ = world().create(def);
            }
            continue;
        }
        std::vector<Wall> walls;
        walls.reserve(group.size());
        for (Collider* c : group) {
            const Pose pose = shape_pose(c->object(), c->center);
            walls.push_back({pose.position, pose.rotation, encode(c->object().id())});
        }
        WallsDef def;
        def.walls = walls;
        def.half_extents = half;
        const BodyId set = world().create_walls(def);
        for (Collider* c : group) {
            c->body_ = set;
            impl_->set_of[c] = set;
        }
        impl_->sets[set.index] = std::move(group);
    }
}

void PhysicsSystem::step(float) {
    build_pending();
    // Kinematic bodies follow their objects only: a held item goes where its holder's hand is,
    // an agent walks the ghost. A velocity set on one (the aircraft's engine) carries its object,
    // and with it what rides it, before any body follows; a body left to move by itself would
    // wander off its object, and write that back.
    const float dt = world().time_step();
    for (RigidBody* r : impl_->kinematic) {
        const Vec3 v = world().velocity(r->body_);
        const Object o = r->object();
        if (v != Vec3(0)) vd::world().place(o.id(), o.position() + v * dt, o.rotation());
    }
    for (RigidBody* r : impl_->kinematic) {
        const Object o = r->object();
        const Vec3 target = o.position() + o.rotation() * r->center_;
        const Pose now = world().transform(r->body_);
        if (glm::distance(now.position, target) > 1e-4f || std::abs(glm::dot(now.rotation, o.rotation())) < 0.999999f)
            world().move_to(r->body_, target, o.rotation());
    }
    world().step();
    for (const Move& m : world().moves()) {
        const ObjectId id = decode(m.user);
        auto* n = vd::world().node(id);
        if (!n || world().type(m.body) != Type::Dynamic) continue;
        Object o(id);
        RigidBody* r = o.get<RigidBody>();
        const Vec3 center = r ? r->center_ : Vec3(0);
        vd::world().place(id, m.pose.position - m.pose.rotation * center, m.pose.rotation);
    }
    // Copied: a handler may change the world, which is allowed now that the step is over.
    std::vector<Contact> begins(world().contact_begins().begin(), world().contact_begins().end());
    for (const Contact& c : begins) {
        const Object a(decode(c.user_a)), b(decode(c.user_b));
        auto deliver = [](Object self, Object other) {
            for (std::size_t i = 0; i < self.component_count(); ++i) {
                Component* comp = self.component(i);
                if (comp && comp->live()) comp->on_contact_begin(other);
            }
        };
        deliver(a, b);
        deliver(b, a);
    }
    stats_ = world().stats();
}

void PhysicsSystem::retype(RigidBody& r) {
    std::erase(impl_->kinematic, &r);
    if (r.epoch_ != epoch_ || !r.body_ || !world().set_type(r.body_, r.kinematic_ ? Type::Kinematic : Type::Dynamic)) {
        refresh(r.object());  // no body yet: it is built of the new kind
        return;
    }
    if (r.kinematic_) impl_->kinematic.push_back(&r);
}

void PhysicsSystem::moved(Object object) {
    const auto* n = vd::world().node(object.id());
    if (!n) return;
    for (const auto& c : n->components) {
        if (auto* r = dynamic_cast<RigidBody*>(c.get()); r && r->body_ && r->epoch_ == epoch_) {
            world().set_transform(r->body_, object.position() + object.rotation() * r->center_, object.rotation());
            return;
        }
    }
    for (const auto& c : n->components) {
        auto* col = dynamic_cast<Collider*>(c.get());
        if (!col || col->epoch_ != epoch_) continue;
        if (impl_->set_of.count(col)) {
            rebuild(object);  // a wall that moves leaves its set
            return;
        }
        if (col->body_) {
            const Pose pose = shape_pose(object, col->center);
            world().set_transform(col->body_, pose.position, pose.rotation);
        }
    }
}

// ---------------------------------------------------------------- components

void Collider::on_enable() {
    if (auto* s = system()) s->refresh(object());
}
void Collider::on_disable() {
    // A collider of an earlier physics world (a scene being torn down) has nothing here.
    if (auto* s = system(); s && epoch_ == s->epoch()) s->refresh(object());
}
void Collider::on_destroy() {
    if (auto* s = system(); s && epoch_ == s->epoch()) s->drop(*this);
}
void Collider::on_transform_set() {
    // One with nothing in this world yet (a wall just cloned, waiting for its set) has nothing to
    // move; what the object has is moved by its own components' hooks, all called with this one.
    if (auto* s = system(); s && epoch_ == s->epoch()) s->moved(object());
}

void RigidBody::fields(Fields& f) {
    f.field("mass", mass, kPositive);
    f.field("use_gravity", gravity_);
    f.field("kinematic", kinematic_);
    f.field("lock_rotation", lock_rotation);
    f.field("drag", drag, kShare);
    f.field("friction", friction, kNonNegative);
    f.field("bounciness", bounciness, kShare);  // above 1 a bounce would add energy
}

void RigidBody::on_enable() {
    if (auto* s = system()) s->refresh(object());
}
void RigidBody::on_disable() {
    if (auto* s = system(); s && epoch_ == s->epoch()) s->refresh(object());
}
void RigidBody::on_destroy() {
    if (auto* s = system(); s && epoch_ == s->epoch()) s->drop(*this);
}
void RigidBody::on_transform_set() {
    if (auto* s = system(); s && epoch_ == s->epoch()) s->moved(object());
}

bool RigidBody::has_body() const {
    auto* s = system();
    return s && body_ && epoch_ == s->epoch();
}

Vec3 RigidBody::velocity() const { return has_body() ? system()->world().velocity(body_) : pending_velocity_; }

void RigidBody::set_velocity(Vec3 v) {
    pending_velocity_ = v;
    if (has_body()) system()->world().set_velocity(body_, v);
}

void RigidBody::set_gravity(bool on) {
    gravity_ = on;
    if (has_body()) system()->world().set_gravity(body_, on);
}

void RigidBody::set_kinematic(bool on) {
    if (kinematic_ == on) return;
    kinematic_ = on;
    // The body changes kind at once and at rest: an item taken while it still falls or slides
    // must not keep that speed in the hand, and a velocity set right after the switch (a drop's
    // push) is the new body's.
    pending_velocity_ = Vec3(0);
    if (auto* s = system(); s && live()) s->retype(*this);
}

void RigidBody::walk(Vec3 v) {
    if (has_body()) system()->world().walk(body_, v);
}

PhysicsSystem* system() { return vd::world().system<PhysicsSystem>(); }

void register_components() {
    register_component<BoxCollider>();
    register_component<CapsuleCollider>();
    register_component<SphereCollider>();
    register_component<RigidBody>();
}

void install_system() { vd::world().add_system(std::make_unique<PhysicsSystem>()); }

void install_console() {
    add_console_setup([](Console& console) {
        console.add("physics", [](std::string_view) -> nlohmann::json {
            auto* s = system();
            if (!s) return error_answer("no physics in this process");
            const Stats& st = s->last_stats();
            return {{"static", st.static_bodies},      {"kinematic", st.kinematic_bodies},
                    {"dynamic", st.dynamic_bodies},    {"disabled", st.disabled_bodies},
                    {"walls", st.walls},               {"touching", st.touching},
                    {"contacts_begun", st.begins},     {"step_ms", st.step_ms}};
        });
    });
}

}  // namespace vd::physics
