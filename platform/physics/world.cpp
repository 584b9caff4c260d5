// The world: Bullet's set-up, the step, and what the caller reads after it.
#include <algorithm>
#include <chrono>

#include "platform/physics/impl.h"

namespace vd::physics {

namespace {

// A point counts as touching within this gap, units: a swept body stopped by continuous
// collision detection rests a little short of the surface, and its contact may carry no impulse.
constexpr btScalar touch_distance = 0.02f;

// Predictive contacts of the swept path do not say which child of a compound they met: take the
// child box nearest to the point, within `reach` units (the swept sphere's radius and more).
int nearest_child(const btCompoundShape& compound, const btBoxShape& box, const btVector3& point) {
    // Visits the tree leaves that overlap the search volume and keeps the child whose box is
    // closest. The point is moved into each child's own frame, so rotated children are measured
    // correctly.
    struct Nearest : btDbvt::ICollide {
        const btCompoundShape* compound = nullptr;
        btVector3 point, half;
        int best = -1;
        btScalar best_gap = BT_LARGE_FLOAT;
        void Process(const btDbvtNode* leaf) override {
            const btVector3 local = compound->getChildTransform(leaf->dataAsInt).invXform(point);
            // Distance past the box on each axis, zero within it. With half extents of 1 and a
            // local point at (1.5, 0.2, 0), this is (0.5, 0, 0), a squared gap of 0.25.
            const btVector3 outside(std::max(btFabs(local.x()) - half.x(), btScalar(0)),
                                    std::max(btFabs(local.y()) - half.y(), btScalar(0)),
                                    std::max(btFabs(local.z()) - half.z(), btScalar(0)));
            if (outside.length2() < best_gap) {
                best_gap = outside.length2();
                best = leaf->dataAsInt;
            }
        }
    };
    constexpr btScalar reach = 1.0f;
    Nearest nearest;
    nearest.compound = &compound;
    nearest.point = point;
    // One box stands for every child, so all the children of a compound must share this size.
    nearest.half = box.getHalfExtentsWithMargin();
    const btDbvt* tree = compound.getDynamicAabbTree();
    tree->collideTV(tree->m_root, btDbvtVolume::FromCR(point, reach), nearest);
    // When no child lies within reach, best is still -1; child 0 is returned so that the caller
    // can index with the result.
    return std::max(nearest.best, 0);
}

}  // namespace

// Once installed, this callback replaces Bullet's own group and mask test, so that test has to be
// made here too. Both directions must agree: group 2 with mask 4 against group 4 with mask 1 is
// refused, because 2 & 1 is 0. The caller's filter comes last and sees only pairs that passed the
// rest.
bool PairFilter::needBroadphaseCollision(btBroadphaseProxy* a, btBroadphaseProxy* b) const {
    if ((a->m_collisionFilterGroup & b->m_collisionFilterMask) == 0 ||
        (b->m_collisionFilterGroup & a->m_collisionFilterMask) == 0) {
        return false;
    }
    const auto* object_a = static_cast<const btCollisionObject*>(a->m_clientObject);
    const auto* object_b = static_cast<const btCollisionObject*>(b->m_clientObject);
    if (object_a->isStaticOrKinematicObject() && object_b->isStaticOrKinematicObject()) {
        return false;
    }
    if (!impl->def.filter) return true;
    return impl->def.filter(impl->id_of(object_a), impl->id_of(object_b));
}

// Widens the gap at which Bullet drops a contact point, so that points slightly off the surface
// survive until scan_contacts() reads them. Both objects must already carry their slot index as
// user index.
btPersistentManifold* Dispatcher::getNewManifold(const btCollisionObject* a, const btCollisionObject* b) {
    btPersistentManifold* manifold = btCollisionDispatcher::getNewManifold(a, b);
    const auto inner = [&](const btCollisionObject* object) {
        return impl->slots[static_cast<std::size_t>(object->getUserIndex())].inner_radius;
    };
    // The smaller inner radius caps the reach, so a thin body does not hold on to contacts further
    // away than its own size. The max below means the threshold is raised but never lowered.
    const btScalar reach = std::min({contact_reach, btScalar(inner(a)), btScalar(inner(b))});
    manifold->setContactBreakingThreshold(std::max(manifold->getContactBreakingThreshold(), reach));
    return manifold;
}

// Bullet keeps plain pointers to the dispatcher, broadphase, solver and pair filter, so these must
// stay at the same address for as long as the world uses them.
World::Impl::Impl(const WorldDef& d) : def(d) {
    pair_filter.impl = this;
    dispatcher.impl = this;
    broadphase.getOverlappingPairCache()->setOverlapFilterCallback(&pair_filter);
    world = std::make_unique<btDiscreteDynamicsWorld>(&dispatcher, &broadphase, &solver,
                                                      &configuration);
    world->setGravity(to_bt(def.gravity));
    // On, Bullet recomputes the bounding box of every static wall each step (4–5× the cost).
    world->setForceUpdateAllAabbs(false);
}

// Objects leave the world while it still exists. Bullet's own destructor walks the objects it
// still lists, and would otherwise reach ones already freed with their slots.
World::Impl::~Impl() {
    for (Slot& slot : slots) {
        if (slot.alive && slot.enabled) remove(slot);
    }
}

// An id's index is the slot's position plus one, and index 0 means no body. The generation catches
// stale ids: {3, 1} looks in slots[2], and gives null once that slot has been released and its
// generation is 2.
Slot* World::Impl::find(BodyId id) {
    if (id.index == 0 || id.index > slots.size()) return nullptr;
    Slot& slot = slots[id.index - 1];
    return slot.alive && slot.generation == id.generation ? &slot : nullptr;
}

const Slot* World::Impl::find(BodyId id) const {
    return const_cast<World::Impl*>(this)->find(id);
}

// Unlike find(), checks nothing: the object must belong to a slot, with the zero-based slot
// position as its user index.
BodyId World::Impl::id_of(const btCollisionObject* object) const {
    const auto index = static_cast<std::uint32_t>(object->getUserIndex());
    return {index + 1, slots[index].generation};
}

// Takes the most recently freed slot first, and grows the table only when none is free. The slot
// keeps the generation release_slot() gave it, so ids of its former body do not match.
BodyId World::Impl::take_slot() {
    std::uint32_t index;
    if (free_slots.empty()) {
        index = static_cast<std::uint32_t>(slots.size());
        slots.emplace_back();
    } else {
        index = free_slots.back();
        free_slots.pop_back();
    }
    Slot& slot = slots[index];
    slot.alive = true;
    return {index + 1, slot.generation};
}

// Resetting the slot lets go of its body or walls, so they must be out of the Bullet world before
// this is called.
void World::Impl::release_slot(BodyId id) {
    Slot& slot = slots[id.index - 1];
    const std::uint32_t generation = slot.generation + 1;
    slot = Slot{};
    // Generation 0 is skipped when the counter wraps: after 4294967295 comes 1.
    slot.generation = generation == 0 ? 1 : generation;
    free_slots.push_back(id.index - 1);
}

// A slot without a body must have walls. The lock is held because adding an object can run the
// caller's filter through PairFilter, and step() must not start from inside it.
void World::Impl::add(Slot& slot) {
    Lock lock(*this);
    // Bullet stores groups and masks as int. The cast keeps the bits, and cast_ray() casts back
    // before testing them.
    const int layer = static_cast<int>(slot.layer);
    const int mask = static_cast<int>(slot.mask);
    if (slot.body) {
        world->addRigidBody(slot.body.get(), layer, mask);
        return;
    }
    for (Piece& piece : slot.walls->pieces) {
        world->addCollisionObject(piece.object.get(), layer, mask);
    }
}

void World::Impl::remove(Slot& slot) {
    Lock lock(*this);
    if (slot.body) {
        // Also takes the body off the list of those the dynamics world integrates.
        world->removeRigidBody(slot.body.get());
        return;
    }
    for (Piece& piece : slot.walls->pieces) world->removeCollisionObject(piece.object.get());
}

// Call it while the object is still in the world, because its manifolds go when it is removed. A
// sleeping body would not notice that what it rested on has gone, and would hang in the air.
void World::Impl::wake_touching(const btCollisionObject* object) {
    const int count = dispatcher.getNumManifolds();
    for (int i = 0; i < count; ++i) {
        const btPersistentManifold* manifold = dispatcher.getManifoldByIndexInternal(i);
        const btCollisionObject* other = manifold->getBody0() == object   ? manifold->getBody1()
                                         : manifold->getBody1() == object ? manifold->getBody0()
                                                                          : nullptr;
        if (other && !other->isStaticOrKinematicObject()) {
            const_cast<btCollisionObject*>(other)->activate(true);
        }
    }
}

// Turns a Bullet contact into a wall's index within its WallSet. A negative piece index marks an
// object that is not part of a wall set, and gives 0. In a compound, the child is an offset from
// the piece's first entry: first 8 and child 3 read order[11].
std::uint32_t World::Impl::wall_of(const btCollisionObject* object, int child,
                                   const btVector3& point) const {
    const int piece_index = object->getUserIndex2();
    if (piece_index < 0) return 0;
    const WallSet& set = *slots[static_cast<std::size_t>(object->getUserIndex())].walls;
    const Piece& piece = set.pieces[static_cast<std::size_t>(piece_index)];
    if (!piece.compound) return set.order[piece.first];
    if (child < 0 || child >= piece.compound->getNumChildShapes()) {
        // The point comes in world space, but nearest_child() measures in the compound's frame.
        child = nearest_child(*piece.compound, *set.box,
                              object->getWorldTransform().invXform(point));
    }
    return set.order[piece.first + static_cast<std::uint32_t>(child)];
}

// Each wall has its own user value, while a body has one for the whole slot. The generation is not
// checked, so the side must come from a body that is alive now.
std::uint64_t World::Impl::user_of(const Side& side) const {
    const Slot& slot = slots[side.index - 1];
    return slot.walls ? slot.walls->users[side.wall] : slot.user;
}

// Finds the touches that began this step. It gathers the current ones, sorts them, drops repeats,
// and compares them with the previous step's list, which is sorted the same way.
void World::Impl::scan_contacts() {
    scratch.clear();
    const int count = dispatcher.getNumManifolds();
    for (int i = 0; i < count; ++i) {
        const btPersistentManifold* manifold = dispatcher.getManifoldByIndexInternal(i);
        const btCollisionObject* object_a = manifold->getBody0();
        const btCollisionObject* object_b = manifold->getBody1();
        for (int p = 0; p < manifold->getNumContacts(); ++p) {
            const btManifoldPoint& point = manifold->getContactPoint(p);
            // A point further off still counts if it pushed: a gap of 0.05 is dropped with no
            // impulse, but kept with an impulse of 1.2.
            if (point.getDistance() > touch_distance && point.getAppliedImpulse() <= 0) continue;
            const BodyId a = id_of(object_a), b = id_of(object_b);
            Touch touch{{a.index, a.generation,
                         wall_of(object_a, point.m_index0, point.getPositionWorldOnA())},
                        {b.index, b.generation,
                         wall_of(object_b, point.m_index1, point.getPositionWorldOnB())}};
            // Bullet's normal points from B towards A; negated, it points from a to b. The user
            // values stay 0 until the touch proves to be new.
            Contact contact{a, b, 0, 0,
                            to_glm((point.getPositionWorldOnA() + point.getPositionWorldOnB()) * 0.5f),
                            -to_glm(point.m_normalWorldOnB)};
            // Puts the smaller side first, so a pair is the same touch whichever way round Bullet
            // lists it. The normal turns with the swap and still points from a to b.
            if (touch.b < touch.a) {
                std::swap(touch.a, touch.b);
                std::swap(contact.a, contact.b);
                contact.normal = -contact.normal;
            }
            scratch.emplace_back(touch, contact);
        }
    }
    std::sort(scratch.begin(), scratch.end(),
              [](const auto& x, const auto& y) { return x.first < y.first; });

    std::vector<Touch>& now = next;
    now.clear();
    std::size_t old = 0;
    for (std::size_t i = 0; i < scratch.size(); ++i) {
        const Touch& touch = scratch[i].first;
        // Several points between the same two sides are neighbours after the sort, and count as
        // one touch.
        if (!now.empty() && now.back() == touch) continue;
        now.push_back(touch);
        while (old < touching.size() && touching[old] < touch) ++old;
        // Both lists are walked once, in step. If the last step had A and C and this one has A, B
        // and C, the old position stops at C while B is looked up, so only B begins.
        if (old < touching.size() && touching[old] == touch) continue;
        Contact contact = scratch[i].second;
        contact.user_a = user_of(touch.a);
        contact.user_b = user_of(touch.b);
        begins.push_back(contact);
    }
    // Swapping rather than copying keeps both buffers' memory for the next step.
    touching.swap(now);
}

// Reports bodies that are awake and whose transform differs from the one last reported, so a body
// at rest causes no traffic. Kinematic bodies are included; static ones and wall sets are not.
void World::Impl::collect_moves() {
    for (std::size_t i = 0; i < slots.size(); ++i) {
        Slot& slot = slots[i];
        if (!slot.alive || !slot.enabled || !slot.body || slot.type == Type::Static) continue;
        const btRigidBody& body = *slot.body;
        if (!body.isActive() || body.getWorldTransform() == slot.reported) continue;
        slot.reported = body.getWorldTransform();
        moves.push_back({BodyId{static_cast<std::uint32_t>(i + 1), slot.generation}, slot.user,
                         Pose{to_glm(slot.reported.getOrigin()), to_glm(slot.reported.getRotation())}});
    }
}

World::World(const WorldDef& def) : impl_(std::make_unique<Impl>(def)) {}

World::~World() = default;

// A call made while the world is locked returns at once and leaves the last results as they were.
// Otherwise kinematic bodies are placed first, then Bullet steps, then contacts and moves are
// gathered.
void World::step() {
    Impl& s = *impl_;
    if (s.locked) return;
    const auto start = std::chrono::steady_clock::now();
    Lock lock(s);
    s.moves.clear();
    s.begins.clear();
    const btScalar dt = s.def.time_step;
    for (Slot& slot : s.slots) {
        if (!slot.alive || !slot.enabled || slot.type != Type::Kinematic) continue;
        // Bullet infers the kinematic body's velocity from this move, and pushes with it.
        if (slot.has_target) {
            slot.body->setWorldTransform(slot.target);
            // A target serves for one step and wins over the velocity. Without a new one, the body
            // next moves by its velocity, or stays put if that is zero.
            slot.has_target = false;
        } else if (slot.kinematic_velocity != glm::vec3(0.0f)) {
            btTransform pose = slot.body->getWorldTransform();
            // At 3 units a second and a step of 1/60 s, the body advances 0.05 units. Its rotation
            // is kept.
            pose.setOrigin(pose.getOrigin() + to_bt(slot.kinematic_velocity * dt));
            slot.body->setWorldTransform(pose);
        }
    }
    // No substeps, no interpolation: exactly one step of dt.
    s.world->stepSimulation(dt, 0, dt);
    s.scan_contacts();
    s.collect_moves();
    s.step_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                    .count();
}

bool World::stepping() const { return impl_->locked; }

float World::time_step() const { return impl_->def.time_step; }

// A view of the step's own buffer, which the next step() clears and refills; copy what must last
// longer. The same goes for contact_begins().
std::span<const Move> World::moves() const { return impl_->moves; }

std::span<const Contact> World::contact_begins() const { return impl_->begins; }

std::optional<Hit> World::cast_ray(glm::vec3 from, glm::vec3 to, std::uint32_t mask) const {
    struct Closest : btCollisionWorld::ClosestRayResultCallback {
        Closest(const btVector3& f, const btVector3& t, std::uint32_t m)
            : ClosestRayResultCallback(f, t), layers(m) {}
        // Replaces Bullet's two-way test: only the object's group counts, not its own mask, and
        // the caller's pair filter is not asked.
        bool needsCollision(btBroadphaseProxy* proxy) const override {
            return (static_cast<std::uint32_t>(proxy->m_collisionFilterGroup) & layers) != 0;
        }
        btScalar addSingleResult(btCollisionWorld::LocalRayResult& result, bool normal_in_world) override {
            // Only ever called with a hit nearer than the last; a compound names its child here.
            child = result.m_localShapeInfo ? result.m_localShapeInfo->m_triangleIndex : -1;
            return ClosestRayResultCallback::addSingleResult(result, normal_in_world);
        }
        std::uint32_t layers;
        int child = -1;
    };
    const Impl& s = *impl_;
    Closest closest(to_bt(from), to_bt(to), mask);
    s.world->rayTest(closest.m_rayFromWorld, closest.m_rayToWorld, closest);
    if (!closest.hasHit()) return std::nullopt;
    const btCollisionObject* object = closest.m_collisionObject;
    const BodyId body = s.id_of(object);
    const Side side{body.index, body.generation,
                    s.wall_of(object, closest.child, closest.m_hitPointWorld)};
    // The fraction runs from 0 at `from` to 1 at `to`: a ray from x = 0 to x = 10 that hits at 2.5
    // gives 0.25.
    return Hit{body, s.user_of(side), to_glm(closest.m_hitPointWorld),
               to_glm(closest.m_hitNormalWorld.normalized()), closest.m_closestHitFraction};
}

// A disabled body is counted under its type as well as among the disabled. A wall set is one body,
// and its walls are counted separately.
Stats World::stats() const {
    const Impl& s = *impl_;
    Stats stats;
    for (const Slot& slot : s.slots) {
        if (!slot.alive) continue;
        switch (slot.type) {
            case Type::Static: ++stats.static_bodies; break;
            case Type::Kinematic: ++stats.kinematic_bodies; break;
            case Type::Dynamic: ++stats.dynamic_bodies; break;
        }
        if (!slot.enabled) ++stats.disabled_bodies;
        if (slot.walls) stats.walls += static_cast<int>(slot.walls->users.size());
    }
    stats.touching = static_cast<int>(s.touching.size());
    stats.begins = static_cast<int>(s.begins.size());
    stats.step_ms = s.step_ms;
    return stats;
}

}  // namespace vd::physics
