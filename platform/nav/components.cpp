#include "platform/nav/components.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "platform/app/console.h"
#include "platform/core/clock.h"
#include "platform/physics/components.h"
#include "platform/scene/fields_json.h"
#include "platform/scene/registry.h"

namespace vd::nav {
namespace {

// Every live static box collider of the scene: what agents walk on and around. Once for the
// 10,201 walls of the maze: one look at each component, and the object's placement fetched once.
void collect(Object o, Geometry& geometry) {
    const auto* n = vd::world().node(o.id());
    if (!n || !n->active_in_scene) return;
    const std::size_t first = geometry.boxes.size();
    Vec3 position{0}, scale{1};
    Quat rotation{1, 0, 0, 0};
    for (const auto& c : n->components) {
        // A moving body is no obstacle the mesh can know about; its subtree moves with it.
        if (dynamic_cast<physics::RigidBody*>(c.get())) {
            geometry.boxes.resize(first);
            return;
        }
        auto* box = dynamic_cast<physics::BoxCollider*>(c.get());
        if (!box || !box->live()) continue;
        if (geometry.boxes.size() == first) {
            position = o.position();
            rotation = o.rotation();
            scale = glm::abs(vd::world().world_scale(*n));
        }
        geometry.boxes.push_back({position + rotation * (box->center * scale), box->size * scale * 0.5f, rotation});
    }
    for (std::size_t i = 0; i < o.child_count(); ++i) collect(o.child(i), geometry);
}

}  // namespace

// ---------------------------------------------------------------- system

NavSystem::NavSystem() { clear(); }
NavSystem::~NavSystem() = default;

void NavSystem::clear() {
    ++epoch_;
    live_.clear();
    agents_.reset();
    mesh_ = std::make_unique<NavMesh>();
    agents_ = std::make_unique<Agents>(*mesh_);
    baking_ = false;
    wait_next_frame_ = false;
}

void NavSystem::start_bake() {
    Geometry geometry;
    geometry.boxes.reserve(vd::world().object_count());
    for (Object root : vd::world().roots()) collect(root, geometry);
    baking_ = true;
    if (geometry.boxes.empty()) return;  // nothing to walk on: agents stay pending
    mesh_->bake(std::move(geometry), settings_);
}

void NavSystem::wait() {
    if (!baking_) start_bake();
    mesh_->wait();
}

void NavSystem::add(NavAgent& a) {
    AgentParams params;
    params.radius = a.radius;
    params.height = a.height;
    params.max_speed = a.speed;
    params.acceleration = a.acceleration;
    params.stopping_distance = a.stopping_distance;
    const Object o = a.object();
    a.id_ = agents_->add(o.position() - Vec3(0, a.base_offset, 0), params);
    a.epoch_ = epoch_;
    a.placed_ = false;
    if (a.destination_) agents_->set_destination(*a.id_, *a.destination_);
    live_.push_back(&a);
}

void NavSystem::remove(NavAgent& a) {
    std::erase(live_, &a);
    if (a.id_ && a.epoch_ == epoch_) agents_->remove(*a.id_);
    a.id_.reset();
}

void NavSystem::step(float dt) {
    if (!baking_) {
        start_bake();
        // On the virtual clock time is counted in frames, and a run must replay the same way
        // whatever the machine's speed, and so must a recorded window: the frame that starts the
        // bake leaves the agents be (they would only find the mesh missing), and the next frame
        // waits for the whole mesh (on every core), so no frame ever sees part of it. The first
        // frame is then not held up by the bake. With the bare real clock the bake stays in the
        // background.
        if (vd::clock().replayable()) {
            wait_next_frame_ = true;
            return;
        }
    } else if (wait_next_frame_) {
        mesh_->wait();
        wait_next_frame_ = false;
    }
    // An agent placed before its tiles existed is put where its object stands once they do.
    for (NavAgent* a : live_)
        if (!a->placed_) a->placed_ = agents_->warp(*a->id_, a->object().position() - Vec3(0, a->base_offset, 0));
    agents_->update(dt);
    for (NavAgent* a : live_) {
        if (!a->placed_) continue;
        const Object o = a->object();
        const Vec3 p = agents_->position(*a->id_) + Vec3(0, a->base_offset, 0);
        const Vec3 v = agents_->velocity(*a->id_);
        Quat rotation = o.rotation();
        // Face where it walks, turning about y only.
        if (v.x * v.x + v.z * v.z > 0.01f) rotation = glm::angleAxis(std::atan2(v.x, v.z), Vec3(0, 1, 0));
        vd::world().place(o.id(), p, rotation);
    }
}

// ---------------------------------------------------------------- agent

void NavAgent::fields(Fields& f) {
    f.field("radius", radius, kPositive);
    f.field("height", height, kPositive);
    f.field("speed", speed, kNonNegative);
    f.field("acceleration", acceleration, kNonNegative);
    f.field("stopping_distance", stopping_distance, kNonNegative);
    f.field("base_offset", base_offset);
}

void NavAgent::on_enable() {
    if (auto* s = system()) s->add(*this);
}
void NavAgent::on_disable() {
    if (auto* s = system()) s->remove(*this);
}
void NavAgent::on_destroy() {
    if (auto* s = system()) s->remove(*this);
}

void NavAgent::on_transform_set() {
    auto* s = system();
    if (!s || !id_ || epoch_ != s->epoch()) return;
    placed_ = s->agents().warp(*id_, object().position() - Vec3(0, base_offset, 0));
}

void NavAgent::set_destination(Vec3 d) {
    destination_ = d;
    auto* s = system();
    if (s && id_ && epoch_ == s->epoch()) s->agents().set_destination(*id_, d);
}

std::optional<Vec3> NavAgent::destination() const { return destination_; }

void NavAgent::set_speed(float v) {
    speed = v;
    auto* s = system();
    if (s && id_ && epoch_ == s->epoch()) s->agents().set_speed(*id_, v);
}

bool NavAgent::path_pending() const {
    auto* s = system();
    if (!s || !id_ || epoch_ != s->epoch()) return false;
    return !placed_ || s->agents().pending(*id_);
}

float NavAgent::remaining_distance() const {
    auto* s = system();
    if (!s || !id_ || epoch_ != s->epoch()) return 0;
    return s->agents().remaining_distance(*id_);
}

int NavAgent::corner_count() const {
    auto* s = system();
    if (!s || !id_ || epoch_ != s->epoch()) return 0;
    return s->agents().corner_count(*id_);
}

NavSystem* system() { return vd::world().system<NavSystem>(); }

void register_components() { register_component<NavAgent>(); }
void install_system() { vd::world().add_system(std::make_unique<NavSystem>()); }

void install_console() {
    add_console_setup([](Console& console) {
        console.add("nav", [](std::string_view args) -> nlohmann::json {
            auto* s = system();
            if (!s) return error_answer("no navigation in this process");
            if (args == "wait") {
                s->wait();
                args = {};
            }
            const BakeProgress p = s->mesh().progress();
            const char* state = p.state == BakeState::Ready ? "ready" : p.state == BakeState::Baking ? "baking" : "idle";
            nlohmann::json out = {{"bake", state},        {"tiles_done", p.tiles_done},
                                  {"tiles_total", p.tiles_total}, {"tiles_failed", p.tiles_failed},
                                  {"polygons", p.polygons}, {"bytes", p.bytes},
                                  {"seconds", p.seconds}};
            if (args.empty()) return out;
            const Object o = vd::world().find(args);
            if (!o) return {{"found", false}};
            const NavAgent* a = o.get<NavAgent>();
            if (!a) return error_answer(fmt::format("\"{}\" has no NavAgent", args));
            const auto d = a->destination();
            out["agent"] = {{"path", path_of(o)},
                            {"enabled", a->enabled()},
                            {"destination", d ? to_json(*d) : nlohmann::json()},
                            {"speed", a->speed},
                            {"pending", a->path_pending()},
                            {"remaining_distance", std::isfinite(a->remaining_distance())
                                                       ? nlohmann::json(a->remaining_distance())
                                                       : nlohmann::json("infinite")},
                            {"corners", a->corner_count()}};
            return out;
        });
    });
}

}  // namespace vd::nav
