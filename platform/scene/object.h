#pragma once
// A weak handle to a scene object. Copy it freely: once the object is destroyed every presence
// test on every copy fails, and the accessors become no-ops that return defaults.
//
// Transforms: local position, rotation and scale relative to the parent; world position and
// rotation composed up the parent chain. Setting a transform (a teleport, a parent change)
// notifies the object's components and those of its descendants (on_transform_set), so bodies
// and agents follow.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/math/vec.h"

namespace vd {

class Component;

struct ObjectId {
    std::uint32_t index = 0;
    std::uint32_t generation = 0;  // 0 is the null id; live objects have odd generations
    bool operator==(const ObjectId&) const = default;
};

class Object {
public:
    Object() = default;
    explicit Object(ObjectId id) : id_(id) {}

    ObjectId id() const { return id_; }
    bool alive() const;
    explicit operator bool() const { return alive(); }
    bool operator==(const Object& other) const { return id_ == other.id_; }

    const std::string& name() const;
    void set_name(std::string name) const;

    bool active_self() const;
    bool active_in_scene() const;  // it and all its ancestors are active
    void set_active(bool active) const;

    // Kept across scene loads.
    void keep_across_loads() const;

    Object parent() const;
    // keep_world: the object stays where it is in the world; otherwise its local placement is kept.
    void set_parent(Object parent, bool keep_world = true) const;
    std::size_t child_count() const;
    Object child(std::size_t index) const;
    Object child(std::string_view name) const;  // the first direct child of that name, active or not

    Vec3 position() const;
    Quat rotation() const;
    Vec3 euler_angles() const;  // degrees, each in [0, 360)
    Vec3 forward() const;       // the world direction of local +z
    Vec3 local_position() const;
    Quat local_rotation() const;
    Vec3 local_euler_angles() const;
    Vec3 local_scale() const;

    void set_position(Vec3 position) const;
    void set_rotation(Quat rotation) const;
    void set_euler_angles(Vec3 degrees) const;
    void set_local_position(Vec3 position) const;
    void set_local_rotation(Quat rotation) const;
    void set_local_euler_angles(Vec3 degrees) const;
    void set_local_scale(Vec3 scale) const;

    // The first component of type T on this object (or below it, or above it); null when none.
    template <class T>
    T* get() const;
    template <class T>
    T* get_in_children() const;  // this object first, then descendants depth-first
    template <class T>
    T* get_in_parents() const;   // this object first, then ancestors
    template <class T, class... Args>
    T* add(Args&&... args) const;

    std::size_t component_count() const;
    Component* component(std::size_t index) const;

private:
    ObjectId id_;
};

}  // namespace vd
