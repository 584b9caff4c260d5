// The console's `state NAME`: a game component's class-level and instance fields as JSON.
#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "enemy/ghost_controller.h"
#include "objectives/aircraft_controller.h"
#include "objectives/fondu_script.h"
#include "objectives/reward_script.h"
#include "objectives/satellite_script.h"
#include "objectives/shoot.h"
#include "platform/android/android.h"
#include "platform/app/console.h"
#include "platform/app/frame.h"
#include "platform/overlay/overlay.h"
#include "platform/scene/fields_json.h"
#include "platform/scene/world.h"
#include "player/new_behaviour_script.h"
#include "screens/ad_manager_script.h"
#include "screens/game_over.h"
#include "screens/get_reward.h"
#include "screens/start_menu.h"

namespace game {
namespace {

using json = nlohmann::json;

// Reduces a reference to true or false, so the answer tells a filled slot from an empty one
// without describing the object. The template below does the same for typed component references.
json present(vd::Object o) { return bool(o); }
template <class T>
json present(const vd::Ref<T>& r) {
    return bool(r);
}

// The first instance of T in the scene, live or not.
template <class T>
T* instance() {
    // A depth-first walk on an explicit stack. The last root and the last child are popped first,
    // so with several instances the one returned is the first in that order, not the first listed
    // in the scene.
    std::vector<vd::Object> todo = vd::world().roots();
    while (!todo.empty()) {
        const vd::Object o = todo.back();
        todo.pop_back();
        // This test comes before the skip below, so a component on the maze object itself is still
        // found; only its children are passed over.
        if (T* t = o.get<T>()) return t;
        // The maze's walls carry no game component: skip its ten thousand children.
        if (o.name() == "Maze1") continue;
        for (std::size_t i = 0; i < o.child_count(); ++i) todo.push_back(o.child(i));
    }
    // Callers must expect null: they leave out the "instance" part or answer that nothing was
    // found.
    return nullptr;
}

// A banner that is not alive becomes JSON null, and its position and flags are then not read at
// all.
json banner(const vd::ads::Banner& b) {
    if (!b.alive()) return nullptr;
    return {{"position", b.position() == vd::ads::Position::Top ? "top" : "bottom"},
            {"loaded", b.loaded()},
            {"shown", b.shown()}};
}

// The class-level fields come from `shared`, so they are answered even when the scene holds no
// instance. The `hash` command mixes in this whole answer, so adding, renaming or removing a field
// here changes the hash of an otherwise equal world.
json player_state() {
    const auto& s = NewBehaviourScript::shared;
    json out = {
        {"t_compass", s.t_compass},   {"t_axe", s.t_axe},         {"t_weapon", s.t_weapon},
        {"t_camera", s.t_camera},     {"t_key", s.t_key},         {"t_battery", s.t_battery},
        {"tb_compass", s.tb_compass}, {"tb_weapon", s.tb_weapon}, {"tb_camera", s.tb_camera},
        {"tb_key", s.tb_key},         {"tb_battery", s.tb_battery}, {"h_compass", s.h_compass},
        {"h_axe", s.h_axe},           {"h_weapon", s.h_weapon},   {"h_camera", s.h_camera},
        {"h_key", s.h_key},           {"h_battery", s.h_battery}, {"t_satellite", s.t_satellite},
        {"t_letter", s.t_letter},     {"h_letter", s.h_letter},   {"hand", s.hand},
        {"bullets", s.bullets},       {"msg_unix", s.msg_unix},   {"pub_unix", s.pub_unix},
    };
    // Created as an array, because a default json value is null: an empty list then prints as []
    // and not as null.
    json clist = json::array();
    for (const auto& c : s.clist) clist.push_back(vd::to_json(c));
    out["clist"] = clist;
    out["references"] = {
        {"player", present(s.player)},         {"ghost", present(s.ghost)},
        {"camera", present(s.camera)},         {"audio", present(s.audio)},
        {"message", present(s.message)},       {"message2", present(s.message2)},
        {"take", present(s.take)},             {"use", present(s.use)},
        {"scompass", present(s.scompass)},     {"satellite", present(s.satellite)},
        {"container", present(s.container)},   {"letter", present(s.letter)},
        {"letterui", present(s.letterui)},     {"b_keysat", present(s.b_keysat)},
        {"b_battery", present(s.b_battery)},   {"b_compass", present(s.b_compass)},
        {"b_weapon", present(s.b_weapon)},     {"b_camera", present(s.b_camera)},
        {"bulletzone", present(s.bulletzone)}, {"pausebutton", present(s.pausebutton)},
        {"pausepanel", present(s.pausepanel)}, {"slider", present(s.slider)},
        {"mainbutton", present(s.mainbutton)}, {"cancelbutton", present(s.cancelbutton)},
        {"sensivalue", present(s.sensivalue)},
    };
    // Without an instance the key is missing altogether, which a reader can tell apart from an
    // instance whose fields are all zero.
    if (const NewBehaviourScript* p = instance<NewBehaviourScript>()) {
        out["instance"] = {
            {"enabled", p->enabled()},           {"pmenu", p->pmenu},
            {"deadghost", p->deadghost},         {"deadtime", p->deadtime},
            {"bannerView", banner(p->bannerView)}, {"boussole", present(p->boussole)},
            {"axe", present(p->axe)},             {"weapon", present(p->weapon)},
            {"camera_ir", present(p->camera_ir)}, {"key", present(p->key)},
            {"battery", present(p->battery)},     {"rewardbutton1", present(p->rewardbutton1)},
            {"rewardbutton2", present(p->rewardbutton2)}, {"rewardpanel", present(p->rewardpanel)},
            {"adManager", present(p->adManager)},
        };
    }
    return out;
}

// Joins three sources: the shared fields, the instance in the scene, and the navigation agent that
// the shared reference points to. The last two are each left out when absent.
json ghost_state() {
    const auto& s = GhostController::shared;
    json out = {{"curtime", s.curtime}, {"dead", s.dead}, {"dcount", s.dcount},
                {"references", {{"player", present(s.player)}, {"pcamera", present(s.pcamera)},
                                {"ghost", present(s.ghost)}, {"nma", present(s.nma)}, {"audio", present(s.audio)}}}};
    if (const GhostController* g = instance<GhostController>())
        out["instance"] = {{"enabled", g->enabled()}, {"alpha", g->alpha}, {"istp", g->istp}};
    // Reached through the shared reference, so the agent is reported even if no instance was found
    // above.
    if (const vd::nav::NavAgent* agent = s.nma.get()) {
        // The destination is optional: an agent without one shows null here.
        const auto d = agent->destination();
        out["agent"] = {{"enabled", agent->enabled()},
                        {"speed", agent->speed},
                        {"destination", d ? vd::to_json(*d) : json()},
                        {"pending", agent->path_pending()}};
    }
    return out;
}

// Everything here is class-level, so no scene walk is needed and the shape of the answer is the
// same in each scene.
json satellite_state() {
    const auto& s = SatelliteScript::shared;
    return {{"battery", s.battery}, {"key", s.key}, {"win", s.win},
            {"references", {{"sat", present(s.sat)}, {"player", present(s.player)},
                            {"batterysat", present(s.batterysat)}, {"audio", present(s.audio)}}}};
}

json aircraft_state() {
    const auto& s = AircraftController::shared;
    return {{"stop", s.stop}, {"stop2", s.stop2}, {"maxspeed", s.maxspeed},
            {"references", {{"player", present(s.player)}}}};
}

// The references are shared, while `shoot` and `count` belong to the instance and appear only when
// there is one.
json shoot_state() {
    json out = {{"references", {{"flam", present(Shoot::shared.flam)}, {"player", present(Shoot::shared.player)},
                                {"visor", present(Shoot::shared.visor)}}}};
    if (const Shoot* s = instance<Shoot>()) out["instance"] = {{"shoot", s->shoot}, {"count", s->count}};
    return out;
}

// All its fields live on the instance, so without one the answer is just found: false. When there
// is one, the "found" key is left out.
json fondu_state() {
    const FonduScript* f = instance<FonduScript>();
    if (!f) return {{"found", false}};
    return {{"fondu", f->fondu}, {"p2", f->p2}, {"count", f->count}};
}

json reward_state() {
    const RewardScript* r = instance<RewardScript>();
    if (!r) return {{"found", false}};
    // The scale is read from the object that carries the component, not from a field of the
    // script.
    return {{"count", r->count}, {"down", r->down}, {"scale", vd::to_json(r->object().local_scale())}};
}

// The video's state comes from the ads layer and is answered whether or not a manager exists; only
// `kept_across_loads` depends on one.
json ad_manager_state() {
    const AdManagerScript* a = instance<AdManagerScript>();
    json out = {{"found", a != nullptr}};
    // Indexed by the numeric value of the video's state, so the order must match that enum, and a
    // state added there needs its word here.
    const char* states[] = {"idle", "loading", "ready", "playing"};
    out["video"] = {{"state", states[int(vd::ads::video().state())]}, {"message", vd::ads::video().message()}};
    if (a) out["kept_across_loads"] = vd::world().node(a->object().id())->persistent;
    return out;
}

json get_reward_state() {
    const GetReward* g = instance<GetReward>();
    if (!g) return {{"found", false}};
    json refs;
    // Each member is converted to a plain object handle, so one loop can serve them all. A new
    // reference needs only another name and member in this list.
    for (const auto& [name, o] : std::initializer_list<std::pair<const char*, vd::Object>>{
             {"dropdown", g->dropdown}, {"player", g->player}, {"message", g->message}, {"container", g->container},
             {"axe", g->axe}, {"battery", g->battery}, {"satkey", g->satkey}, {"weapon", g->weapon},
             {"compass", g->compass}, {"camera_ir", g->camera_ir}})
        refs[name] = present(o);
    return {{"found", true}, {"started", g->started()}, {"references", refs}};
}

json start_menu_state() {
    json out = {{"pub_unix", StartMenu::shared.pub_unix}};
    if (const StartMenu* m = instance<StartMenu>()) out["instance"] = {{"bannerView", banner(m->bannerView)}};
    return out;
}

// `pub_unix` is shared and outlives the screen, while the banner and the interstitial belong to
// the instance and are reported only while one is in the scene.
json game_over_state() {
    const auto& s = GameOver::shared;
    json out = {{"pub_unix", s.pub_unix}};
    if (const GameOver* g = instance<GameOver>())
        out["instance"] = {{"show", g->show},
                           {"bannerView", banner(g->bannerView)},
                           {"interstitial", {{"loaded", g->interstitial.loaded()}, {"shown", g->interstitial.shown()}}}};
    return out;
}

}  // namespace

// Registers a setup function rather than adding the commands directly; they come into being when
// that function is run with a console. Each command takes the text after its name and answers with
// JSON.
void install_state_console() {
    vd::add_console_setup([](vd::Console& console) {
        // Runs frames (at least one) until no ad answer is on its way. Headless the network keeps
        // the game's clock, so the count is the same on any machine: a delay of 1 s is 60 frames.
        // An hour of game time at most, the longest delay a setting allows.
        console.add("wait", [](std::string_view what) -> json {
            // Refused before any frame runs, so a mistyped command does not advance the game.
            if (what != "ads") return vd::error_answer("usage: wait ads");
            // 3600 seconds at 60 frames each: 216,000 frames.
            constexpr long kLimit = 3600 * 60;
            long frames = 0;
            // The condition is tested after the frame, so one frame runs even when no answer is
            // awaited.
            do {
                vd::run_frame();
                ++frames;
            } while (vd::ads::pending() > 0 && frames < kLimit);
            // A `pending` above zero tells the caller that the limit ended the wait, not the ads.
            return {{"waited", "ads"}, {"frames", frames}, {"pending", vd::ads::pending()}};
        });
        // The state of the world as one number, to tell two runs apart: every object's name,
        // switches and placement (to a thousandth), and the player's shared state. Not the ads
        // overlay: it is made only where something draws, and its toasts keep real seconds.
        console.add("hash", [](std::string_view) -> json {
            std::uint64_t h = 1469598103934665603ull;
            // Each byte is xored in and the result multiplied, wrapping at 64 bits. The outcome
            // depends on the order of the bytes, so the walk below must visit objects in a
            // repeatable order.
            auto mix = [&h](std::string_view bytes) {
                for (unsigned char c : bytes) h = (h ^ c) * 1099511628211ull;
            };
            std::vector<vd::Object> todo = vd::world().roots();
            // Filtering the roots is enough: children are reached only through their parent, so
            // the canvas's whole subtree stays out of both the hash and the count.
            std::erase_if(todo, [](const vd::Object& o) { return o.name() == vd::overlay::kCanvas; });
            std::size_t objects = 0;
            while (!todo.empty()) {
                const vd::Object o = todo.back();
                todo.pop_back();
                ++objects;
                const vd::Vec3 p = o.position(), e = o.euler_angles();
                // Rounding hides tiny numeric differences: an x of 1.23449 is mixed in as 1.234.
                // Angles keep one decimal only. The bars and the semicolon keep neighbouring
                // fields and objects from running together.
                mix(fmt::format("{}|{}|{:.3f},{:.3f},{:.3f}|{:.1f},{:.1f},{:.1f};", o.name(), o.active_self(), p.x, p.y,
                                p.z, e.x, e.y, e.z));
                // Pushed last to first, so the first child is popped next: with children A, B and
                // C, all of A's subtree is mixed in before B.
                for (std::size_t i = o.child_count(); i-- > 0;) todo.push_back(o.child(i));
            }
            // nlohmann::json keeps object keys sorted, so the text depends on the values and not
            // on the order in which they were inserted.
            mix(player_state().dump());
            return {{"hash", fmt::format("{:016x}", h)}, {"objects", objects}, {"scene", vd::world().scene_name()}};
        });
        console.add("toasts", [](std::string_view) -> json {
            // Must come before the list is read, or a toast still queued would be missing from the
            // answer.
            vd::android::flush_ui();  // what the user-interface thread has been asked to show so far
            json out = json::array();
            for (const auto& t : vd::android::toasts()) out.push_back(t.text);
            return {{"toasts", out}};
        });
        console.add("state", [](std::string_view name) -> json {
            // Built once, on the first call. `std::less<>` lets find() take the string_view
            // without making a string, and the sorted keys put the names in the usage message in
            // alphabetical order.
            static const std::map<std::string, json (*)(), std::less<>> states = {
                {"NewBehaviourScript", player_state}, {"GhostController", ghost_state},
                {"SatelliteScript", satellite_state}, {"AircraftController", aircraft_state},
                {"Shoot", shoot_state},               {"FonduScript", fondu_state},
                {"RewardScript", reward_state},       {"StartMenu", start_menu_state},
                {"GameOver", game_over_state},        {"AdManagerScript", ad_manager_state},
                {"GetReward", get_reward_state},
            };
            auto it = states.find(name);
            if (it == states.end()) {
                std::string known;
                for (const auto& [k, f] : states) known += (known.empty() ? "" : ", ") + k;
                return vd::error_answer("usage: state NAME, one of " + known);
            }
            // The builder runs at each call, so the answer shows the scene as it is now.
            json out = it->second();
            // Added last, so the builders need not know the name they are registered under.
            out["state"] = std::string(name);
            return out;
        });
    });
}

}  // namespace game
