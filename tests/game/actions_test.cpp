// The player's frame step, Take and Use, the weapon, the win, the rescue and the pause menu.
#include <gtest/gtest.h>

#include "game_fixture.h"
#include "objectives/aircraft_controller.h"
#include "objectives/break_script.h"
#include "platform/math/rotation.h"
#include "platform/ui/layout.h"
#include "platform/ui/touch.h"
#include "objectives/satellite_script.h"
#include "objectives/shoot.h"
#include "platform/audio/audio.h"
#include "platform/input/input.h"
#include "platform/nav/components.h"
#include "platform/physics/components.h"
#include "platform/render/components.h"
#include "platform/scene/resources.h"
#include "platform/ui/controls.h"
#include "platform/ui/graphics.h"

namespace game {
namespace {

using vd::Object;
using vd::Vec3;

class ActionsTest : public test::GameTest {
protected:
    // The scene runs one frame before anything is moved, and `eye` is taken after it. Despite its
    // name, `eye` is the position of the player's root object, not of the camera; the tests place
    // things relative to it.
    void SetUp() override {
        test::GameTest::SetUp();
        open("SampleScene");
        frames(1);
        find("Ghost_01").set_position({100, 0.25f, 100});  // out of the way
        eye = find("RigidBodyFPSController").position();
    }
    // Brings an item (taken out of its box if it was boxed) in front of the player.
    Object bring(const char* name, Vec3 at) {
        // An item still in its box is not found under its own name. Its box is then broken and
        // destroyed, and the second find picks up the item that came out. The item must therefore
        // exist loose or in a box named "Box-" plus its name.
        Object o = find(name);
        if (!o) {
            Object box = find(std::string("Box-") + name);
            box.get<BreakScript>()->breakbox();
            vd::world().destroy(box);
            o = find(name);
        }
        o.set_position(at);
        return o;
    }
    // A box holding `item`, standing at `at`, the loose item gone, and the player's reference to it set.
    Object box_of(const std::string& item, Vec3 at, vd::Object NewBehaviourScript::Shared::*ref) {
        // A loose item of the same name goes first, so that a later find by name can mean just the
        // one released from the box. `go` is the name of what the box releases.
        if (Object loose = find(item)) vd::world().destroy(loose);
        Object box = vd::world().instantiate(*vd::resources().template_("Box"), at, vd::Quat(1, 0, 0, 0));
        box.set_name("Box-" + item);
        box.get<BreakScript>()->go = item;
        shared().*ref = box;
        return box;
    }
    void face(Object target) {
        // Turns the player toward the target. The flags that say what is aimed at are worked out
        // in the player's frame step, so callers run a frame before reading them or pressing a
        // button.
        find("RigidBodyFPSController").get<vd::input::FirstPersonController>()->face(target.position());
    }
    std::string label() { return find("Canvas/Message").get<vd::ui::Text>()->text; }
    std::string use_label() { return find("Canvas/Use/Text").get<vd::ui::Text>()->text; }
    Vec3 eye;
};

TEST_F(ActionsTest, reach_is_strict_for_items_and_the_satellite) {
    // Each pair sits on the limit and just inside it. At exactly 2 for an item, or 2.5 for the
    // satellite, the target is out of reach.
    struct Case {
        const char* object;
        float distance;
        bool NewBehaviourScript::Shared::*flag;
        bool expected;
    } cases[] = {
        {"Axe", 2.0f, &NewBehaviourScript::Shared::t_axe, false},
        {"Axe", 1.99f, &NewBehaviourScript::Shared::t_axe, true},
        {"Container/Satellite", 2.5f, &NewBehaviourScript::Shared::t_satellite, false},
        {"Container/Satellite", 2.49f, &NewBehaviourScript::Shared::t_satellite, true},
    };
    for (const Case& c : cases) {
        const Object o = std::string(c.object) == "Axe" ? bring("Axe", {}) : find("Container");
        const Object target = find(c.object);
        // Placed along +z at the given distance from the player's root, at the root's height.
        const Vec3 offset = target.position() - (target == o ? target.position() : o.position());
        // The satellite is moved through its container, so its offset from the container is taken
        // off again. If it stood 1 above the container, the container would go 1 below the wanted
        // point and the satellite exactly onto it. For the axe the offset is zero.
        o.set_position(eye + Vec3(0, 0, c.distance) - offset);
        face(target);
        frames(1);
        EXPECT_EQ(shared().*(c.flag), c.expected) << c.object << " at " << c.distance;
    }
}

TEST_F(ActionsTest, one_press_drops_what_is_held_and_takes_everything_aimed_at) {
    // Moved far away so that a press cannot take the letter along with the item under test.
    find("Letter").set_position({100, 0.1f, 100});
    // The axe lies sqrt(0.5² + 1.2²) = 1.3 from the player's root, well inside the reach of 2.
    Object axe = bring("Axe", eye + Vec3(0, -0.5f, 1.2f));
    face(axe);
    frames(1);
    EXPECT_TRUE(shared().t_axe);
    EXPECT_EQ(label(), "Axe");
    player().OnClick();
    EXPECT_TRUE(shared().h_axe && shared().hand);
    EXPECT_EQ(axe.parent(), find("RigidBodyFPSController"));
    EXPECT_EQ(axe.local_position(), Vec3(1, 0, 1));
    frames(1);
    EXPECT_EQ(label(), "");  // hand full: no label, the drop icon
    EXPECT_EQ(find("Canvas/Take").get<vd::ui::RawImage>()->texture, "hand-drop");

    // Turned a quarter, holding the axe, aiming at the battery and the compass together.
    find("RigidBodyFPSController").set_euler_angles({0, 90, 0});
    Object battery = bring("Battery", eye + Vec3(1.2f, -0.5f, 0));
    // A hundredth of a unit from the battery, so that one aim covers both and a single press has
    // to take both.
    Object compass = bring("Compass", eye + Vec3(1.2f, -0.5f, 0.01f));
    player().battery = battery;  // as breaking their boxes would have set them
    player().boussole = compass;
    face(battery);
    frames(1);
    EXPECT_TRUE(shared().t_battery && shared().t_compass);
    // One press does both halves: the axe is let go, then the two aimed items are taken. `hand`
    // must end up true even though the drop comes first.
    player().OnClick();
    EXPECT_FALSE(shared().h_axe);
    EXPECT_FALSE(axe.parent());
    EXPECT_TRUE(shared().h_battery && shared().h_compass && shared().hand);
    // The compass is not carried in view like the axe. It is switched off, parked at a fixed spot,
    // and shown as an icon on the canvas instead.
    EXPECT_FALSE(compass.active_self());
    EXPECT_EQ(compass.position(), Vec3(0, 0, -10));
    EXPECT_TRUE(find("Canvas/Scompass").get<vd::ui::RawImage>()->enabled());
    // Once let go, the axe must be an ordinary falling body again: gravity on and not kinematic.
    // The player now faces +x, so a drop velocity that followed the heading would show up in x
    // below.
    auto* body = axe.get<vd::physics::RigidBody>();
    EXPECT_TRUE(body->use_gravity());
    EXPECT_FALSE(body->kinematic());
    frames(1);  // the drop velocity is (0, 0, 2) in the world, whatever the heading
    EXPECT_NEAR(body->velocity().z, 2.0f, 0.1f);
    EXPECT_NEAR(body->velocity().x, 0.0f, 0.05f);
}

TEST_F(ActionsTest, an_item_taken_while_it_still_moves_stays_in_the_hand_and_drops_at_the_player) {
    find("Letter").set_position({100, 0.1f, 100});
    // The battery falls out of its box as it breaks; the axe still slides from its drop.
    struct Case {
        const char* item;
        Vec3 held;
        int frames_moving;
    } cases[] = {{"Battery", {1, -0.5f, 1}, 7}, {"Axe", {1, 0, 1}, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        Object item;
        if (std::string(c.item) == "Battery") {
            Object box = box_of("Battery", eye + Vec3(0, 0.3f, 1.3f), &NewBehaviourScript::Shared::b_battery);
            // Breaking a box needs just the flag, not an axe object. It is cleared right after, so
            // the next press sees an empty hand and takes the battery.
            shared().h_axe = true;
            face(box);
            frames(1);
            player().OnClick2();
            shared().h_axe = false;
            item = player().battery;
        } else {
            item = bring("Axe", eye + Vec3(0, -0.5f, 1.2f));
            face(item);
            frames(1);
            player().OnClick();  // taken
            frames(1);
            player().OnClick();  // and dropped: it moves off at 2 units/s
        }
        ASSERT_TRUE(item);
        frames(c.frames_moving);
        auto* body = item.get<vd::physics::RigidBody>();
        // Guards the point of the test: an item already at rest would stay in the hand whatever
        // taking it did to its velocity.
        ASSERT_GT(glm::length(body->velocity()), 0.3f) << "still moving when taken";
        face(item);
        frames(1);
        player().OnClick();
        ASSERT_EQ(item.parent(), find("RigidBodyFPSController"));

        frames(300);  // five seconds standing still
        // At the 0.3 units a second required above, a leftover velocity would have carried the
        // item 1.5 units away in these five seconds.
        EXPECT_LT(glm::distance(item.local_position(), c.held), 1e-3f);
        player().OnClick();  // drop: it lands at the player's feet, on the maze's floor
        // Four seconds to fall and settle. A height above 0 shows it came to rest on the floor and
        // did not fall through it, and below 1 that it is not left hanging in the air.
        frames(240);
        EXPECT_FALSE(item.parent());
        EXPECT_GT(item.position().y, 0.0f);
        EXPECT_LT(item.position().y, 1.0f);
        EXPECT_LT(glm::distance(item.position(), find("RigidBodyFPSController").position()), 3.0f);
        item.set_position({100, 0.1f, 110});  // out of the next case's way
    }
}

TEST_F(ActionsTest, the_letter_shows_its_text_while_held) {
    Object letter = find("Letter");
    face(letter);
    frames(1);
    EXPECT_EQ(label(), "Letter");
    player().OnClick();
    EXPECT_TRUE(find("Canvas/LetterUI").active_self());
    {
        SCOPED_TRACE("read beside the view: the middle third of the screen stays clear");
        // This is the layout function, which gives a canvas object's rectangle on screen, not the
        // fixture's box_of. On a screen 1920 wide, the paper has to end at or before x = 640.
        const vd::ui::Box paper = *vd::ui::box_of(find("Canvas/LetterUI"));
        EXPECT_LE(paper.max.x, 1920.0f / 3);
        EXPECT_FALSE(paper.contains(*vd::ui::center_of(find("Canvas/Center"))));
    }
    frames(1);  // held to the side, it is no longer aimed at
    EXPECT_FALSE(shared().t_letter);
    // Dropping needs no aim: t_letter is already false, and the press still releases the letter
    // and hides its text.
    player().OnClick();
    EXPECT_FALSE(find("Canvas/LetterUI").active_self());
    EXPECT_FALSE(shared().hand);
}

TEST_F(ActionsTest, use_needs_the_axe_for_a_box_and_breaks_every_box_aimed_at) {
    Object box = vd::world().instantiate(*vd::resources().template_("Box"), eye + Vec3(0, -0.4f, 1.2f),
                                         vd::Quat(1, 0, 0, 0));
    box.set_name("Box-Compass");
    box.get<BreakScript>()->go = "Compass";
    if (Object loose = find("Compass")) vd::world().destroy(loose);
    // The player finds its boxes through these shared references, so a box made by the test has to
    // be entered by hand.
    shared().b_compass = box;
    face(box);
    frames(1);
    EXPECT_TRUE(shared().tb_compass);
    EXPECT_TRUE(find("Canvas/Use").active_self());
    player().OnClick2();
    EXPECT_EQ(find("Canvas/Message2").get<vd::ui::Text>()->text, "You need an axe!");
    EXPECT_TRUE(box.get<BreakScript>());

    shared().h_axe = true;
    // No frame runs between the two presses, so the box is still the one aimed at and the axe flag
    // is the single difference between refusal and breaking.
    player().OnClick2();
    frames(1);
    // An Object handle tests false once its object has been destroyed. Breaking also has to hand
    // the player a reference to the released item, checked on the next lines.
    EXPECT_FALSE(box);
    ASSERT_TRUE(player().boussole);
    EXPECT_EQ(player().boussole.name(), "Compass");
    EXPECT_EQ(player().boussole, find("Compass"));
}

TEST_F(ActionsTest, two_use_presses_in_one_frame_break_a_box_once) {
    const Vec3 at = eye + Vec3(0, -0.4f, 1.2f);
    Object box = box_of("Battery", at, &NewBehaviourScript::Shared::b_battery);
    shared().h_axe = true;
    face(box);
    frames(1);
    ASSERT_TRUE(find("Canvas/Use").active_self());
    const auto use = vd::ui::center_of(find("Canvas/Use"));
    ASSERT_TRUE(use);
    vd::ui::queue_tap(*use);  // F and a click, or two fingers, in the same frame
    // The second tap is handled in the same frame, after the first has already broken the box but
    // while the aim flags still point at it. It must not release a second battery.
    vd::ui::queue_tap(*use);
    frames(1);
    EXPECT_FALSE(box);
    int batteries = 0;
    // Counts the roots by name, because find returns a single object and would hide a duplicate.
    for (Object root : vd::world().roots()) batteries += root.name() == "Battery";
    EXPECT_EQ(batteries, 1);
    ASSERT_TRUE(player().battery);
    EXPECT_EQ(player().battery, find("Battery"));
    frames(60);  // it lies where the box stood, within reach
    EXPECT_GT(player().battery.position().y, 0.0f);
    EXPECT_LT(glm::distance(player().battery.position(), at), 1.0f);
}

TEST_F(ActionsTest, the_satellite_takes_the_battery_then_the_key_and_calls_once) {
    auto& sat = SatelliteScript::shared;
    // Sets the aim and hand flags directly, with no items held. No frame runs before the presses,
    // so the player's frame step cannot work the aim out afresh in between.
    shared().t_satellite = true;
    shared().h_key = shared().hand = true;
    player().OnClick2();  // the key before the battery: refused, still in hand
    EXPECT_EQ(find("Canvas/Message2").get<vd::ui::Text>()->text, "Before, put the battery");
    EXPECT_TRUE(shared().h_key && shared().hand);
    EXPECT_FALSE(sat.key);

    shared().h_battery = true;
    // The battery has to go in before the key within the one press; the other way round, the key
    // would be refused as it was above.
    player().OnClick2();  // both in hand: one press installs both
    EXPECT_TRUE(sat.battery && sat.key);
    EXPECT_FALSE(shared().hand || shared().h_key || shared().h_battery);
    EXPECT_TRUE(find("Container/Satellite/Battery-sat").active_self());
    // The press just fills the two slots. The satellite notices that both are full in its own
    // frame step, so the call and the win come one frame later.
    frames(1);
    EXPECT_TRUE(sat.win);
    EXPECT_EQ(find("Canvas/Message2").get<vd::ui::Text>()->text, "We locate you and come to pick you up!");
    EXPECT_TRUE(find("Container/Satellite/Keypad/Screen/LCD Light").get<vd::render::Light>()->enabled());
    auto* satcom = find("Container/Satellite").get<vd::audio::AudioSource>();
    EXPECT_EQ(satcom->clip_name(), "satcom");
    EXPECT_FALSE(satcom->loop);
    // One call only, although both slots stay filled.
    int aircraft = 0;
    frames(5);
    for (Object root : vd::world().roots()) aircraft += root.name() == "Aircraft(Clone)";
    EXPECT_EQ(aircraft, 1);
}

TEST_F(ActionsTest, five_shots_dim_the_icons_from_5_to_1_and_the_sixth_does_nothing) {
    Object weapon = bring("Weapon", eye + Vec3(0, -0.5f, 1.2f));
    player().weapon = weapon;
    face(weapon);
    frames(1);
    player().OnClick();
    frames(1);
    EXPECT_EQ(use_label(), "Shoot");
    EXPECT_TRUE(find("Canvas/Bulletzone").active_self());
    std::vector<int> dimmed;
    for (int shot = 0; shot < 6; ++shot) {
        player().OnClick2();
        // Seven frames let the six-frame recoil of one shot finish before the next press. A press
        // during the recoil would add no bullet, as the next test shows.
        frames(7);
        for (int n = 1; n <= 5; ++n) {
            auto* icon = find("Canvas/Bulletzone/Bullet" + std::to_string(n)).get<vd::ui::RawImage>();
            // Records each icon the first time it is seen dimmed, so the list holds the order in
            // which they went out and not just which ones did.
            if (icon->color.a < 0.5f && std::find(dimmed.begin(), dimmed.end(), n) == dimmed.end()) dimmed.push_back(n);
        }
    }
    EXPECT_EQ(dimmed, (std::vector<int>{5, 4, 3, 2, 1}));
    EXPECT_EQ(shared().bullets, 0);
    int bullets = 0;
    for (Object root : vd::world().roots()) bullets += root.name() == "Bullet(Clone)";
    EXPECT_EQ(bullets, 5);
}

TEST_F(ActionsTest, a_shot_clones_one_bullet_and_recoils_for_six_frames) {
    Object weapon = bring("Weapon", eye + Vec3(0, -0.5f, 1.2f));
    player().weapon = weapon;
    // Marks the weapon as aimed at by hand, so that the press takes it without a frame having to
    // run first.
    shared().t_weapon = true;
    player().OnClick();
    const Object body = find("RigidBodyFPSController");
    body.set_euler_angles({0, 90, 0});
    find("RigidBodyFPSController/MainCamera").set_local_euler_angles({-30, 0, 0});  // looking up
    auto* gun = weapon.get<Shoot>();
    gun->shoot = true;
    // The weapon's roll after each frame: it starts at -10, goes 2 further each frame down to -18,
    // and is back at 0 in the sixth. Both sides are wrapped below because -10 and 350 are the same
    // angle. The flash and the light are on for the first five frames.
    const float expected_z[] = {-10, -12, -14, -16, -18, 0};
    for (int frame = 0; frame < 6; ++frame) {
        if (frame == 2) gun->shoot = true;  // a request during the shot adds nothing
        frames(1);
        EXPECT_NEAR(vd::wrap_degrees(weapon.local_euler_angles().z), vd::wrap_degrees(expected_z[frame]), 1e-3f);
        EXPECT_EQ(find("RigidBodyFPSController/Weapon/flam").active_self(), frame < 5);
        EXPECT_EQ(weapon.get<vd::render::Light>()->enabled(), frame < 5);
    }
    EXPECT_FALSE(gun->shoot);
    Object bullet;
    int count = 0;
    for (Object root : vd::world().roots())
        if (root.name() == "Bullet(Clone)") bullet = root, ++count;
    ASSERT_EQ(count, 1);
    // Along the body's heading (+x), not the camera's upward look.
    const Vec3 v = bullet.get<vd::physics::RigidBody>()->velocity();
    EXPECT_NEAR(v.x, 30, 0.5f);
    EXPECT_NEAR(v.y, 0, 0.5f);
}

TEST_F(ActionsTest, the_win_clears_the_controls_freezes_the_ghost_and_the_rescue_ends_in_main) {
    player().Win();
    frames(1);
    // These controls are destroyed and can no longer be found, while the two in the next loop
    // remain and are merely not shown.
    for (const char* gone : {"Canvas/Joystick", "Canvas/Take", "Canvas/Use", "Canvas/Message", "Canvas/Scompass"})
        EXPECT_FALSE(find(gone)) << gone;
    EXPECT_TRUE(find("Canvas/Message2"));
    for (const char* hidden : {"Canvas/Pause", "Canvas/RewardButton"}) {
        EXPECT_TRUE(find(hidden)) << hidden << " keeps its path";
        EXPECT_FALSE(find(hidden).active_in_scene()) << hidden << " is not shown during the flight";
    }
    const Object body = find("RigidBodyFPSController");
    const Object ghost = find("Ghost_01");
    // The ghost is put 10 units ahead of the player along +z and turned to look back. Its
    // controller and its navigation agent both have to be off, since either could move it away
    // again.
    EXPECT_NEAR(ghost.position().z - body.position().z, 10, 1e-3f);
    EXPECT_NEAR(ghost.position().x, body.position().x, 1e-3f);
    EXPECT_NEAR(ghost.forward().z, -1, 1e-3f);  // facing the player
    EXPECT_FALSE(ghost.get<GhostController>()->enabled());
    EXPECT_FALSE(ghost.get<vd::nav::NavAgent>()->enabled());
    EXPECT_NEAR(find("RigidBodyFPSController/MainCamera").local_euler_angles().x, 40, 1e-3f);

    // The aircraft keeps its x and height, lifts the player past 13.75 and boards them.
    Object aircraft;
    for (Object root : vd::world().roots())
        if (root.name() == "Aircraft(Clone)") aircraft = root;
    ASSERT_TRUE(aircraft);
    const float x = body.position().x;
    bool boarded = false;
    // The cap of 3000 frames, 50 seconds, keeps a rescue that does not end from hanging the test.
    // The scene is checked again right after each frame because `aircraft` and `body` go away with
    // the maze scene.
    for (int frame = 0; frame < 3000 && vd::world().scene_name() == "SampleScene"; ++frame) {
        frames(1);
        if (vd::world().scene_name() != "SampleScene") break;
        EXPECT_NEAR(aircraft.position().x, x, 1e-3f);
        EXPECT_NEAR(aircraft.position().y, 15, 1e-3f);
        // stop2 becomes true when the player is taken on board. `boarded` makes these checks run
        // once, in that first frame, when the height and the new parent still tell how the lift
        // ended.
        if (!boarded && AircraftController::shared.stop2) {
            boarded = true;
            EXPECT_GT(body.position().y, 13.75f);
            EXPECT_EQ(body.parent(), aircraft);
            EXPECT_EQ(find("RigidBodyFPSController/MainCamera").get<vd::render::Camera>()->far_clip, 1000);
        }
    }
    EXPECT_TRUE(boarded);
    EXPECT_EQ(vd::world().scene_name(), "main");
}

TEST_F(ActionsTest, the_aircraft_stops_at_a_gap_of_5_cruises_at_149_and_the_view_turns_at_z_1000) {
    const Object body = find("RigidBodyFPSController");
    Object aircraft = vd::world().instantiate(*vd::resources().template_("Aircraft"), {0, 0, 0}, vd::Quat(1, 0, 0, 0));
    frames(1);  // its start puts it at (player x, 15, 0) and the approach begins
    auto* flight = aircraft.get<vd::physics::RigidBody>();
    aircraft.set_position({body.position().x, 15, body.position().z - 5.0f});
    frames(1);
    EXPECT_TRUE(AircraftController::shared.stop);  // a gap of exactly 5 starts the pick-up
    EXPECT_EQ(flight->velocity(), Vec3(0));

    while (!AircraftController::shared.stop2) frames(1);
    // Collected from boarding on, so speeds[0] belongs to the first frame of the departure.
    std::vector<float> speeds;
    bool turned_early = false, turned = false;
    for (int i = 0; i < 700 && vd::world().scene_name() == "SampleScene"; ++i) {
        frames(1);
        if (vd::world().scene_name() != "SampleScene") break;
        speeds.push_back(flight->velocity().z);
        const float yaw = body.local_euler_angles().y;
        if (aircraft.position().z < 1000 && std::abs(yaw - 180) < 1e-3f) turned_early = true;
        // Overwritten in each frame past z = 1000, so its last value says that the view was still
        // turned when the scene changed. `turned_early`, in contrast, remembers a single wrong
        // frame before that point.
        if (aircraft.position().z >= 1000) turned = std::abs(yaw - 180) < 1e-3f;
    }
    ASSERT_GT(speeds.size(), 101u);
    // The speed grows by 1.5 a frame, so the hundredth frame reaches 100 * 1.5 = 150, just over
    // the limit, and the next one sets it to 149.
    EXPECT_NEAR(speeds[99], 150, 1e-3f);   // 100 departure frames of +1.5
    EXPECT_NEAR(speeds[100], 149, 1e-3f);  // then held at cruise
    EXPECT_NEAR(speeds.back(), 149, 1e-3f);
    EXPECT_TRUE(AircraftController::shared.maxspeed);
    EXPECT_FALSE(turned_early);
    EXPECT_TRUE(turned);
    EXPECT_EQ(vd::world().scene_name(), "main");
}

TEST_F(ActionsTest, opening_and_cancelling_the_pause_menu_leaves_the_look_speed_as_it_was) {
    Object body = find("RigidBodyFPSController");
    Object camera = find("RigidBodyFPSController/MainCamera");
    auto* controller = body.get<vd::input::FirstPersonController>();
    // How far a drag of 10 degrees right and 10 up turns the view, in degrees.
    auto turn = [&] {
        const float yaw = body.euler_angles().y, pitch = controller->pitch();
        vd::input::add_look({10, 10});
        frames(1);
        // Takes the short way round the circle. From 355 to 5 the plain difference is -350; adding
        // 180 gives -170, which wraps to 190, and less 180 that is the true turn of 10.
        const float yawed = vd::wrap_degrees(body.euler_angles().y - yaw + 180.0f) - 180.0f;
        return Vec3(std::abs(yawed), std::abs(controller->pitch() - pitch), 0);
    };
    camera.set_local_euler_angles({20, 0, 0});  // room to look up
    const Vec3 before = turn();
    // Makes sure the drag turns the view at all. Otherwise two turns of zero would compare as
    // equal at the end.
    ASSERT_GT(before.x, 1.0f);
    const float x = controller->sensitivity_x, y = controller->sensitivity_y;

    EXPECT_TRUE(vd::ui::tap(*vd::ui::center_of(find("Canvas/Pause"))).handled);
    // The slider sets the look speed while the menu is open, so the menu is left open for half a
    // second to show that an untouched slider changes nothing.
    frames(30);
    EXPECT_EQ(controller->sensitivity_x, x);
    EXPECT_EQ(controller->sensitivity_y, y);
    // The slider shows the look speed the player has.
    EXPECT_EQ(find("Canvas/PausePanel/Slider/Sensivalue").get<vd::ui::Text>()->text, std::to_string(int(y * 100.0f)));
    EXPECT_TRUE(vd::ui::tap(*vd::ui::center_of(find("Canvas/PausePanel/Cancel"))).handled);
    frames(1);
    const Vec3 after = turn();
    EXPECT_NEAR(after.x, before.x, 1e-3f);
    EXPECT_NEAR(after.y, before.y, 1e-3f);
}

TEST_F(ActionsTest, the_pause_menu_opens_and_closes_with_its_banner_and_goes_to_the_main_menu) {
    player().Cancel();  // already closed: stays closed, the ghost active
    EXPECT_FALSE(player().pmenu);
    EXPECT_TRUE(find("Ghost_01"));
    EXPECT_TRUE(vd::ui::tap(*vd::ui::center_of(find("Canvas/Pause"))).handled);
    EXPECT_TRUE(player().pmenu);
    EXPECT_TRUE(find("Canvas/PausePanel").active_self());
    EXPECT_FALSE(find("Ghost_01"));
    EXPECT_FALSE(find("RigidBodyFPSController").get<vd::input::FirstPersonController>()->enabled());
    EXPECT_FALSE(find("RigidBodyFPSController/MainCamera").get<vd::audio::AudioListener>()->enabled());
    EXPECT_TRUE(player().bannerView.shown());

    // The slider sets the look sensitivity while the menu is open.
    find("Canvas/PausePanel/Slider").get<vd::ui::Slider>()->set_value(0.005f);
    frames(1);
    auto* controller = find("RigidBodyFPSController").get<vd::input::FirstPersonController>();
    EXPECT_FLOAT_EQ(controller->sensitivity_x, 0.105f);
    EXPECT_EQ(find("Canvas/PausePanel/Slider/Sensivalue").get<vd::ui::Text>()->text, "0");

    EXPECT_TRUE(vd::ui::tap(*vd::ui::center_of(find("Canvas/PausePanel/Cancel"))).handled);
    EXPECT_FALSE(player().pmenu);
    EXPECT_FALSE(player().bannerView.shown());
    EXPECT_TRUE(controller->enabled());

    // Opens the menu again so that there is a live banner for MainMenu to destroy.
    player().HideAndShowMenu();
    // A copy of the handle still answers for the same banner after the player has let go of its
    // own. It is asked before the next frame, because the scene changes during that frame.
    const vd::ads::Banner banner = player().bannerView;
    player().MainMenu();
    EXPECT_FALSE(banner.alive());  // destroyed before the scene changes
    frames(1);
    EXPECT_EQ(vd::world().scene_name(), "main");
}

}  // namespace
}  // namespace game
