#include "bot/autoplay.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "platform/core/clock.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/input/input.h"
#include "platform/nav/components.h"
#include "platform/nav/path_finder.h"
#include "platform/scene/world.h"
#include "platform/ui/controls.h"
#include "platform/ui/graphics.h"
#include "platform/ui/layout.h"
#include "platform/ui/touch.h"

namespace game {
namespace {

using vd::Object;
using vd::Vec3;

Object find(std::string_view path) { return vd::world().find(path); }
Object player() { return find("RigidBodyFPSController"); }
bool held(const std::string& item) { return bool(find("RigidBodyFPSController/" + item)); }

float flat_distance(Vec3 a, Vec3 b) { return std::hypot(a.x - b.x, a.z - b.z); }

// An angle in degrees brought into [-180, 180).
float signed_degrees(float d) {
    d = std::fmod(d + 180.0f, 360.0f);
    if (d < 0) d += 360.0f;
    return d - 180.0f;
}

enum class Act { Take, Use };

// A loose weapon that the Take button would take along with what the camera is aimed at: within
// its reach of 2 from the player and a little wider than its aim cone (0.98).
bool weapon_in_line() {
    const Object weapon = find("Weapon");
    const Object camera = find("RigidBodyFPSController/MainCamera");
    if (!weapon || !camera || held("Weapon")) return false;
    const Vec3 to = weapon.position() - camera.position();
    return glm::distance(player().position(), weapon.position()) < 2.0f && glm::length(to) > 1e-5f &&
           glm::dot(camera.forward(), glm::normalize(to)) > 0.97f;
}

}  // namespace

struct Autoplay::Goal {
    std::string target;  // the object's scene path
    Act act = Act::Take;
    std::string story;   // "Axe", "Box-Battery", "the satellite"
    int help = -1;       // the rewarded video's choice that would do it instead
};

struct Autoplay::State {
    std::string scene;
    bool playing = false;      // Play was pressed
    bool letter_read = false;
    bool rescue = false;       // the satellite called
    std::int64_t start_frame = 0;
    double start_seconds = 0;
    int wait = 0;              // frames to let a tap take effect

    std::optional<Goal> goal;
    std::string announced;     // the goal last told
    std::unique_ptr<vd::nav::PathFinder> finder;
    const vd::nav::NavMesh* mesh = nullptr;
    std::uint64_t mesh_generation = 0;
    std::vector<Vec3> corners;
    std::size_t corner = 0;
    std::string route_for;     // the target the route leads to
    std::int64_t route_frame = -1000;
    Vec3 progress_at{0};
    std::int64_t progress_frame = 0;
    int sidestep = 0;
    float side = 1;
    int aimed_frames = 0;

    // A help from the rewarded video: which choice, and how far it has come.
    int help = -1;
    int help_step = 0;
    std::int64_t help_frame = 0;
    std::int64_t no_video_until = -1;  // the network did not fill: walk until then
    std::int64_t far_checked = -100000;  // when the route to the goal was last measured
    std::string far_checked_for;
    std::vector<std::string> helped;  // goals a help was already used for: walk them now
};

// Routes longer than this are worth a video: about a minute of running.
constexpr float kLongRoute = 420.0f;
// The letter is read only when it is this near, in m: it lies 1.2 m in front of the start.
constexpr float kLetterReach = 15.0f;
// Closer than this to the spot the teleport lands on, in m, another teleport would not get away.
constexpr float kTeleportGain = 10.0f;

Autoplay::Autoplay() : s_(new State) {}
Autoplay::~Autoplay() { delete s_; }

void Autoplay::restart() {
    delete s_;
    s_ = new State;
    result_ = {};
}

void Autoplay::say(const std::string& line) { vd::log_line("autoplay: " + line); }

void Autoplay::tap(const char* path) {
    if (auto point = vd::ui::center_of(find(path))) vd::ui::queue_tap(*point);
    s_->wait = 8;
}

void Autoplay::act() {
    if (finished()) return;
    const std::string& scene = vd::world().scene_name();
    if (scene != s_->scene) {
        // A scene change ends a run once play has begun.
        if (s_->playing && scene == "gameover") {
            result_ = {Outcome::Caught, vd::world().frame() - s_->start_frame, vd::clock().seconds() - s_->start_seconds};
            say(fmt::format("caught by the ghost after {} frames, {:.0f} s of game time", result_.frames,
                            result_.game_seconds));
            return;
        }
        if (s_->playing && scene == "main" && s_->rescue) {
            result_ = {Outcome::Won, vd::world().frame() - s_->start_frame, vd::clock().seconds() - s_->start_seconds};
            say(fmt::format("rescued! won after {} frames, {:.0f} s of game time", result_.frames, result_.game_seconds));
            return;
        }
        s_->scene = scene;
        s_->wait = 5;
    }
    vd::input::set_stick({0, 0});
    if (s_->wait > 0) {
        --s_->wait;
        return;
    }
    if (scene == "main")
        act_in_menu();
    else if (scene == "SampleScene")
        act_in_maze();
    else if (scene == "gameover")
        act_in_gameover();
}

void Autoplay::act_in_menu() {
    if (s_->playing) return;
    if (!find("Canvas/Play")) return;
    say("pressing Play");
    tap("Canvas/Play");
    s_->playing = true;
    s_->start_frame = vd::world().frame();
    s_->start_seconds = vd::clock().seconds();
}

void Autoplay::act_in_gameover() {}

bool Autoplay::choose_goal() {
    State& s = *s_;
    if (find("Canvas/Message2").get<vd::ui::Text>() &&
        find("Canvas/Message2").get<vd::ui::Text>()->text == "We locate you and come to pick you up!")
        s.rescue = true;
    if (s.rescue || !find("Canvas/Take")) {
        s.rescue = true;
        s.goal.reset();
        return false;
    }
    const bool battery_in = find("Container/Satellite/Battery-sat").active_self();
    const int item_help = battery_in ? 3 : 2;
    auto goal = [&](const std::string& target, Act act, const std::string& story) {
        s.goal = Goal{target, act, story, target == "Container/Satellite" ? 0 : target.empty() ? -1 : item_help};
        return true;
    };
    if (held("Weapon")) return goal("", Act::Take, "nothing");  // it would turn Use into Shoot: drop it
    if (!s.letter_read && find("Letter")) {
        // It lies in front of the start; a teleport before it was read leaves it behind, and
        // going back for it across the maze would cost the run.
        if (flat_distance(find("Letter").position(), player().position()) < kLetterReach)
            return goal("Letter", Act::Take, "Letter");
        say("leaving the letter behind");
        s.letter_read = true;
    }
    const std::string item = battery_in ? "Sat key" : "Battery";
    if (held(item)) return goal("Container/Satellite", Act::Use, "the satellite");
    if (find(item)) return goal(item, Act::Take, item);
    if (find("Box-" + item)) {
        if (held("Axe")) return goal("Box-" + item, Act::Use, "Box-" + item);
        if (find("Axe")) return goal("Axe", Act::Take, "Axe");
    }
    s.goal.reset();
    return false;
}

bool Autoplay::ask_for_help(int choice, const std::string& why) {
    State& s = *s_;
    const std::int64_t frame = vd::world().frame();
    if (s.help < 0) {
        auto* button = find("Canvas/RewardButton").get<vd::ui::Button>();
        if (frame < s.no_video_until || !button || !button->interactable || !find("Canvas/RewardButton").active_self())
            return false;
        say(why + ": watching a video for a help");
        tap("Canvas/RewardButton");
        s.help = choice;
        s.help_step = 0;
        s.help_frame = frame;
        return true;
    }
    const Object panel = find("Canvas/RewardPanel");
    if (panel.active_self()) {
        auto* list = find("Canvas/RewardPanel/Dropdown").get<vd::ui::Dropdown>();
        const auto box = vd::ui::box_of(find("Canvas/RewardPanel/Dropdown"));
        if (!list || !box) return true;
        if (list->value() != s.help) {
            // Open the list, then touch the row of the help wanted.
            if (!list->expanded())
                tap("Canvas/RewardPanel/Dropdown");
            else
                vd::ui::queue_tap(vd::ui::option_row(*box, s.help).center());
            s.wait = 4;
            return true;
        }
        say(s.help == 0 ? "teleported next to the satellite" : "the video paid out: " + list->selected());
        tap("Canvas/RewardPanel/Accept");
        s.help = -1;
        s.route_for.clear();
        s.announced.clear();
        s.far_checked_for.clear();
        return true;
    }
    auto* button = find("Canvas/RewardButton").get<vd::ui::Button>();
    // The buttons came back with no panel: no video (no fill) or closed early. Resume and walk.
    if (button && button->interactable && frame - s.help_frame > 30) {
        say("no video this time");
        if (find("Canvas/PausePanel").active_self()) tap("Canvas/PausePanel/Cancel");
        s.help = -1;
        s.no_video_until = frame + 60 * 60;
    }
    return true;
}

float Autoplay::route_length(Vec3 target) {
    auto* nav = vd::nav::system();
    if (!nav || !nav->mesh().ready()) return 0;
    vd::nav::PathFinder finder(nav->mesh());
    return finder.find_path(player().position(), {target.x, 0, target.z}).length();
}

bool Autoplay::aim_at(Vec3 target) {
    const Object body = player();
    const Object camera = find("RigidBodyFPSController/MainCamera");
    auto* controller = body.get<vd::input::FirstPersonController>();
    if (!camera || !controller) return false;
    const Vec3 d = target - camera.position();
    const float yaw = glm::degrees(std::atan2(d.x, d.z));
    const float pitch = glm::degrees(std::atan2(-d.y, std::hypot(d.x, d.z)));
    const float dyaw = signed_degrees(yaw - body.euler_angles().y);
    const float dpitch = pitch - controller->pitch();
    if (std::abs(dyaw) < 0.5f && std::abs(dpitch) < 0.5f) return true;
    // A quick swipe, as a player's thumb would do it.
    const float sx = std::max(controller->sensitivity_x, 0.05f), sy = std::max(controller->sensitivity_y, 0.05f);
    vd::input::add_look({std::clamp(dyaw, -40.0f, 40.0f) / sx, -std::clamp(dpitch, -40.0f, 40.0f) / sy});
    return false;
}

bool Autoplay::walk_to(Vec3 target, float within) {
    State& s = *s_;
    const Object body = player();
    const Vec3 at = body.position();
    if (flat_distance(at, target) < within) return true;
    auto* nav = vd::nav::system();
    if (!nav || !nav->mesh().ready()) return false;
    if (s.mesh != &nav->mesh() || s.mesh_generation != nav->mesh().generation() || !s.finder) {
        s.finder = std::make_unique<vd::nav::PathFinder>(nav->mesh());
        s.mesh = &nav->mesh();
        s.mesh_generation = nav->mesh().generation();
        s.route_for.clear();
    }
    const std::int64_t frame = vd::world().frame();
    const std::string key = fmt::format("{:.1f},{:.1f}", target.x, target.z);
    if (s.route_for != key || frame - s.route_frame > 300 || s.corner >= s.corners.size()) {
        const vd::nav::Path path = s.finder->find_path(at, {target.x, 0, target.z});
        s.corners = path.corners;
        s.corner = s.corners.size() > 1 ? 1 : 0;
        s.route_for = key;
        s.route_frame = frame;
        if (s.goal && s.announced != s.goal->story) {
            say(fmt::format("heading for {}, {:.0f} m", s.goal->story, path.length()));
            s.announced = s.goal->story;
        }
    }
    while (s.corner + 1 < s.corners.size() && flat_distance(at, s.corners[s.corner]) < 0.5f) ++s.corner;
    // The mesh keeps a metre from the walls, so the route can end short of an item lying against
    // one: from its last corner, straight on to the item.
    const bool last = !s.corners.empty() && s.corner + 1 >= s.corners.size() && flat_distance(at, s.corners[s.corner]) < 0.5f;
    const Vec3 next = s.corners.empty() || last ? target : s.corners[s.corner];

    // Not getting anywhere: try a step to the side, and a new route.
    if (frame - s.progress_frame > 90) {
        if (flat_distance(at, s.progress_at) < 0.5f) {
            s.sidestep = 25;
            s.side = vd::Random::range(0, 2) == 0 ? -1.0f : 1.0f;
            s.route_for.clear();
        }
        s.progress_at = at;
        s.progress_frame = frame;
    }

    auto* controller = body.get<vd::input::FirstPersonController>();
    const float sx = controller ? std::max(controller->sensitivity_x, 0.05f) : 1.0f;
    const float yaw = glm::degrees(std::atan2(next.x - at.x, next.z - at.z));
    const float dyaw = signed_degrees(yaw - body.euler_angles().y);
    vd::input::add_look({std::clamp(dyaw, -25.0f, 25.0f) / sx, 0});
    vd::input::set_running(true);
    if (s.sidestep > 0) {
        --s.sidestep;
        vd::input::set_stick({s.side, 0.3f});
    } else {
        vd::input::set_stick({0, std::abs(dyaw) < 40 ? 1.0f : 0.2f});
    }
    return false;
}

void Autoplay::act_in_maze() {
    State& s = *s_;
    if (!s.playing) {  // started straight in the maze (a --scene SampleScene run)
        s.playing = true;
        s.start_frame = vd::world().frame();
        s.start_seconds = vd::clock().seconds();
    }
    if (s.help >= 0) {
        ask_for_help(s.help, "");
        return;
    }
    if (!choose_goal()) return;  // the rescue: nothing left to do but wait
    const Goal goal = *s.goal;

    // The ghost close by: away to the satellite, unless the teleport would land about here (the
    // ghost would still be close, and the next video would bring the player back again).
    const Object ghost = find("Ghost_01");
    const Object container = find("Container");
    const Vec3 landing = container ? container.position() - Vec3(3, 0, 0) : player().position();
    if (ghost && flat_distance(ghost.position(), player().position()) < 7.0f &&
        flat_distance(landing, player().position()) > kTeleportGain && ask_for_help(0, "the ghost is close"))
        return;
    // Far along the corridors: have it brought, or go by teleport.
    // Measured for each new goal, and again every few seconds (a teleport or a detour changes it).
    const std::int64_t frame = vd::world().frame();
    if (!goal.target.empty() && goal.help >= 0 && goal.target != "Letter" &&
        (s.far_checked_for != goal.target || frame - s.far_checked > 300)) {
        s.far_checked_for = goal.target;
        s.far_checked = frame;
        const Object target = find(goal.target);
        // The satellite is visited twice, with the battery and then with the key: a teleport
        // for the first visit must not rule one out for the second.
        const bool battery_in = find("Container/Satellite/Battery-sat").active_self();
        const std::string key = fmt::format("{}#{}#{}", goal.target, goal.help, battery_in ? "key" : "battery");
        const bool helped = std::find(s.helped.begin(), s.helped.end(), key) != s.helped.end();
        if (target && !helped && route_length(target.position()) > kLongRoute &&
            ask_for_help(goal.help, "too far to " + goal.story)) {
            s.helped.push_back(key);
            return;
        }
    }

    if (goal.target.empty()) {  // drop everything: look away at the sky and press Take
        // 45 degrees up, ahead: straight up is past the view's pitch limit, and the aim would
        // never settle.
        const Vec3 ahead = player().forward();
        const Vec3 eye = find("RigidBodyFPSController/MainCamera").position();
        if (!aim_at(eye + glm::normalize(Vec3(ahead.x, 0, ahead.z)) * 5.0f + Vec3(0, 5, 0))) return;
        tap("Canvas/Take");
        return;
    }
    const Object target = find(goal.target);
    if (!target) return;
    const Vec3 where = target.position();
    const bool satellite = goal.target == "Container/Satellite";
    const float reach = satellite ? 1.6f : 1.2f;
    const float straight = flat_distance(player().position(), where);
    if (satellite && straight < 3.5f && straight > 2.0f) {
        // Within arm's length but for a wall (the teleport can land behind one): lean on the
        // wall towards the dish; the dish is reached over it.
        aim_at(where);
        vd::input::set_stick({0, 1});
        return;
    }
    if (!(satellite && straight <= 2.0f) && !walk_to(where, reach)) return;

    if (!aim_at(where)) {
        s.aimed_frames = 0;
        return;
    }
    if (goal.act == Act::Take && weapon_in_line()) {
        // Take takes everything aimed at: the weapon too, and then it would be dropped with the
        // item, and both taken again. A step to the side, still aiming, parts them.
        vd::input::set_stick({s.side, 0});
        s.aimed_frames = 0;
        return;
    }
    // The button shows once the frame step has seen the aim.
    const char* button = goal.act == Act::Take ? "Canvas/Take" : "Canvas/Use";
    if (++s.aimed_frames < 2 || !find(button)) return;
    if (goal.act == Act::Take) {
        say("took " + goal.story);
        if (goal.target == "Letter") s.letter_read = true;
    } else if (goal.target == "Container/Satellite") {
        say(find("Container/Satellite/Battery-sat").active_self() ? "installed the satellite key" : "installed the battery");
    } else {
        say("broke " + goal.story);
    }
    tap(button);
    s.aimed_frames = 0;
    s.announced.clear();
}

}  // namespace game
