// Bodies: falling, lifting, teleports, type and enable switches, ids, the world's lock.
#include <gtest/gtest.h>

#include "tests/physics/scene.h"

namespace vd::physics {
namespace {

using scene::add_floor;
using scene::item_def;

// Steps small physics worlds and checks how single bodies behave, through the ids, poses, moves
// and stats that the world hands out. Each test builds its own world, adds bodies from
// definitions, steps it at 60 steps a second and compares the result with a height or distance
// worked out by hand. The floor's top is at y = 0, so a resting body's centre sits at its half
// height. Moves describe the latest step alone, and the last test shows that changes are accepted
// between steps but refused during one.
void run(World& world, int steps) {
    for (int i = 0; i < steps; ++i) world.step();
}

TEST(Body, DroppedItemFallsComesToRestOnTheFloorAndStopsReportingMoves) {
    World world;
    add_floor(world);
    BodyDef def = item_def({0, 3, 0}, 42);
    def.velocity = {0, 0, 2};
    const BodyId item = world.create(def);

    world.step();
    // A falling body moves in its first step. The floor is static and gives no entry, so exactly
    // one move is expected.
    ASSERT_EQ(world.moves().size(), 1u);
    EXPECT_EQ(world.moves()[0].body, item);
    EXPECT_EQ(world.moves()[0].user, 42u);
    // The reported pose has to equal the body's own transform exactly, since a user may read
    // either.
    EXPECT_EQ(world.moves()[0].pose.position, world.transform(item).position);
    EXPECT_LT(world.moves()[0].pose.position.y, 3.0f);

    // Five seconds leave time for the fall from y = 3, the slide from the forward velocity and the
    // settling.
    run(world, 5 * 60);
    EXPECT_NEAR(world.transform(item).position.y, 0.25f, 0.02f);
    EXPECT_GT(world.transform(item).position.z, 0.5f) << "it kept its forward velocity while falling";
    EXPECT_LT(glm::length(world.velocity(item)), 0.05f);
    // One more step is taken so that the move list belongs to a step in which the item was already
    // at rest.
    world.step();
    EXPECT_TRUE(world.moves().empty()) << "a body at rest is not reported";
}

TEST(Body, ThinAndNarrowBoxesDroppedOnTheFloorRestOnItLevel) {
    // Items as small as keys and letters: a narrow side shorter than the contact reach must not
    // leave the box standing on one line of contact points, where it rolls over and sinks.
    struct Case {
        glm::vec3 half;
        float drop;  // gap under the box when it lets go, units
        float mass;
        float yaw = 0.0f;  // degrees about y
    };
    const Case cases[] = {
        {{0.05f, 0.025f, 0.15f}, 0.005f, 0.1f},  // the satellite key
        {{0.05f, 0.025f, 0.15f}, 1.0f, 0.1f, 30.0f},
        {{0.05f, 0.05f, 0.15f}, 0.005f, 0.1f},
        {{0.1f, 0.025f, 0.15f}, 0.005f, 0.1f},
        {{0.15f, 0.01f, 0.2f}, 0.2f, 0.05f},    // a letter
        {{0.03f, 0.03f, 0.3f}, 0.3f, 0.2f},     // a rod
        {{0.04f, 0.02f, 0.04f}, 0.1f, 0.02f},   // a coin-sized box
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "half extents " << c.half.x << " " << c.half.y << " "
                                        << c.half.z << ", dropped from " << c.drop
                                        << ", turned " << c.yaw);
        World world;
        add_floor(world);
        BodyDef def;
        def.shape = Shape::box(c.half);
        // The floor is at y = 0, so the centre starts at half height plus gap: for the first key
        // 0.025 + 0.005 = 0.03.
        def.position = {3.0f, c.half.y + c.drop, -2.0f};
        def.mass = c.mass;
        def.rotation = glm::angleAxis(glm::radians(c.yaw), glm::vec3(0, 1, 0));
        const BodyId box = world.create(def);
        run(world, 5 * 60);
        const Pose pose = world.transform(box);
        // The tolerance is far below the thinnest half height, 0.01, so a box that sinks in or
        // stands on an edge is caught.
        EXPECT_NEAR(pose.position.y, c.half.y, 0.003f);
        // The box's own up axis in world space. Its y is the cosine of the tilt, and 2 degrees
        // gives about 0.9994; a turn about y does not change it.
        const glm::vec3 up = pose.rotation * glm::vec3(0, 1, 0);
        EXPECT_GT(up.y, std::cos(glm::radians(2.0f))) << "it tipped over";
        EXPECT_LT(glm::length(world.velocity(box)), 0.01f);
    }
}

TEST(Body, GravityOffAndAVelocityLiftAStandingCharacterSteadily) {
    for (const bool walking : {false, true}) {
        for (const float lift : {0.5f, 3.0f}) {
            SCOPED_TRACE(testing::Message() << "lift " << lift << (walking ? ", walking" : ""));
            World world;
            add_floor(world);
            const BodyId player = world.create(character_def({0, 0.9f, 0}));
            // The character settles on the floor first, so that y0 is its true standing height and
            // not the spawn height.
            run(world, 30);
            const float y0 = world.transform(player).position.y;
            ASSERT_TRUE(world.set_gravity(player, false));
            ASSERT_TRUE(world.set_velocity(player, {0, lift, 0}));
            // Four seconds: past the two after which a slow body could fall asleep and stop.
            for (int i = 1; i <= 240; ++i) {
                // Walking with a zero stick must leave the vertical velocity alone, or the lift
                // would stall.
                if (walking) world.walk(player, {0, 0, 0});
                world.step();
                // The height is checked at every step: with a lift of 3 the body is 1.5 units up
                // after 30 steps and 12 units up after 240.
                ASSERT_NEAR(world.transform(player).position.y, y0 + lift * i / 60.0f, 0.01f)
                    << "after " << i << " steps";
            }
        }
    }
}

TEST(Body, TeleportedStaticAndKinematicCollidersAreFoundWhereTheyWent) {
    for (const Type type : {Type::Static, Type::Kinematic}) {
        World world;
        BodyDef def;
        def.type = type;
        def.user = 5;
        const BodyId box = world.create(def);
        world.step();
        // The moves change one axis, then another, then all three, so a collider left behind in
        // any direction is noticed.
        for (const glm::vec3 to : {glm::vec3(10, 0, 0), glm::vec3(10, 0, 30), glm::vec3(-7, 2, 3)}) {
            const glm::vec3 from = world.transform(box).position;
            ASSERT_TRUE(world.set_transform(box, to, glm::angleAxis(0.3f, glm::vec3(0, 1, 0))));
            world.step();
            EXPECT_EQ(world.transform(box).position, to);
            // The ray drops from 5 units above to the body's centre, so it can only hit if the
            // collider moved along with the transform.
            const auto here = world.cast_ray(to + glm::vec3(0, 5, 0), to);
            ASSERT_TRUE(here.has_value());
            EXPECT_EQ(here->user, 5u);
            // The place it left must be empty, or rays and bodies would still meet a collider that
            // is no longer there.
            EXPECT_FALSE(world.cast_ray(from + glm::vec3(0, 5, 0), from).has_value());
        }
    }
}

TEST(Body, KinematicBodyMovesByItsVelocityAndIsReported) {
    World world;
    BodyDef def;
    def.type = Type::Kinematic;
    def.gravity = true;  // kinematic bodies ignore it
    def.velocity = {0, 0, 6};
    def.user = 9;
    const BodyId aircraft = world.create(def);
    for (int i = 1; i <= 60; ++i) {
        world.step();
        ASSERT_EQ(world.moves().size(), 1u);
        EXPECT_EQ(world.moves()[0].user, 9u);
    }
    // 60 steps at 6 units a second make 6 units. The y check shows that the gravity flag had no
    // effect.
    EXPECT_NEAR(world.transform(aircraft).position.z, 6.0f, 1e-3f);
    EXPECT_NEAR(world.transform(aircraft).position.y, 0.0f, 1e-6f);
}

TEST(Body, KinematicBodyMovedByVelocityOrMoveToPushesADynamicOne) {
    for (const bool by_velocity : {true, false}) {
        World world;
        add_floor(world);
        BodyDef def;
        def.type = Type::Kinematic;
        def.shape = Shape::box({0.5f, 1.0f, 2.0f});
        def.position = {-2, 1, 0};
        def.velocity = by_velocity ? glm::vec3(2, 0, 0) : glm::vec3(0.0f);
        const BodyId pusher = world.create(def);
        const BodyId item = world.create(item_def({0, 0.25f, 0}, 3));
        for (int i = 1; i <= 120; ++i) {
            // The targets follow the same path as the velocity case, from x = -2 to x = 2 in 120
            // steps, so both ways of moving can share the checks below.
            if (!by_velocity) world.move_to(pusher, {-2 + 2 * i / 60.0f, 1, 0}, {1, 0, 0, 0});
            world.step();
        }
        EXPECT_NEAR(world.transform(pusher).position.x, 2.0f, 1e-3f);
        // The pusher's face is at x = 2.5; the item does not sink into it.
        EXPECT_GE(world.transform(item).position.x, 2.5f + 0.25f - 0.03f) << "by velocity " << by_velocity;
    }
}

TEST(Body, SwitchingTypeAtRunTime) {
    World world;
    add_floor(world);
    BodyDef def = item_def({0, 3, 0}, 1);
    def.type = Type::Kinematic;
    const BodyId item = world.create(def);
    run(world, 60);
    EXPECT_FLOAT_EQ(world.transform(item).position.y, 3.0f) << "kinematic bodies do not fall";

    ASSERT_TRUE(world.set_type(item, Type::Dynamic));
    EXPECT_EQ(world.type(item), Type::Dynamic);
    run(world, 120);
    EXPECT_NEAR(world.transform(item).position.y, 0.25f, 0.02f);

    // The item is lifted off the floor again so that a missing switch back to kinematic would show
    // as a fall.
    ASSERT_TRUE(world.set_transform(item, {0, 2, 0}, {1, 0, 0, 0}));
    ASSERT_TRUE(world.set_type(item, Type::Kinematic));
    run(world, 60);
    EXPECT_FLOAT_EQ(world.transform(item).position.y, 2.0f);
    // A kinematic body moves by its velocity, so anything left over from its dynamic time would
    // make it drift.
    EXPECT_EQ(world.velocity(item), glm::vec3(0.0f));
}

TEST(Body, DisabledBodyLeavesTheWorldAndComesBackWithItsSettings) {
    World world;
    BodyDef def;
    def.position = {0, 5, 0};
    def.gravity = false;
    def.layer = 4;
    def.user = 8;
    const BodyId body = world.create(def);
    const glm::vec3 above{0, 10, 0}, below{0, 0, 0};

    ASSERT_TRUE(world.set_enabled(body, false));
    EXPECT_FALSE(world.enabled(body));
    EXPECT_EQ(world.stats().disabled_bodies, 1);
    // A disabled body keeps its id and its place in the stats, but rays pass through where it
    // stood.
    EXPECT_FALSE(world.cast_ray(above, below).has_value());

    ASSERT_TRUE(world.set_enabled(body, true));
    run(world, 60);
    EXPECT_FLOAT_EQ(world.transform(body).position.y, 5.0f) << "still without gravity";
    // Layers and masks are bits: mask 1 shares no bit with layer 4, so the ray misses, while mask
    // 4 below finds the body.
    EXPECT_FALSE(world.cast_ray(above, below, 1).has_value()) << "still on layer 4 only";
    const auto hit = world.cast_ray(above, below, 4);
    ASSERT_TRUE(hit.has_value());
    EXPECT_EQ(hit->user, 8u);
}

TEST(Body, BodiesRestingOnARemovedSupportFall) {
    enum class Removal { Destroy, Disable, Teleport };
    for (const Removal removal : {Removal::Destroy, Removal::Disable, Removal::Teleport}) {
        World world;
        add_floor(world);
        BodyDef shelf;
        shelf.type = Type::Static;
        shelf.shape = Shape::box({1, 0.1f, 1});
        shelf.position = {0, 2, 0};
        const BodyId support = world.create(shelf);
        // The shelf's top is at 2.1 and the item's underside at 2.15, so it drops a short way and
        // comes to rest on the shelf.
        const BodyId item = world.create(item_def({0, 2.4f, 0}, 2));
        run(world, 4 * 60);
        world.step();
        // The item has to be asleep here, because the point is that losing the support wakes it. A
        // body still moving would fall in any case.
        ASSERT_TRUE(world.moves().empty()) << "asleep on the shelf";

        switch (removal) {
            case Removal::Destroy: world.destroy(support); break;
            case Removal::Disable: world.set_enabled(support, false); break;
            case Removal::Teleport: world.set_transform(support, {50, 2, 0}, {1, 0, 0, 0}); break;
        }
        // Two seconds are ample for the fall of 2.1 units, which takes about 0.65 seconds.
        run(world, 120);
        EXPECT_NEAR(world.transform(item).position.y, 0.25f, 0.02f)
            << "removal " << static_cast<int>(removal);
    }
}

TEST(Body, IdsAreNullOrStaleOnceDestroyed) {
    World world;
    EXPECT_FALSE(world.valid(BodyId{}));
    // A default id names no body, and calls on it report failure by returning false.
    EXPECT_FALSE(world.set_velocity(BodyId{}, {1, 0, 0}));

    const BodyId first = world.create(item_def({0, 0, 0}, 1));
    ASSERT_TRUE(first);
    ASSERT_TRUE(world.destroy(first));
    const BodyId second = world.create(item_def({5, 0, 0}, 2));
    EXPECT_EQ(second.index, first.index) << "the slot is reused";
    // The index alone does not identify a body. The ids differ although the slot is the same,
    // which is how the world tells the old id from the new one.
    EXPECT_NE(second, first);

    EXPECT_FALSE(world.valid(first));
    EXPECT_FALSE(world.destroy(first));
    EXPECT_FALSE(world.set_transform(first, {9, 9, 9}, {1, 0, 0, 0}));
    EXPECT_FALSE(world.set_velocity(first, {1, 0, 0}));
    EXPECT_FALSE(world.set_type(first, Type::Static));
    EXPECT_FALSE(world.set_enabled(first, false));
    // There is no bool to return here, so a stale id reads as user 0.
    EXPECT_EQ(world.user(first), 0u);
    EXPECT_EQ(world.transform(second).position, glm::vec3(5, 0, 0)) << "untouched by the stale id";
    EXPECT_TRUE(world.enabled(second));
}

TEST(Body, StatsCountBodiesByKind) {
    World world;
    add_floor(world);
    const auto walls = scene::wall_row(3);
    world.create_walls({.walls = walls});
    world.create(item_def({0, 1, 0}, 1));
    world.create(character_def({3, 0.9f, 3}));
    BodyDef ghost;
    ghost.type = Type::Kinematic;
    ghost.enabled = false;
    world.create(ghost);
    const Stats stats = world.stats();
    // The floor is one static body and the three walls together are another; walls are counted one
    // by one in their own field.
    EXPECT_EQ(stats.static_bodies, 2);
    EXPECT_EQ(stats.dynamic_bodies, 2);
    // A disabled body is counted under its kind and also among the disabled.
    EXPECT_EQ(stats.kinematic_bodies, 1);
    EXPECT_EQ(stats.disabled_bodies, 1);
    EXPECT_EQ(stats.walls, 3);
}

TEST(World, RefusesChangesWhileItSteps) {
    // The filter is part of the definition and so is written before the world exists; it reaches
    // the world through this pointer, which is set before the first body is added.
    World* self = nullptr;
    BodyId item;
    int asked_in_step = 0, accepted_in_step = 0;
    WorldDef def;
    def.filter = [&](BodyId, BodyId) {
        // Calls to the filter from outside a step are let through and not counted, since changes
        // are allowed then.
        if (!self->stepping()) return true;
        ++asked_in_step;
        // Each call that is accepted adds 1, so a single change let through during a step makes
        // the total nonzero.
        accepted_in_step += bool(self->create(item_def({0, 5, 0}, 7)));
        accepted_in_step += self->destroy(item);
        accepted_in_step += self->set_transform(item, {0, 9, 0}, {1, 0, 0, 0});
        accepted_in_step += self->set_velocity(item, {0, 9, 0});
        accepted_in_step += self->set_gravity(item, false);
        accepted_in_step += self->set_type(item, Type::Kinematic);
        accepted_in_step += self->set_enabled(item, false);
        // A step asked for within a step has to return without doing anything; otherwise it would
        // recurse through this filter.
        self->step();
        return true;
    };
    World world(def);
    self = &world;
    add_floor(world);
    item = world.create(item_def({0, 2, 0}, 1));
    run(world, 60);

    EXPECT_GT(asked_in_step, 0) << "the filter ran inside a step";
    EXPECT_EQ(accepted_in_step, 0);
    EXPECT_NEAR(world.transform(item).position.y, 0.25f, 0.02f) << "the nested step did nothing";
    EXPECT_EQ(world.stats().dynamic_bodies, 1);
    EXPECT_TRUE(world.set_velocity(item, {0, 9, 0})) << "accepted between steps";
}

}  // namespace
}  // namespace vd::physics
