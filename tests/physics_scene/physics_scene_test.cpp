// Physics as the game sees it: components on scene objects, stepped by the frame.
#include <gtest/gtest.h>

#include "app/game.h"
#include "platform/app/frame.h"
#include "platform/app/process.h"
#include "platform/input/input.h"
#include "platform/physics/components.h"
#include "platform/scene/world.h"

namespace vd::physics {
namespace {

class Recorder : public Behaviour<Recorder> {
public:
    static constexpr const char* kType = "Recorder";
    std::vector<std::string> touched;
    void on_contact_begin(Object other) override { touched.push_back(other.name()); }
};

class PhysicsSceneTest : public ::testing::Test {
protected:
    void SetUp() override {
        game::install();
        ProcessOptions options;
        options.seed = 1;
        start_process(options);
        Object floor = w.create("Floor");
        floor.set_position({0, -0.25f, 0});
        floor.add<BoxCollider>()->size = {200, 0.5f, 200};
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) run_frame();
    }
    Object item(const char* name, Vec3 at, Vec3 size = {0.4f, 0.4f, 0.4f}) {
        Object o = w.create(name);
        o.set_position(at);
        o.add<BoxCollider>()->size = size;
        o.add<RigidBody>();
        return o;
    }
    vd::World& w = vd::world();
};

TEST_F(PhysicsSceneTest, a_dropped_item_falls_forward_and_comes_to_rest_on_the_floor) {
    Object battery = item("Battery", {0, 1.5f, 0});
    battery.get<RigidBody>()->set_velocity({0, 0, 2});
    frames(240);
    EXPECT_NEAR(battery.position().y, 0.2f, 0.03f);  // half its height above the floor
    EXPECT_GT(battery.position().z, 0.5f);           // it went forward while falling
    EXPECT_LT(glm::length(battery.get<RigidBody>()->velocity()), 0.05f);
}

TEST_F(PhysicsSceneTest, gravity_off_and_a_velocity_lift_a_body_steadily) {
    Object player = item("Player", {0, 1, 0});
    frames(30);
    auto* body = player.get<RigidBody>();
    body->set_gravity(false);
    body->set_velocity({0, 2, 0});
    const float before = player.position().y;
    frames(60);
    EXPECT_NEAR(player.position().y - before, 2.0f, 0.05f);
}

TEST_F(PhysicsSceneTest, a_kinematic_item_follows_its_holder_and_does_not_push_it) {
    Object player = item("Player", {0, 1, 0}, {0.8f, 1.8f, 0.8f});
    player.get<RigidBody>()->lock_rotation = true;
    Object axe = item("Axe", {5, 0.2f, 5});
    frames(30);
    axe.set_parent(player, true);
    auto* held = axe.get<RigidBody>();
    held->set_gravity(false);
    held->set_kinematic(true);
    axe.set_local_position({0, 0, 0.3f});  // inside the holder's box: must not push it away
    const Vec3 start = player.position();
    frames(30);
    EXPECT_LT(glm::distance(player.position(), start), 0.05f);
    player.set_position({10, 1, 10});  // a teleport carries what it holds
    frames(2);
    EXPECT_LT(glm::distance(axe.position(), player.position() + Vec3(0, 0, 0.3f)), 0.05f);
    const Vec3 body = system()->world().transform(held->body()).position;
    EXPECT_LT(glm::distance(body, axe.position()), 0.05f);
}

TEST_F(PhysicsSceneTest, an_item_taken_while_it_moves_stays_in_the_hand_and_drops_where_it_was_held) {
    // Taken still falling out of its broken box, just after a drop's push, and tumbling along
    // the floor: none of that motion may follow it into the hand.
    struct Case {
        const char* what;
        Vec3 start, velocity;
        int frames_before;
    } cases[] = {
        {"falling from its box", {3, 1.2f, 3}, {0, 0, 0}, 7},
        {"just dropped", {3, 1.0f, 3}, {0, 0, 2}, 3},
        {"tumbling", {3, 0.6f, 3}, {6, 0, -4}, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Object player = item("Player", {0, 1, 0}, {0.8f, 1.8f, 0.8f});
        player.get<RigidBody>()->lock_rotation = true;
        Object battery = item("Battery", c.start);
        frames(1);
        auto* body = battery.get<RigidBody>();
        body->set_velocity(c.velocity);
        frames(c.frames_before);
        ASSERT_GT(glm::length(body->velocity()), 0.1f) << "taken while it moves";

        battery.set_parent(player, true);
        body->set_gravity(false);
        body->set_kinematic(true);
        battery.set_local_position({1, -0.5f, 1});
        battery.set_local_euler_angles({-70, 90, 90});
        const Quat turned = battery.local_rotation();
        EXPECT_EQ(body->velocity(), Vec3(0));
        frames(300);  // five seconds standing still
        EXPECT_LT(glm::distance(battery.local_position(), Vec3(1, -0.5f, 1)), 1e-3f);
        EXPECT_GT(std::abs(glm::dot(battery.local_rotation(), turned)), 0.99999f);
        EXPECT_LT(glm::distance(system()->world().transform(body->body()).position, battery.position()), 1e-3f);
        player.set_position({20, 1, 20});  // and carried along
        frames(60);
        EXPECT_LT(glm::distance(battery.position(), player.position() + Vec3(1, -0.5f, 1)), 0.01f);

        const Vec3 held = battery.position();
        battery.set_parent({}, true);
        body->set_gravity(true);
        body->set_kinematic(false);
        body->set_velocity({0, 0, 2});
        frames(240);
        EXPECT_NEAR(battery.position().y, 0.2f, 0.05f);  // on the floor below, a little forward
        EXPECT_LT(glm::distance(Vec3(battery.position().x, 0, battery.position().z), Vec3(held.x, 0, held.z)), 1.5f);
        EXPECT_GT(battery.position().z, held.z);
        vd::world().destroy(player);
        vd::world().destroy(battery);
        frames(1);
    }
}

TEST_F(PhysicsSceneTest, a_bullet_contact_reaches_both_objects_once) {
    Object ghost = w.create("Ghost_01");
    ghost.set_position({0, 1, 20});
    ghost.add<CapsuleCollider>()->radius = 0.5f;
    auto* ghost_log = ghost.add<Recorder>();
    Object bullet = item("Bullet(Clone)", {0, 1, 0}, {0.1f, 0.1f, 0.1f});
    auto* bullet_log = bullet.add<Recorder>();
    bullet.get<RigidBody>()->set_gravity(false);
    bullet.get<RigidBody>()->set_velocity({0, 0, 30});
    frames(90);
    EXPECT_EQ(ghost_log->touched, std::vector<std::string>{"Bullet(Clone)"});
    EXPECT_EQ(bullet_log->touched, std::vector<std::string>{"Ghost_01"});
}

TEST_F(PhysicsSceneTest, disabling_a_collider_or_deactivating_an_object_takes_it_out) {
    Object wall = w.create("Wall");
    wall.set_position({0, 1, 3});
    auto* collider = wall.add<BoxCollider>();
    collider->size = {4, 2, 0.5f};
    Object ball = item("Ball", {0, 1, 0}, {0.2f, 0.2f, 0.2f});
    ball.get<RigidBody>()->set_gravity(false);
    collider->set_enabled(false);
    ball.get<RigidBody>()->set_velocity({0, 0, 5});
    frames(60);
    EXPECT_GT(ball.position().z, 4.0f);  // went through where the wall was

    ball.set_position({0, 1, 0});
    ball.get<RigidBody>()->set_velocity({0, 0, 5});
    collider->set_enabled(true);
    frames(60);
    EXPECT_LT(ball.position().z, 3.0f);  // stopped by it now
}

TEST_F(PhysicsSceneTest, the_game_scene_builds_its_walls_as_one_set_and_the_console_counts_them) {
    ASSERT_TRUE(w.load_now("SampleScene"));
    frames(2);
    const Stats& stats = system()->last_stats();
    EXPECT_EQ(stats.walls, 10201);
    EXPECT_GE(stats.static_bodies, 2);
    // A ray along a corridor row hits a wall: the maze is solid for bodies.
    auto hit = system()->world().cast_ray({-20, 1, -2.5f}, {20, 1, -2.5f});
    ASSERT_TRUE(hit);
    EXPECT_NEAR(hit->point.x, -7.75f, 0.05f);  // the outer wall's near face
}

// A player as the game scene has one: a capsule body turned by the controller, a pitching
// camera, and the on-screen controls that pass the input on.
Object make_player(vd::World& w, Vec3 at) {
    Object player = w.create("Player");
    player.set_position(at);
    auto* capsule = player.add<CapsuleCollider>();
    capsule->radius = 0.4f;
    capsule->height = 1.8f;
    auto* body = player.add<RigidBody>();
    body->lock_rotation = true;
    body->friction = 0;
    player.add<input::FirstPersonController>();
    Object camera = w.create("MainCamera", player);
    camera.set_local_position({0, 0.6f, 0});
    w.create("Stick").add<input::Joystick>();
    w.create("Pad").add<input::LookPad>();
    return player;
}

TEST_F(PhysicsSceneTest, the_player_walking_into_a_wall_stops_at_it_and_slides_along_it) {
    Object wall = w.create("Wall");
    wall.set_position({0, 2.5f, 5});
    wall.add<BoxCollider>()->size = {40, 5, 0.5f};
    Object player = make_player(w, {0, 0.9f, 0});
    input::set_stick({0, 1});  // straight ahead, +z
    frames(180);
    EXPECT_LT(player.position().z, 5 - 0.25f - 0.35f);  // its radius short of the face
    EXPECT_GT(player.position().z, 5 - 0.25f - 0.5f);   // but right up against it
    EXPECT_NEAR(player.position().y, 0.9f, 0.05f);      // still on the floor

    input::set_stick({0.7f, 0.7f});  // into the wall and to the right: slides along +x
    const float x = player.position().x;
    frames(60);
    EXPECT_GT(player.position().x - x, 2.0f);
    EXPECT_LT(player.position().z, 5 - 0.25f - 0.35f);
}

TEST_F(PhysicsSceneTest, looking_turns_the_body_and_pitches_the_camera_within_limits) {
    Object player = make_player(w, {0, 0.9f, 0});
    auto* controller = player.get<input::FirstPersonController>();
    input::add_look({90, 0});
    frames(1);
    EXPECT_NEAR(player.euler_angles().y, 90, 1e-3f);
    input::set_stick({0, 1});  // forward is now +x
    frames(60);
    EXPECT_GT(player.position().x, 2.0f);
    EXPECT_NEAR(player.position().z, 0, 0.05f);

    input::add_look({0, -200});  // a long drag down stops at the limit
    frames(1);
    EXPECT_NEAR(controller->pitch(), controller->max_pitch, 1e-3f);

    controller->face(player.position() + Vec3(0, 0.6f, 0) + Vec3(0, -1, -1));
    EXPECT_NEAR(player.euler_angles().y, 180, 1e-3f);
    EXPECT_NEAR(controller->pitch(), 45, 1e-3f);
}

TEST_F(PhysicsSceneTest, without_its_on_screen_controls_the_stick_no_longer_moves_the_player) {
    Object player = make_player(w, {0, 0.9f, 0});
    input::set_stick({0, 1});
    frames(30);
    const float z = player.position().z;
    EXPECT_GT(z, 1.0f);
    w.destroy(w.find("Stick"));
    frames(60);
    EXPECT_LT(player.position().z - z, 0.3f);  // it only coasts to a stop
}

}  // namespace
}  // namespace vd::physics
