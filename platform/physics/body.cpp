// Bodies: creation from a definition, the operations on them, and the character helper.
#include <algorithm>

#include "platform/physics/impl.h"

namespace vd::physics {

namespace {

// Below this a body does not count as moving, units/s and rad/s. Bullet's defaults (0.8 and 1.0)
// put a body lifted or drifting slowly to sleep, and it stops.
constexpr btScalar sleep_speed = 0.05f;

float inner_radius(const Shape& shape) {
    if (shape.kind != ShapeKind::Box) return shape.radius;
    return std::min({shape.half_extents.x, shape.half_extents.y, shape.half_extents.z});
}

std::unique_ptr<btCollisionShape> make_shape(const Shape& shape) {
    switch (shape.kind) {
        case ShapeKind::Capsule:
            // Bullet's height is that of the cylinder between the two half spheres.
            return std::make_unique<btCapsuleShape>(
                shape.radius, std::max(shape.height - 2.0f * shape.radius, 0.0f));
        case ShapeKind::Sphere:
            return std::make_unique<btSphereShape>(shape.radius);
        case ShapeKind::Box:
            break;
    }
    auto box = std::make_unique<btBoxShape>(to_bt(shape.half_extents));
    // The default margin (0.04 units) lies inside the box and would swallow a small one.
    const float inner = inner_radius(shape);
    if (inner < 0.2f) box->setMargin(0.2f * inner);
    return box;
}

}  // namespace

Shape Shape::box(glm::vec3 half_extents) {
    Shape shape;
    shape.half_extents = half_extents;
    return shape;
}

Shape Shape::capsule(float radius, float height) {
    Shape shape;
    shape.kind = ShapeKind::Capsule;
    shape.radius = radius;
    shape.height = height;
    return shape;
}

Shape Shape::sphere(float radius) {
    Shape shape;
    shape.kind = ShapeKind::Sphere;
    shape.radius = radius;
    return shape;
}

BodyDef character_def(glm::vec3 position, float height, float radius) {
    BodyDef def;
    def.shape = Shape::capsule(radius, height);
    def.position = position;
    def.mass = 70.0f;  // kg: pushes items aside and is barely moved by them
    def.friction = 0.0f;
    def.angular_factor = glm::vec3(0.0f);
    return def;
}

void World::Impl::apply_type(Slot& slot, Type type) {
    btRigidBody& body = *slot.body;
    slot.type = type;
    slot.kinematic_velocity = glm::vec3(0.0f);
    slot.has_target = false;
    body.setLinearVelocity(btVector3(0, 0, 0));
    body.setAngularVelocity(btVector3(0, 0, 0));
    const int flags = body.getCollisionFlags() & ~(btCollisionObject::CF_STATIC_OBJECT |
                                                   btCollisionObject::CF_KINEMATIC_OBJECT);
    if (type == Type::Dynamic) {
        btVector3 inertia(0, 0, 0);
        slot.shape->calculateLocalInertia(slot.mass, inertia);
        body.setMassProps(slot.mass, inertia);
        body.setCollisionFlags(flags);
        body.forceActivationState(ACTIVE_TAG);
        body.setDeactivationTime(0);
        // The sweep runs only in steps where the body moves farther than its inner radius;
        // its sphere is a little smaller than the body, so that it ignores resting contacts.
        body.setCcdMotionThreshold(slot.ccd ? slot.inner_radius : 0);
        body.setCcdSweptSphereRadius(slot.ccd ? 0.9f * slot.inner_radius : 0);
    } else {
        // Mass 0 makes Bullet mark the body static; the flags below say what it is.
        body.setMassProps(0, btVector3(0, 0, 0));
        body.setCollisionFlags(flags | (type == Type::Static ? btCollisionObject::CF_STATIC_OBJECT
                                                             : btCollisionObject::CF_KINEMATIC_OBJECT));
        // A static body not asleep costs a bounding-box update every step.
        body.forceActivationState(type == Type::Static ? ISLAND_SLEEPING : DISABLE_DEACTIVATION);
        body.setCcdMotionThreshold(0);
    }
    body.updateInertiaTensor();
    // After the mass: Bullet stores gravity as a force.
    body.setGravity(type == Type::Dynamic && slot.gravity ? to_bt(def.gravity) : btVector3(0, 0, 0));
    body.setInterpolationWorldTransform(body.getWorldTransform());
    body.setInterpolationLinearVelocity(btVector3(0, 0, 0));
    body.setInterpolationAngularVelocity(btVector3(0, 0, 0));
}

BodyId World::create(const BodyDef& def) {
    Impl& s = *impl_;
    if (s.locked) return {};
    const BodyId id = s.take_slot();
    Slot& slot = s.slots[id.index - 1];
    slot.enabled = def.enabled;
    slot.gravity = def.gravity;
    slot.ccd = def.ccd;
    slot.mass = def.mass > 0.0f ? def.mass : 1.0f;
    slot.layer = def.layer;
    slot.mask = def.mask;
    slot.user = def.user;
    slot.shape = make_shape(def.shape);
    slot.inner_radius = inner_radius(def.shape);

    btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, slot.shape.get());
    info.m_startWorldTransform = btTransform(to_bt(glm::normalize(def.rotation)), to_bt(def.position));
    info.m_friction = def.friction;
    info.m_restitution = def.restitution;
    info.m_linearDamping = def.linear_damping;
    info.m_angularDamping = def.angular_damping;
    info.m_linearSleepingThreshold = sleep_speed;
    info.m_angularSleepingThreshold = sleep_speed;
    slot.body = std::make_unique<btRigidBody>(info);
    btRigidBody& body = *slot.body;
    body.setUserIndex(static_cast<int>(id.index - 1));
    body.setUserIndex2(-1);
    body.setAngularFactor(to_bt(def.angular_factor));
    // Gravity is each body's own: the world must not overwrite it when the body comes back.
    body.setFlags(body.getFlags() | BT_DISABLE_WORLD_GRAVITY);
    s.apply_type(slot, def.type);
    if (def.type == Type::Dynamic) body.setLinearVelocity(to_bt(def.velocity));
    if (def.type == Type::Kinematic) slot.kinematic_velocity = def.velocity;
    slot.reported = body.getWorldTransform();
    if (slot.enabled) s.add(slot);
    return id;
}

bool World::destroy(BodyId id) {
    Impl& s = *impl_;
    Slot* slot = s.find(id);
    if (!slot || s.locked) return false;
    if (slot->enabled) {
        if (slot->body) s.wake_touching(slot->body.get());
        s.remove(*slot);
    }
    s.release_slot(id);
    return true;
}

bool World::valid(BodyId id) const { return impl_->find(id) != nullptr; }

bool World::set_transform(BodyId id, glm::vec3 position, glm::quat rotation) {
    Impl& s = *impl_;
    Slot* slot = s.find(id);
    if (!slot || s.locked || !slot->body) return false;
    btRigidBody& body = *slot->body;
    const btTransform pose(to_bt(glm::normalize(rotation)), to_bt(position));
    body.setWorldTransform(pose);
    body.setInterpolationWorldTransform(pose);
    slot->reported = pose;
    slot->has_target = false;
    if (slot->type != Type::Static) body.activate(true);
    if (slot->enabled) {
        // Static bodies' boxes are not refreshed by the step.
        s.world->updateSingleAabb(&body);
        s.wake_touching(&body);
    }
    return true;
}

bool World::move_to(BodyId id, glm::vec3 position, glm::quat rotation) {
    Impl& s = *impl_;
    Slot* slot = s.find(id);
    if (!slot || s.locked || slot->type != Type::Kinematic) return false;
    slot->target = btTransform(to_bt(glm::normalize(rotation)), to_bt(position));
    slot->has_target = true;
    return true;
}

Pose World::transform(BodyId id) const {
    const Slot* slot = impl_->find(id);
    if (!slot || !slot->body) return {};
    const btTransform& pose = slot->body->getWorldTransform();
    return {to_glm(pose.getOrigin()), to_glm(pose.getRotation())};
}

bool World::set_velocity(BodyId id, glm::vec3 velocity) {
    Impl& s = *impl_;
    Slot* slot = s.find(id);
    if (!slot || s.locked || !slot->body || slot->type == Type::Static) return false;
    if (slot->type == Type::Kinematic) {
        slot->kinematic_velocity = velocity;
    } else {
        slot->body->setLinearVelocity(to_bt(velocity));
        slot->body->activate(true);
    }
    return true;
}

glm::vec3 World::velocity(BodyId id) const {
    const Slot* slot = impl_->find(id);
    if (!slot || !slot->body || slot->type == Type::Static) return glm::vec3(0.0f);
    if (slot->type == Type::Kinematic) return slot->kinematic_velocity;
    return to_glm(slot->body->getLinearVelocity());
}

bool World::set_gravity(BodyId id, bool on) {
    Impl& s = *impl_;
    Slot* slot = s.find(id);
    if (!slot || s.locked || !slot->body) return false;
    slot->gravity = on;
    if (slot->type == Type::Dynamic) {
        slot->body->setGravity(on ? to_bt(s.def.gravity) : btVector3(0, 0, 0));
        slot->body->activate(true);
    }
    return true;
}

bool World::gravity(BodyId id) const {
    const Slot* slot = impl_->find(id);
    return slot && slot->body && slot->gravity;
}

bool World::set_type(BodyId id, Type type) {
    Impl& s = *impl_;
    Slot* slot = s.find(id);
    if (!slot || s.locked || !slot->body) return false;
    if (slot->type == type) return true;
    // Bullet sorts bodies by kind as they enter the world: leave and come back.
    if (slot->enabled) s.remove(*slot);
    s.apply_type(*slot, type);
    if (slot->enabled) s.add(*slot);
    return true;
}

Type World::type(BodyId id) const {
    const Slot* slot = impl_->find(id);
    return slot ? slot->type : Type::Static;
}

bool World::set_enabled(BodyId id, bool on) {
    Impl& s = *impl_;
    Slot* slot = s.find(id);
    if (!slot || s.locked) return false;
    if (slot->enabled == on) return true;
    slot->enabled = on;
    if (!on) {
        if (slot->body) s.wake_touching(slot->body.get());
        s.remove(*slot);
        return true;
    }
    s.add(*slot);
    if (slot->body && slot->type == Type::Dynamic) slot->body->activate(true);
    return true;
}

bool World::enabled(BodyId id) const {
    const Slot* slot = impl_->find(id);
    return slot && slot->enabled;
}

std::uint64_t World::user(BodyId id) const {
    const Slot* slot = impl_->find(id);
    return slot ? slot->user : 0;
}

bool World::walk(BodyId id, glm::vec3 velocity) {
    const glm::vec3 now = this->velocity(id);
    return set_velocity(id, {velocity.x, now.y, velocity.z});
}

}  // namespace vd::physics
