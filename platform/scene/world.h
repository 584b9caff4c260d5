#pragma once
// The scene: every live object of the process, the current scene's and those kept across loads.
//
// Objects live in a slot array addressed by index + generation, so stale handles are caught.
// Changes asked for while the frame runs are queued and take effect at frame boundaries:
// destroys at the end of the frame in which they were asked for, a scene load after that.
//
// Lookup by scene path ("Canvas/PausePanel/Slider"): the first name finds an active object
// anywhere (the earliest made, when several share the name); each further name selects a direct
// child, active or not. No match yields an empty handle; find() stays quiet, find_or_log() says
// what was missing relative to what.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/scene/component.h"
#include "platform/scene/object.h"
#include "platform/scene/prefab.h"

namespace vd {

// A platform service stepped by the frame (physics, navigation).
class System {
public:
    virtual ~System() = default;
    virtual void step(float dt) = 0;
    // Called before a scene's objects are torn down, and when the world resets.
    virtual void clear() {}
};

class World {
public:
    World();
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // -- objects
    Object create(std::string name, Object parent = {});
    void destroy(Object object);        // at the end of the frame
    void destroy(Component* component);  // at the end of the frame
    Object find(std::string_view path) const;
    Object find_or_log(std::string_view path) const;
    // Every live object with no parent, in the order they were made.
    std::vector<Object> roots() const;
    std::size_t object_count() const { return live_objects_; }
    // Room for this many more objects: a builder about to make thousands (the maze's walls)
    // spares the object array its doublings, each a copy and fresh pages.
    void reserve(std::size_t more);

    // -- templates and scenes
    // A deep copy of the template's tree, active, named after the template plus "(Clone)".
    Object instantiate(const Prefab& prefab, Vec3 position, Quat rotation, Object parent = {});
    Object instantiate(const Prefab& prefab);  // at the template's own placement
    // Replaces the current scene at the end of the frame; returns false for an unknown scene.
    bool request_load(std::string name);
    // Replaces the current scene now (start-up and tests).
    bool load_now(const std::string& name);
    const std::string& scene_name() const { return scene_name_; }
    const std::string& pending_load() const { return pending_load_; }

    // -- the frame, in order (the app's frame function calls these)
    void run_starts();
    void run_frame_steps();
    void run_systems(float dt);
    void flush_destroys();
    void apply_scene_load();
    std::int64_t frame() const { return frame_; }
    void end_frame() { ++frame_; }

    // -- services
    template <class T>
    T* system() const {
        for (auto& s : systems_)
            if (auto* t = dynamic_cast<T*>(s.get())) return t;
        return nullptr;
    }
    void add_system(std::unique_ptr<System> system) { systems_.push_back(std::move(system)); }

    // -- used by Object, Component and Ref
    struct Node;
    Node* node(ObjectId id);
    const Node* node(ObjectId id) const;
    Component* attach(ObjectId id, std::unique_ptr<Component> component);
    void set_active(ObjectId id, bool active);
    void set_enabled(Component& component, bool enabled);
    void set_parent(ObjectId id, ObjectId parent, bool keep_world);
    void rename(ObjectId id, std::string name);
    void transform_set(ObjectId id);
    // Sets the world placement without telling the components: for services (physics, agents)
    // writing their own motion back.
    void place(ObjectId id, Vec3 position, Quat rotation);
    Vec3 world_position(const Node& node) const;
    Quat world_rotation(const Node& node) const;
    Vec3 world_scale(const Node& node) const;

    struct Node {
        std::uint32_t generation = 0;
        bool alive = false;
        bool active_self = true;
        bool active_in_scene = true;
        bool persistent = false;
        bool destroy_pending = false;
        std::uint64_t order = 0;  // when it was made: lookups prefer the earliest
        std::string name;
        ObjectId parent;
        std::vector<ObjectId> children;
        Vec3 local_position{0};
        Quat local_rotation{1, 0, 0, 0};
        Vec3 local_scale{1};
        std::vector<std::unique_ptr<Component>> components;
    };

private:
    ObjectId allocate(std::string name);
    void index_name(std::uint32_t index);
    void unindex_name(std::uint32_t index);
    void update_liveness(ObjectId id);
    void destroy_now(ObjectId id, bool detach);
    Object build(const PrefabNode& source, ObjectId parent, std::vector<ObjectId>& made, std::string name);
    void resolve_refs(const PrefabNode& source, ObjectId id);
    void activate_tree(const std::vector<ObjectId>& made);
    void remove_from_lists(Component* component);

    std::vector<Node> nodes_;
    std::vector<std::uint32_t> free_;
    std::size_t live_objects_ = 0;
    std::uint64_t next_order_ = 0;
    std::uint32_t next_serial_ = 1;
    std::unordered_map<std::string, std::vector<std::uint32_t>> by_name_;
    std::vector<ObjectId> roots_;

    std::vector<Component*> pending_start_;
    std::vector<Component*> ticking_;
    std::vector<ObjectId> destroy_queue_;
    std::vector<Component*> component_destroy_queue_;
    bool tearing_down_ = false;

    std::vector<std::unique_ptr<System>> systems_;
    std::string scene_name_;
    std::string pending_load_;
    std::int64_t frame_ = 0;
};

// The process's world. reset_world() makes a new, empty one (a new process in a test) at the
// same address, so references to the world outlive it.
World& world();
void reset_world();

// -- template definitions that need World
template <class T>
T* Object::get() const {
    const auto* n = world().node(id_);
    if (!n) return nullptr;
    for (const auto& c : n->components)
        if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
}

template <class T>
T* Object::get_in_children() const {
    if (T* t = get<T>()) return t;
    const auto* n = world().node(id_);
    if (!n) return nullptr;
    for (ObjectId child : n->children)
        if (T* t = Object(child).get_in_children<T>()) return t;
    return nullptr;
}

template <class T>
T* Object::get_in_parents() const {
    for (Object o = *this; o; o = o.parent())
        if (T* t = o.get<T>()) return t;
    return nullptr;
}

template <class T, class... Args>
T* Object::add(Args&&... args) const {
    return static_cast<T*>(world().attach(id_, std::make_unique<T>(std::forward<Args>(args)...)));
}

template <class T>
T* Ref<T>::get() const {
    const auto* n = world().node(object_);
    if (!n) return nullptr;
    for (const auto& c : n->components)
        if (c->serial() == serial_) return static_cast<T*>(c.get());
    return nullptr;
}

}  // namespace vd
