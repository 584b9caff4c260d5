// Contacts, bullets, walls, layers, rays and the character on them.
#include <cmath>
#include <map>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "tests/physics/scene.h"

namespace vd::physics {
namespace {

using scene::add_floor;
using scene::bullet_def;
using scene::item_def;

// Checks what touches what, and who gets named for it, with bullets, walls, layers, rays and a
// walking character. Bodies carry user numbers, and the tests find their contacts by these,
// accepting the pair in either order because the world may report it either way round. Contact
// begins are collected after each step, as the list covers that step alone. The wall tests run
// once for every way of building walls, so each build has to give the same answers. Most limits
// come from geometry: a wall's face is 0.25 from its middle, and a surface point is offset by the
// radius of whatever meets it.
bool pair_is(const Contact& c, std::uint64_t x, std::uint64_t y) {
    return (c.user_a == x && c.user_b == y) || (c.user_a == y && c.user_b == x);
}

// Steps and counts the contact begins between the colliders with users x and y.
int begins_between(World& world, std::uint64_t x, std::uint64_t y, int steps) {
    int count = 0;
    for (int i = 0; i < steps; ++i) {
        world.step();
        // The list is read after each step because the next step replaces it; reading it just once
        // at the end would miss earlier touches.
        for (const Contact& c : world.contact_begins()) count += pair_is(c, x, y);
    }
    return count;
}

TEST(ContactBegins, OncePerTouchAgainAfterSeparating) {
    World world;
    const BodyId floor = add_floor(world, 1);
    const BodyId item = world.create(item_def({0, 1, 0}, 2));

    world.step();
    EXPECT_TRUE(world.contact_begins().empty()) << "still in the air";
    int begins = 0;
    for (int i = 0; i < 120; ++i) {
        world.step();
        for (const Contact& c : world.contact_begins()) {
            ASSERT_TRUE(pair_is(c, 1, 2));
            ++begins;
            const BodyId a = c.a, b = c.b;
            // Which body comes first is not fixed, so both orders pass, and the normal is then
            // tested against the order actually reported.
            EXPECT_TRUE((a == floor && b == item) || (a == item && b == floor));
            EXPECT_NEAR(c.point.y, 0.0f, 0.05f);
            // A positive dot product means the normal leans from a's centre towards b's, which
            // holds for either order of the pair.
            EXPECT_GT(glm::dot(c.normal, world.transform(b).position - world.transform(a).position), 0.0f)
                << "the normal points from a to b";
        }
    }
    EXPECT_EQ(begins, 1);
    EXPECT_EQ(world.stats().touching, 1);

    // Moving the item up to y = 2 ends the touch, so the landing that follows has to count as a
    // new begin.
    world.set_transform(item, {0, 2, 0}, {1, 0, 0, 0});
    EXPECT_EQ(begins_between(world, 1, 2, 120), 1) << "reported again once it landed again";
}

struct Ghost {
    const char* name;
    Shape shape;
    Type type;
};

// Whether a bullet centred at `p` sinks more than 0.02 units into a ghost standing at `at`.
bool inside(const Shape& ghost, glm::vec3 at, glm::vec3 p) {
    constexpr float reach = 0.05f - 0.02f;  // the bullet's radius, less the tolerance
    const glm::vec3 d = p - at;
    if (ghost.kind == ShapeKind::Box) {
        // Growing the box by the reach lets the bullet be treated as a point: a half width of 0.5
        // becomes 0.53.
        const glm::vec3 h = ghost.half_extents + reach;
        return std::abs(d.x) < h.x && std::abs(d.y) < h.y && std::abs(d.z) < h.z;
    }
    // Half the length of the capsule's inner segment. For radius 0.5 and height 2 it is 0.5, so
    // the round ends begin half a unit above and below the centre.
    const float core = ghost.height / 2 - ghost.radius;
    // Clamping d.y gives the nearest point of the segment, and the distance from there is compared
    // with the radius plus the reach. At d.y = 0.9 the nearest point is 0.5 up, which leaves 0.4
    // of height to count.
    return glm::length(d - glm::vec3(0, glm::clamp(d.y, -core, core), 0)) < ghost.radius + reach;
}

TEST(ContactBegins, BulletHitsAnApproachingGhostOnceAndNeverEntersIt) {
    const Ghost ghosts[] = {
        {"kinematic capsule", Shape::capsule(0.5f, 2.0f), Type::Kinematic},
        {"kinematic box", Shape::box({0.5f, 1.0f, 0.5f}), Type::Kinematic},
        {"dynamic capsule", Shape::capsule(0.5f, 2.0f), Type::Dynamic},
    };
    // Across the ghost and up to its ends. Aimed at the flat middle a bullet stops; elsewhere it
    // may glance off, round the ghost.
    const glm::vec2 offsets[] = {{0, 0}, {0, 0.4f}, {0, -0.4f}, {0, -0.8f}, {0, 0.9f}, {0.3f, 0}, {-0.45f, 0.2f}};
    for (const Ghost& g : ghosts) {
        for (const glm::vec2 offset : offsets) {
            SCOPED_TRACE(std::string(g.name) + " offset " + std::to_string(offset.x) + ", " +
                         std::to_string(offset.y));
            World world;
            BodyDef def;
            def.type = g.type;
            def.shape = g.shape;
            def.position = {0, 1, 20};
            def.gravity = false;
            def.mass = 70.0f;
            // The ghost must not turn when hit, since the inside test takes its shape as upright.
            def.angular_factor = glm::vec3(0.0f);
            def.user = 22;
            const BodyId ghost = world.create(def);
            BodyDef bullet = bullet_def({offset.x, 1 + offset.y, 0}, {0, 0, 1}, 11);
            bullet.gravity = false;
            const BodyId shot = world.create(bullet);

            int begins = 0;
            for (int i = 0; i < 120; ++i) {
                // Agent-driven: the ghost walks towards the shooter at 2 units/s.
                const glm::vec3 at = world.transform(ghost).position;
                // A kinematic ghost is given a target one step ahead. A dynamic one gets its
                // velocity set anew each step, so the bullet's push cannot slow it or turn it
                // aside.
                if (g.type == Type::Kinematic) {
                    world.move_to(ghost, at - glm::vec3(0, 0, 2.0f / 60), {1, 0, 0, 0});
                } else {
                    world.set_velocity(ghost, {0, 0, -2});
                }
                world.step();
                for (const Contact& c : world.contact_begins()) begins += pair_is(c, 11, 22);
                const glm::vec3 p = world.transform(shot).position, q = world.transform(ghost).position;
                // This is checked at every step and not just at the end, because a bullet that
                // passed through would be clear of the ghost again later.
                ASSERT_FALSE(inside(g.shape, q, p)) << "step " << i;
                // Only shots at the straight middle part have to stay in front; those at the sides
                // or the round ends may slide past.
                const bool square = offset.x == 0 && std::abs(offset.y) < 0.5f;
                if (square) {
                    ASSERT_LT(p.z, q.z) << "beyond the ghost at step " << i;
                }
            }
            EXPECT_EQ(begins, 1);
        }
    }
}

TEST(Layers, BothMasksMustAcceptAndStaticOrKinematicPairsNeverTouch) {
    // Each layer is one bit, so ~holder_layer accepts every layer except the holder's.
    constexpr std::uint32_t holder_layer = 1, item_layer = 2;
    struct Case {
        std::uint32_t item_mask, holder_mask;
        bool touch;
    };
    const Case cases[] = {
        {all_layers, all_layers, true},
        {~holder_layer, all_layers, false},
        {all_layers, ~item_layer, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "item mask " << c.item_mask << ", holder mask " << c.holder_mask);
        World world;
        add_floor(world, 1);
        BodyDef holder = character_def({0, 0.9f, 0});
        holder.layer = holder_layer;
        holder.mask = c.holder_mask;
        holder.user = 2;
        const BodyId player = world.create(holder);
        // Held in front of the player, inside its capsule, and sunk into the floor.
        BodyDef held = item_def({0, 0.2f, 0.3f}, 3);
        held.type = Type::Kinematic;
        held.layer = item_layer;
        held.mask = c.item_mask;
        world.create(held);

        int item_with_holder = 0, item_with_floor = 0;
        for (int i = 0; i < 30; ++i) {
            world.step();
            for (const Contact& contact : world.contact_begins()) {
                item_with_holder += pair_is(contact, 3, 2);
                item_with_floor += pair_is(contact, 3, 1);
            }
        }
        // Contact needs the item's mask to accept the holder's layer and the holder's mask to
        // accept the item's; one refusal is enough to prevent it.
        EXPECT_EQ(item_with_holder, c.touch ? 1 : 0);
        // The item's underside is below the floor's top all along, yet a kinematic and a static
        // body give no contact whatever the masks say.
        EXPECT_EQ(item_with_floor, 0);
        if (!c.touch) {
            EXPECT_NEAR(world.transform(player).position.z, 0.0f, 1e-3f) << "not pushed";
        }
    }
}

TEST(Ray, ClosestHitAmongTheLayersOfTheMask) {
    World world;
    for (const auto& [z, layer] : {std::pair{5.0f, 1u}, std::pair{10.0f, 2u}}) {
        BodyDef box;
        box.type = Type::Static;
        box.position = {0, 0, z};
        box.layer = layer;
        box.user = layer * 10;
        world.create(box);
    }
    struct Case {
        std::uint32_t mask;
        std::uint64_t user;  // 0: no hit
        float z;
    };
    // The boxes reach half a unit towards the ray, so hits are at 4.5 and 9.5. Mask 2 passes
    // through the nearer box, and mask 4 matches neither.
    for (const Case& c : {Case{all_layers, 10, 4.5f}, Case{2, 20, 9.5f}, Case{4, 0, 0}}) {
        const auto hit = world.cast_ray({0, 0, 0}, {0, 0, 20}, c.mask);
        ASSERT_EQ(hit.has_value(), c.user != 0) << "mask " << c.mask;
        if (!hit) continue;
        EXPECT_EQ(hit->user, c.user);
        EXPECT_NEAR(hit->point.z, c.z, 1e-3f);
        // The fraction is measured along the whole ray of 20 units: 4.5 / 20 = 0.225.
        EXPECT_NEAR(hit->fraction, c.z / 20, 1e-4f);
        EXPECT_NEAR(hit->normal.z, -1.0f, 1e-4f);
    }
}

struct Build {
    const char* name;
    WallBuild build;
    float tile;
};

// GoogleTest finds this overload by its argument's namespace and uses it to print the parameter by
// name in its output.
void PrintTo(const Build& build, std::ostream* out) { *out << build.name; }

class Walls : public testing::TestWithParam<Build> {
protected:
    // Puts the current parameter's build and tile size on the given walls, so the test bodies need
    // not know which build they run on.
    WallsDef def(std::span<const Wall> walls) const {
        WallsDef d;
        d.walls = walls;
        d.build = GetParam().build;
        d.tile = GetParam().tile;
        return d;
    }
};

TEST_P(Walls, EveryWallOfAMazeIsNamedByARayThroughIt) {
    World world;
    const auto walls = scene::maze_walls();
    ASSERT_EQ(walls.size(), 10201u);
    const BodyId maze = world.create_walls(def(walls));
    EXPECT_EQ(world.stats().walls, 10201);
    int wrong = 0;
    for (const Wall& wall : walls) {
        // The wall's own z axis in world space, which is its thin direction. Starting 0.6 out
        // along it puts the ray clear of the face at 0.25.
        const glm::vec3 across = wall.rotation * glm::vec3(0, 0, 1);
        const auto hit = world.cast_ray(wall.position + 0.6f * across, wall.position);
        // All walls share one body, so the hit must also carry the user number of the very wall
        // that was aimed at.
        wrong += !hit || hit->body != maze || hit->user != wall.user;
    }
    EXPECT_EQ(wrong, 0);
}

TEST_P(Walls, BulletsNeverComeOutTheOtherSideAndNameTheWallTheyHit) {
    World world;
    add_floor(world, 1);
    const auto walls = scene::wall_row(5);  // x from -25 to 25, faces at z = ±0.25
    world.create_walls(def(walls));

    struct Shot {
        BodyId body;
        std::uint64_t wall;  // 0: near a joint, either wall will do
    };
    std::map<std::uint64_t, Shot> shots;
    // A fixed seed gives the same shots in every run, so a failure can be repeated.
    std::mt19937 rng(3);
    auto uniform = [&](float a, float b) { return std::uniform_real_distribution<float>(a, b)(rng); };
    // The header has no increment: a rejected draw is tried again under the same number, and the
    // number goes up only once a bullet has been made.
    for (std::uint64_t user = 1000; shots.size() < 300;) {
        const glm::vec3 from{uniform(-20, 20), uniform(1.5f, 4.5f), uniform(-15, -1)};
        const float yaw = glm::radians(uniform(-60, 60)), pitch = glm::radians(uniform(-10, 10));
        const glm::vec3 dir{std::sin(yaw) * std::cos(pitch), std::sin(pitch), std::cos(yaw) * std::cos(pitch)};
        // Where the path meets the front face, with the drop under gravity.
        const float t = (-0.25f - from.z) / (dir.z * 30.0f);
        const glm::vec3 at = from + dir * 30.0f * t - glm::vec3(0, 4.905f * t * t, 0);
        // Keeps shots that land well within the row's ends and height; the others might miss the
        // wall and would say nothing about it.
        if (std::abs(at.x) > 24.0f || at.y < 0.3f || at.y > 4.7f) continue;
        const float along = at.x + 25.0f;
        // Distance to the nearest multiple of 10, where two walls meet. At x = -4, along is 21 and
        // the joint is 1 away, so wall 100 + 2 = 102 is expected.
        const float joint = std::abs(along - 10.0f * std::round(along / 10.0f));
        BodyDef bullet = bullet_def(from, dir, user);
        bullet.layer = 2;
        // The mask leaves out the bullets' own layer, so they cannot knock each other off the
        // computed paths.
        bullet.mask = ~2u;
        shots[user] = {world.create(bullet), joint < 0.3f ? 0 : 100 + std::uint64_t(along / 10.0f)};
        ++user;
    }

    std::map<std::uint64_t, std::uint64_t> first_wall;
    // The longest flight, from z = -15 at the steepest angles, takes about one second, so 90 steps
    // let every shot arrive.
    for (int i = 0; i < 90; ++i) {
        world.step();
        for (const Contact& c : world.contact_begins()) {
            // The walls have users 100 to 104, the floor has 1 and the bullets start at 1000, so
            // the number alone tells which side is the wall.
            const bool a_is_wall = c.user_a >= 100 && c.user_a < 105;
            const std::uint64_t wall = a_is_wall ? c.user_a : c.user_b;
            const std::uint64_t other = a_is_wall ? c.user_b : c.user_a;
            // try_emplace keeps the first entry, so a later touch after a bounce does not replace
            // the wall that was hit first.
            if (wall >= 100 && wall < 105 && shots.count(other)) first_wall.try_emplace(other, wall);
        }
    }
    int through = 0, unnamed = 0, misnamed = 0;
    for (const auto& [user, shot] : shots) {
        // The wall's middle plane is at z = 0, so a centre beyond it has gone through.
        through += world.transform(shot.body).position.z > 0.0f;
        const auto named = first_wall.find(user);
        unnamed += named == first_wall.end();
        misnamed += named != first_wall.end() && shot.wall != 0 && named->second != shot.wall;
    }
    EXPECT_EQ(through, 0);
    EXPECT_EQ(unnamed, 0);
    EXPECT_EQ(misnamed, 0);
}

TEST_P(Walls, CharacterStopsAtAWallAndSlidesAlongIt) {
    const float speed = 4.0f;
    // The diagonal is normalized so that both runs walk at the same speed of 4.
    for (const glm::vec3 stick : {glm::vec3(0, 0, 1), glm::normalize(glm::vec3(1, 0, 1))}) {
        SCOPED_TRACE(stick.x == 0 ? "straight at the wall" : "diagonally");
        World world;
        add_floor(world, 1);
        const auto walls = scene::wall_row(5);
        world.create_walls(def(walls));
        const BodyId player = world.create(character_def({-18, 0.9f, -3}));
        for (int i = 0; i < 180; ++i) {
            world.walk(player, stick * speed);
            world.step();
            const Pose pose = world.transform(player);
            // The character's radius of 0.4 in front of the face at -0.25 stops its centre at
            // -0.65; 0.03 of overlap is allowed.
            ASSERT_LT(pose.position.z, -0.25f - 0.4f + 0.03f) << "into the wall at step " << i;
            ASSERT_NEAR(pose.position.y, 0.9f, 0.05f) << "off the floor at step " << i;
            // The absolute value is needed because a quaternion and its negative are the same
            // rotation; 1 means no turn at all.
            ASSERT_NEAR(std::abs(pose.rotation.w), 1.0f, 1e-4f) << "tipped at step " << i;
        }
        const glm::vec3 end = world.transform(player).position;
        EXPECT_NEAR(end.z, -0.65f, 0.03f) << "against the wall";
        // Diagonally it slides across the joint at x = -15 at nearly the stick's speed.
        const float free_run = stick.x * speed * 3.0f;
        EXPECT_GT(end.x, -18.0f + 0.9f * free_run - 0.05f);
        EXPECT_LT(end.x, -18.0f + free_run + 0.05f);
    }
}

// Each Walls test runs for all four values. The names become part of the test names, where
// GoogleTest accepts letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Builds, Walls,
                         testing::Values(Build{"compound_tiles_100", WallBuild::Compound, 100.0f},
                                         Build{"compound_tiles_10", WallBuild::Compound, 10.0f},
                                         Build{"one_compound", WallBuild::Compound, 0.0f},
                                         Build{"objects", WallBuild::Objects, 0.0f}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vd::physics
