#include "platform/scene/world.h"

#include <algorithm>
#include <optional>
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "platform/core/log.h"
#include "platform/math/rotation.h"
#include "platform/scene/resources.h"

namespace vd {

// ---------------------------------------------------------------- storage

World::World() = default;

World::~World() {
    // The whole world goes at once, services included: no component hook runs, since the
    // services they would call are going too (and at exit, so may everything else).
    nodes_.clear();
    for (auto& s : systems_) s->clear();
}

World::Node* World::node(ObjectId id) {
    if (id.index >= nodes_.size()) return nullptr;
    Node& n = nodes_[id.index];
    return n.alive && n.generation == id.generation ? &n : nullptr;
}

const World::Node* World::node(ObjectId id) const { return const_cast<World*>(this)->node(id); }

ObjectId World::allocate(std::string name) {
    std::uint32_t index;
    if (!free_.empty()) {
        index = free_.back();
        free_.pop_back();
    } else {
        index = std::uint32_t(nodes_.size());
        nodes_.emplace_back();
    }
    Node& n = nodes_[index];
    const std::uint32_t generation = n.generation + 1;  // odd while alive
    n = Node{};
    n.generation = generation;
    n.alive = true;
    n.order = next_order_++;
    n.name = std::move(name);
    ++live_objects_;
    index_name(index);
    return {index, generation};
}

void World::index_name(std::uint32_t index) {
    auto& list = by_name_[nodes_[index].name];
    // Kept in making order so that lookups return the earliest object of a name.
    const auto order = nodes_[index].order;
    auto at = std::upper_bound(list.begin(), list.end(), order,
                               [this](std::uint64_t o, std::uint32_t i) { return o < nodes_[i].order; });
    list.insert(at, index);
}

void World::unindex_name(std::uint32_t index) {
    auto it = by_name_.find(nodes_[index].name);
    if (it == by_name_.end()) return;
    std::erase(it->second, index);
    if (it->second.empty()) by_name_.erase(it);
}

Object World::create(std::string name, Object parent) {
    const ObjectId id = allocate(std::move(name));
    Node* p = node(parent.id());
    if (p) {
        nodes_[id.index].parent = parent.id();
        p->children.push_back(id);
        nodes_[id.index].active_in_scene = p->active_in_scene;
    } else {
        roots_.push_back(id);
    }
    return Object(id);
}

void World::reserve(std::size_t more) {
    const std::size_t reused = std::min(more, free_.size());
    nodes_.reserve(nodes_.size() + more - reused);
}

std::vector<Object> World::roots() const {
    std::vector<Object> out;
    for (ObjectId id : roots_)
        if (node(id)) out.emplace_back(id);
    return out;
}

void World::rename(ObjectId id, std::string name) {
    if (!node(id)) return;
    unindex_name(id.index);
    nodes_[id.index].name = std::move(name);
    index_name(id.index);
}

// ---------------------------------------------------------------- components

Component* World::attach(ObjectId id, std::unique_ptr<Component> component) {
    Node* n = node(id);
    if (!n || !component) return nullptr;
    Component* c = component.get();
    c->object_ = Object(id);
    c->serial_ = next_serial_++;
    c->started_ = false;
    c->live_ = false;
    c->destroy_pending_ = false;
    n->components.push_back(std::move(component));
    pending_start_.push_back(c);
    if (c->frame_steps()) ticking_.push_back(c);
    if (n->active_in_scene && c->enabled_) {
        c->live_ = true;
        c->on_enable();
    }
    return c;
}

void Component::set_enabled(bool enabled) { world().set_enabled(*this, enabled); }

void World::set_enabled(Component& c, bool enabled) {
    if (c.enabled_ == enabled) return;
    c.enabled_ = enabled;
    const Node* n = node(c.object_.id());
    const bool live = enabled && n && n->active_in_scene;
    if (live == c.live_) return;
    c.live_ = live;
    if (live)
        c.on_enable();
    else
        c.on_disable();
}

void World::remove_from_lists(Component* c) {
    if (!c->started_) std::erase(pending_start_, c);
    if (c->frame_steps()) std::erase(ticking_, c);
}

// ---------------------------------------------------------------- activity

void World::set_active(ObjectId id, bool active) {
    Node* n = node(id);
    if (!n || n->active_self == active) return;
    n->active_self = active;
    update_liveness(id);
}

void World::update_liveness(ObjectId id) {
    Node* n = node(id);
    if (!n) return;
    const Node* p = node(n->parent);
    n->active_in_scene = n->active_self && (!p || p->active_in_scene);
    // By index, and the node fetched again after each hook: a hook may make objects (the node
    // array moves), add components, (de)activate this object or destroy it.
    for (std::size_t i = 0; n && i < n->components.size(); ++i) {
        Component* c = n->components[i].get();
        const bool live = n->active_in_scene && c->enabled_;
        if (live == c->live_) continue;
        c->live_ = live;
        if (live)
            c->on_enable();
        else
            c->on_disable();
        n = node(id);
    }
    if (!n) return;
    const auto children = n->children;
    for (ObjectId child : children) update_liveness(child);
}

// ---------------------------------------------------------------- transforms

Vec3 World::world_position(const Node& n) const {
    const Node* p = node(n.parent);
    if (!p) return n.local_position;
    return world_position(*p) + world_rotation(*p) * (world_scale(*p) * n.local_position);
}

Quat World::world_rotation(const Node& n) const {
    const Node* p = node(n.parent);
    return p ? world_rotation(*p) * n.local_rotation : n.local_rotation;
}

Vec3 World::world_scale(const Node& n) const {
    const Node* p = node(n.parent);
    return p ? world_scale(*p) * n.local_scale : n.local_scale;
}

void World::transform_set(ObjectId id) {
    Node* n = node(id);
    // The node fetched again after each hook, which may make objects and move the node array.
    for (std::size_t i = 0; n && i < n->components.size(); ++i) {
        n->components[i]->on_transform_set();
        n = node(id);
    }
    if (!n) return;
    const auto children = n->children;
    for (ObjectId child : children) transform_set(child);
}

void World::place(ObjectId id, Vec3 position, Quat rotation) {
    Node* n = node(id);
    if (!n) return;
    if (const Node* p = node(n->parent)) {
        const Quat inv = glm::inverse(world_rotation(*p));
        n->local_position = (inv * (position - world_position(*p))) / world_scale(*p);
        n->local_rotation = glm::normalize(inv * rotation);
    } else {
        n->local_position = position;
        n->local_rotation = glm::normalize(rotation);
    }
}

void World::set_parent(ObjectId id, ObjectId parent, bool keep_world) {
    Node* n = node(id);
    if (!n) return;
    Node* p = node(parent);
    // Refuse cycles: an object cannot go below itself.
    for (const Node* a = p; a; a = node(a->parent))
        if (a == n) return;
    const Vec3 position = world_position(*n);
    const Quat rotation = world_rotation(*n);

    if (Node* old = node(n->parent))
        std::erase(old->children, id);
    else
        std::erase(roots_, id);
    n->parent = p ? parent : ObjectId{};
    if (p)
        p->children.push_back(id);
    else
        roots_.push_back(id);

    if (keep_world) {
        const Vec3 ppos = p ? world_position(*p) : Vec3(0);
        const Quat prot = p ? world_rotation(*p) : Quat(1, 0, 0, 0);
        const Vec3 pscale = p ? world_scale(*p) : Vec3(1);
        const Quat inv = glm::inverse(prot);
        n->local_position = (inv * (position - ppos)) / pscale;
        n->local_rotation = glm::normalize(inv * rotation);
    }
    update_liveness(id);
    transform_set(id);
}

// ---------------------------------------------------------------- lookup

Object World::find(std::string_view path) const {
    const auto slash = path.find('/');
    const std::string first(path.substr(0, slash));
    auto it = by_name_.find(first);
    if (it == by_name_.end()) return {};
    const Node* found = nullptr;
    for (std::uint32_t index : it->second) {
        if (nodes_[index].active_in_scene) {
            found = &nodes_[index];
            break;
        }
    }
    if (!found) return {};
    ObjectId id{std::uint32_t(found - nodes_.data()), found->generation};
    if (slash == std::string_view::npos) return Object(id);

    std::string_view rest = path.substr(slash + 1);
    while (true) {
        const auto next = rest.find('/');
        const std::string_view name = rest.substr(0, next);
        const Object child = Object(id).child(name);
        if (!child) return {};
        id = child.id();
        if (next == std::string_view::npos) return child;
        rest = rest.substr(next + 1);
    }
}

Object World::find_or_log(std::string_view path) const {
    Object found = find(path);
    if (!found) {
        // Say how far the path got: the deepest object that does exist.
        std::string_view known = path;
        Object base;
        while (!base) {
            const auto slash = known.rfind('/');
            if (slash == std::string_view::npos) break;
            known = known.substr(0, slash);
            base = find(known);
        }
        if (base)
            log("not found: \"{}\" (\"{}\" has no such child)", path, known);
        else
            log("not found: \"{}\"", path);
    }
    return found;
}

// ---------------------------------------------------------------- destroying

void World::destroy(Object object) {
    Node* n = node(object.id());
    if (!n || n->destroy_pending) return;
    n->destroy_pending = true;
    destroy_queue_.push_back(object.id());
}

void World::destroy(Component* component) {
    if (!component || component->destroy_pending_ || !node(component->object_.id())) return;
    component->destroy_pending_ = true;
    component_destroy_queue_.push_back(component);
}

void World::destroy_now(ObjectId id, bool detach) {
    Node* n = node(id);
    if (!n) return;
    const auto children = n->children;
    // The children need not leave a parent that goes with them: that would cost O(n²) for
    // the ten thousand walls under one parent.
    for (ObjectId child : children) destroy_now(child, false);
    n = node(id);  // children's hooks may have grown the array
    // By index and fetched again after each hook, for the same reason; a component a hook adds
    // here gets its hooks too.
    for (std::size_t i = 0; i < n->components.size(); ++i) {
        Component* c = n->components[i].get();
        if (c->live_) {
            c->live_ = false;
            c->on_disable();
        }
        c->on_destroy();
        remove_from_lists(c);
        n = node(id);
    }
    if (detach) {
        if (Node* p = node(n->parent))
            std::erase(p->children, id);
        else
            std::erase(roots_, id);
    }
    if (!tearing_down_) unindex_name(id.index);
    n->components.clear();
    n->children.clear();
    n->alive = false;
    ++n->generation;  // even while free: every old handle fails
    free_.push_back(id.index);
    --live_objects_;
}

void World::flush_destroys() {
    // Destroying can ask for more destroys (a component's on_destroy); loop until quiet.
    while (!destroy_queue_.empty() || !component_destroy_queue_.empty()) {
        auto components = std::move(component_destroy_queue_);
        component_destroy_queue_.clear();
        for (Component* c : components) {
            Node* n = node(c->object_.id());
            if (!n) continue;
            auto it = std::find_if(n->components.begin(), n->components.end(),
                                   [c](const auto& p) { return p.get() == c; });
            if (it == n->components.end()) continue;
            if (c->live_) {
                c->live_ = false;
                c->on_disable();
            }
            c->on_destroy();
            remove_from_lists(c);
            n = node(c->object_.id());
            n->components.erase(std::find_if(n->components.begin(), n->components.end(),
                                             [c](const auto& p) { return p.get() == c; }));
        }
        auto objects = std::move(destroy_queue_);
        destroy_queue_.clear();
        for (ObjectId id : objects) destroy_now(id, true);
    }
}

// ---------------------------------------------------------------- cloning

Object World::build(const PrefabNode& source, ObjectId parent, std::vector<ObjectId>& made, std::string name) {
    Object object = create(std::move(name), Object(parent));
    made.push_back(object.id());
    {
        Node& n = nodes_[object.id().index];
        n.active_self = source.active;
        n.local_position = source.position;
        n.local_rotation = source.rotation;
        n.local_scale = source.scale;
    }
    for (const auto& component : source.components) {
        auto copy = component->clone();
        Component* c = copy.get();
        c->object_ = object;
        c->serial_ = next_serial_++;
        nodes_[object.id().index].components.push_back(std::move(copy));
        pending_start_.push_back(c);
        if (c->frame_steps()) ticking_.push_back(c);
    }
    for (const auto& child : source.children) build(child, object.id(), made, child.name);
    return object;
}

namespace {
// Sets one named object field of a component.
class SetObjectField final : public Fields {
public:
    SetObjectField(const std::string& name, Object value) : name_(name), value_(value) {}
    using Fields::field;
    void field(const char* name, Object& value) override {
        if (name_ == name) value = value_;
    }
    void field(const char*, bool&) override {}
    void field(const char*, std::int32_t&) override {}
    void field(const char*, std::int64_t&) override {}
    void field(const char*, float&) override {}
    void field(const char*, std::string&) override {}
    void field(const char*, Vec2&) override {}
    void field(const char*, Vec3&) override {}
    void field(const char*, Color&) override {}
    void field(const char*, TemplateRef&) override {}
    void field(const char*, std::vector<std::string>&) override {}

private:
    const std::string& name_;
    Object value_;
};
}  // namespace

void World::resolve_refs(const PrefabNode& source, ObjectId id) {
    Node* n = node(id);
    if (!n) return;
    for (const auto& ref : source.refs) {
        Object target = find(ref.path);
        if (!target) log("{}: reference \"{}\" of field '{}' not found", n->name, ref.path, ref.field);
        SetObjectField set(ref.field, target);
        n->components[ref.component]->fields(set);
    }
    for (std::size_t i = 0; i < source.children.size() && i < n->children.size(); ++i)
        resolve_refs(source.children[i], n->children[i]);
}

void World::activate_tree(const std::vector<ObjectId>& made) {
    // Made parent first, so each object's parent already has its final activity.
    for (ObjectId id : made) {
        Node* n = node(id);
        if (!n) continue;
        const Node* p = node(n->parent);
        n->active_in_scene = n->active_self && (!p || p->active_in_scene);
    }
    for (ObjectId id : made) {
        Node* n = node(id);
        if (!n || !n->active_in_scene) continue;
        for (std::size_t i = 0; i < n->components.size(); ++i) {
            Component* c = n->components[i].get();
            if (c->enabled_ && !c->live_) {
                c->live_ = true;
                c->on_enable();
            }
            n = node(id);
            if (!n) break;
        }
    }
}

Object World::instantiate(const Prefab& prefab, Vec3 position, Quat rotation, Object parent) {
    if (prefab.roots.empty()) return {};
    std::vector<ObjectId> made;
    // Named as a clone from the start: no hook runs before activate_tree, so none could have
    // seen the template's own name, and the name index is not edited twice for each of the
    // maze's 10,201 walls.
    Object clone = build(prefab.roots.front(), parent.id(), made, prefab.name + "(Clone)");
    Node& n = nodes_[clone.id().index];
    n.local_position = position;
    n.local_rotation = rotation;
    resolve_refs(prefab.roots.front(), clone.id());
    activate_tree(made);
    return clone;
}

Object World::instantiate(const Prefab& prefab) {
    if (prefab.roots.empty()) return {};
    return instantiate(prefab, prefab.roots.front().position, prefab.roots.front().rotation);
}

// ---------------------------------------------------------------- scenes

bool World::request_load(std::string name) {
    if (!resources().scene(name)) return false;
    pending_load_ = std::move(name);
    return true;
}

bool World::load_now(const std::string& name) {
    auto scene = resources().scene(name);
    if (!scene) return false;
    for (auto& s : systems_) s->clear();
    // Everything but the objects kept across loads goes, at once; the name index is rebuilt
    // afterwards rather than edited once per object.
    tearing_down_ = true;
    std::vector<ObjectId> kept;
    for (ObjectId id : std::vector<ObjectId>(roots_)) {
        Node* n = node(id);
        if (!n) continue;
        if (n->persistent)
            kept.push_back(id);
        else
            destroy_now(id, false);
    }
    roots_ = std::move(kept);
    tearing_down_ = false;
    by_name_.clear();
    std::vector<std::uint32_t> live;
    for (std::uint32_t i = 0; i < nodes_.size(); ++i)
        if (nodes_[i].alive) live.push_back(i);
    for (std::uint32_t i : live) by_name_[nodes_[i].name].push_back(i);
    for (auto& [name, list] : by_name_)
        std::sort(list.begin(), list.end(),
                  [this](std::uint32_t a, std::uint32_t b) { return nodes_[a].order < nodes_[b].order; });
    destroy_queue_.clear();
    component_destroy_queue_.clear();
#ifdef __GLIBC__
    // What the old scene freed goes back to the system before the new one is made. Carved out
    // of those still resident pages, the new scene's reserves (the search pools, vectors' spare
    // capacity) would be resident before they are used: a session of many runs stays at 21 MiB
    // instead of 32, for about 3 ms a load (the trim and the new scene's first touch of the pages).
    malloc_trim(0);
#endif
    scene_name_ = scene->name;
    std::vector<ObjectId> made;
    std::vector<ObjectId> roots;
    for (const auto& root : scene->roots) roots.push_back(build(root, {}, made, root.name).id());
    for (std::size_t i = 0; i < roots.size(); ++i) resolve_refs(scene->roots[i], roots[i]);
    activate_tree(made);
    return true;
}

void World::apply_scene_load() {
    if (pending_load_.empty()) return;
    const std::string name = std::move(pending_load_);
    pending_load_.clear();
    load_now(name);
}

// ---------------------------------------------------------------- the frame

void World::run_starts() {
    // Components made by a start are started in the same pass; one that is not live yet
    // stays pending until it is.
    std::vector<Component*> waiting;
    while (!pending_start_.empty()) {
        auto batch = std::move(pending_start_);
        pending_start_.clear();
        for (std::size_t i = 0; i < batch.size(); ++i) {
            Component* c = batch[i];
            if (c->destroy_pending_) {
                waiting.push_back(c);  // still attached until the end of the frame
                continue;
            }
            if (!c->live_) {
                waiting.push_back(c);
                continue;
            }
            c->started_ = true;
            c->start();
        }
    }
    pending_start_ = std::move(waiting);
}

void World::run_frame_steps() {
    // A snapshot: components made during the steps wait for the next frame.
    const auto steppers = ticking_;
    for (Component* c : steppers) {
        // A step may destroy a component only at the end of the frame, so c is still valid;
        // it may have been disabled by an earlier step this frame.
        if (c->live_ && c->started_) c->update();
    }
}

void World::run_systems(float dt) {
    for (auto& s : systems_) s->step(dt);
}

// ---------------------------------------------------------------- the process's world

namespace {
// One address for the whole process: a new world is made in the old one's place, so a World&
// taken before a new process (a test fixture's member, the frame function) stays good.
std::optional<World>& current() {
    static std::optional<World> w{std::in_place};
    return w;
}
}  // namespace

World& world() { return *current(); }

void reset_world() { current().emplace(); }

}  // namespace vd
