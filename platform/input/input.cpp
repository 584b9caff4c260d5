/*
 * Gathers stick, look and run input into one shared state and turns it into walking and turning.
 * Stick and run values hold until replaced, while look drags add up until the controller's update
 * spends or drops them. Enabled controls list themselves, and the controller's update walks by the
 * first listed stick and applies drags only while a pad is listed. It turns before it walks, so
 * movement follows the new heading.
 */
#include "platform/input/input.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/app/console.h"
#include "platform/math/rotation.h"
#include "platform/physics/components.h"
#include "platform/scene/registry.h"
#include "platform/scene/world.h"
#include "platform/ui/layout.h"

namespace vd::input {
namespace {

struct State {
    Vec2 stick{0};
    Vec2 look{0};  // drags not yet consumed
    bool running = false;
    bool released = false;  // the stick was let go of and waits for a new touch
};

State& state() {
    static State s;
    return s;
}

// The live on-screen controls, kept as they come and go rather than searched for each frame.
std::vector<Joystick*>& sticks() {
    static std::vector<Joystick*> v;
    return v;
}
std::vector<LookPad*>& pads() {
    static std::vector<LookPad*> v;
    return v;
}

}  // namespace

// Each axis is clamped alone, so (2, -0.5) becomes (1, -0.5). A call ends a release, even one with
// a zero stick.
void set_stick(Vec2 v) {
    state().stick = glm::clamp(v, Vec2(-1), Vec2(1));
    state().released = false;
}
Vec2 stick() { return state().stick; }
void add_look(Vec2 degrees) { state().look += degrees; }
void set_running(bool on) { state().running = on; }
// Also forgets the listed controls; one that stays enabled is not heard again until its
// on_enable() runs.
void reset() {
    state() = State{};
    sticks().clear();
    pads().clear();
}

void Joystick::on_enable() { sticks().push_back(this); }
void Joystick::on_disable() { std::erase(sticks(), this); }
void LookPad::on_enable() { pads().push_back(this); }
void LookPad::on_disable() { std::erase(pads(), this); }

// Zeroes the shared stick, so stick() reads zero too; value() then stays zero until set_stick()
// clears the flag.
void Joystick::release() {
    state().stick = Vec2(0);
    state().released = true;
}

Vec2 Joystick::value() const { return live() && !state().released ? state().stick : Vec2(0); }

void Joystick::update() {
    if (auto* knob = object().get<ui::Rect>()) knob->position = value() * travel;
}

void FirstPersonController::fields(Fields& f) {
    f.field("walk_speed", walk_speed, kNonNegative);
    f.field("run_speed", run_speed, kNonNegative);
    f.field("sensitivity_x", sensitivity_x, kNonNegative);
    f.field("sensitivity_y", sensitivity_y, kNonNegative);
    f.field("min_pitch", min_pitch, Range::between(-90, 90));  // degrees, down is positive
    f.field("max_pitch", max_pitch, Range::between(-90, 90));
    f.field("invert_y", invert_y);
    f.field("camera", camera);
}

std::string FirstPersonController::fields_conflict() const {
    // Equal limits pass and fix the pitch; look() needs this order because std::clamp is undefined
    // when the low bound exceeds the high one.
    if (min_pitch <= max_pitch) return {};
    return fmt::format("min_pitch {} must not be more than max_pitch {}", min_pitch, max_pitch);
}

float FirstPersonController::pitch() const {
    const Object cam = object().child(camera);
    if (!cam) return 0;
    const float x = cam.local_euler_angles().x;
    // Angles read back lie in [0, 360), so 350 becomes -10 and can be compared with the signed
    // limits.
    return x > 180 ? x - 360 : x;
}

void FirstPersonController::look(Vec2 degrees) {
    const Object self = object();
    const Vec3 e = self.euler_angles();
    self.set_euler_angles({0, e.y + degrees.x * sensitivity_x, 0});
    if (Object cam = self.child(camera)) {
        // Dragging up looks up, which is a smaller pitch; inverted, it looks down.
        const float up = invert_y ? -degrees.y : degrees.y;
        // From -75, a drag of 10 up at sensitivity 1 asks for -85 and stops at the default limit
        // of -80.
        const float p = std::clamp(pitch() - up * sensitivity_y, min_pitch, max_pitch);
        cam.set_local_euler_angles({p, 0, 0});
    }
}

void FirstPersonController::face(Vec3 target) {
    const Object self = object();
    const Object cam = self.child(camera);
    const Vec3 eye = cam ? cam.position() : self.position();
    const Vec3 d = target - eye;
    // Forward is +z, so the arguments are x then z: a target straight along +x gives a yaw of 90.
    const float yaw = glm::degrees(std::atan2(d.x, d.z));
    self.set_euler_angles({0, yaw, 0});
    if (cam) {
        const float flat = std::sqrt(d.x * d.x + d.z * d.z);
        // Down is positive, hence -d.y: a target 1 below and 1 ahead gives 45.
        cam.set_local_euler_angles({glm::degrees(std::atan2(-d.y, flat)), 0, 0});
    }
}

void FirstPersonController::update() {
    State& s = state();
    if (!pads().empty() && s.look != Vec2(0)) look(s.look);
    // Cleared even with no pad listed, so drags made then are lost rather than saved for a later
    // pad.
    s.look = Vec2(0);

    auto* body = object().get<physics::RigidBody>();
    if (!body) return;
    const Joystick* stick = sticks().empty() ? nullptr : sticks().front();
    const Vec2 v = stick ? stick->value() : Vec2(0);
    // Height is dropped and the length restored, so a tilted body still walks level at full speed.
    const Vec3 forward = normalized(Vec3(object().forward().x, 0, object().forward().z));
    // A quarter turn to the right: forward (0, 0, 1) gives (1, 0, 0).
    const Vec3 right(forward.z, 0, -forward.x);
    const float speed = s.running ? run_speed : walk_speed;
    body->walk((right * v.x + forward * v.y) * speed);
}

void FirstPersonController::on_enable() { state().look = Vec2(0); }

void FirstPersonController::on_disable() {
    // Standing still from now on; a velocity set from outside afterwards is not touched.
    if (auto* body = object().get<physics::RigidBody>()) body->walk(Vec3(0));
}

void register_components() {
    register_component<Joystick>();
    register_component<LookPad>();
    register_component<FirstPersonController>();
}

void install_console() {
    add_console_setup([](Console& console) {
        console.add("stick", [](std::string_view args) -> nlohmann::json {
            std::vector<float> v;
            auto rest = split_numbers(std::string("stick ") + std::string(args), 2, v, {-1, 1});
            // Only the bare command word may remain once the numbers are taken; other leftovers
            // get the usage answer.
            if (rest != "stick")
                return error_answer("usage: stick X Y (each from -1 to 1)");
            set_stick({v[0], v[1]});
            return {{"stick", {v[0], v[1]}}};
        });
        console.add("face", [](std::string_view args) -> nlohmann::json {
            const Object target = world().find(args);
            if (!target) return {{"found", false}};
            FirstPersonController* player = nullptr;
            for (Object root : world().roots())
                if ((player = root.get<FirstPersonController>())) break;
            if (!player) return error_answer("no first-person controller in the scene");
            player->face(target.position());
            return {{"faced", std::string(args)}, {"yaw", player->object().euler_angles().y}, {"pitch", player->pitch()}};
        });
        console.add("look", [](std::string_view args) -> nlohmann::json {
            std::vector<float> v;
            // Ten turns in one drag at most: beyond that the yaw loses its precision.
            auto rest = split_numbers(std::string("look ") + std::string(args), 2, v, {-3600, 3600});
            if (rest != "look") return error_answer("usage: look DX DY (degrees, each from -3600 to 3600)");
            // Waits for the controller's next update, where sensitivity and pitch limits apply.
            add_look({v[0], v[1]});
            return {{"look", {v[0], v[1]}}};
        });
    });
}

}  // namespace vd::input
