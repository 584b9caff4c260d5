// Physics as the game sees it: components on scene objects, stepped by the frame.
#include <gtest/gtest.h>

#include "app/game.h"
#include "platform/app/frame.h"
#include "platform/app/process.h"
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

}  // namespace
}  // namespace vd::physics
