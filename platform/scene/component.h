#pragma once
// Components: behaviour and data attached to scene objects.
//
// Lifecycle, in the order the world runs it:
//   on_enable   the component became live: enabled and its object active in the scene. Runs at
//               once on the change (for a loaded scene or a clone: after the whole tree exists).
//   start       once, before its first frame step, in the frame's start phase, the first time
//               the component is live then.
//   update      the frame step, every frame while live, for components whose frame_steps() is
//               true. Components made during the frame steps start and step from the next frame.
//   on_contact_begin   two colliders began touching (after the physics step, never inside it).
//   on_transform_set   a transform of the object or an ancestor was set from outside.
//   on_disable  the component stopped being live (also before it is destroyed).
//   on_destroy  the component or its object is going away (end of the frame).
//
// fields() names the component's data for scene files, the console and tests; the same visitor
// reads, writes and prints.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/math/vec.h"
#include "platform/scene/object.h"

namespace vd {

struct Prefab;
// A template named in a field: its name and, once resolved, the loaded tree.
struct TemplateRef {
    std::string name;
    std::shared_ptr<const Prefab> prefab;
    explicit operator bool() const { return prefab != nullptr; }
};

// The values a number field may take (each coordinate, for a vector). A scene file's value
// outside it is refused by the loader, with the range in its message.
struct Range {
    float min = -1e30f, max = 1e30f;
    bool min_open = false, max_open = false;  // that end itself excluded

    static constexpr Range at_least(float min) { return {min, 1e30f, false, false}; }
    static constexpr Range above(float min) { return {min, 1e30f, true, false}; }
    static constexpr Range between(float min, float max) { return {min, max, false, false}; }
    bool contains(float v) const {
        return (min_open ? v > min : v >= min) && (max_open ? v < max : v <= max);  // NaN fails
    }
};
// Ranges many components share.
constexpr Range kPositive = Range::above(0);           // sizes, radii, masses
constexpr Range kNonNegative = Range::at_least(0);     // speeds, intensities, reaches
constexpr Range kShare = Range::between(0, 1);         // a share of something
constexpr Range kLocalOffset = Range::between(-kWorldLimit, kWorldLimit);

class Fields {
public:
    virtual ~Fields() = default;
    // A ranged number; a visitor that only reads or prints sees a plain field.
    virtual void field(const char* name, float& value, const Range&) { field(name, value); }
    virtual void field(const char* name, Vec3& value, const Range&) { field(name, value); }
    virtual void field(const char* name, bool& value) = 0;
    virtual void field(const char* name, std::int32_t& value) = 0;
    virtual void field(const char* name, std::int64_t& value) = 0;
    virtual void field(const char* name, float& value) = 0;
    virtual void field(const char* name, std::string& value) = 0;
    virtual void field(const char* name, Vec2& value) = 0;
    virtual void field(const char* name, Vec3& value) = 0;
    virtual void field(const char* name, Color& value) = 0;
    virtual void field(const char* name, Object& value) = 0;  // a reference by scene path
    virtual void field(const char* name, TemplateRef& value) = 0;
    virtual void field(const char* name, std::vector<std::string>& value) = 0;
};

class Component {
public:
    Component() = default;
    Component(const Component& other) : enabled_(other.enabled_) {}
    Component& operator=(const Component&) = delete;
    virtual ~Component() = default;

    virtual const char* type() const = 0;
    virtual std::unique_ptr<Component> clone() const = 0;
    virtual void fields(Fields&) {}
    // Why the fields do not fit together (a near clip beyond the far one), or empty; asked by
    // the loader once a file's fields are read.
    virtual std::string fields_conflict() const { return {}; }
    virtual bool frame_steps() const { return false; }

    virtual void on_enable() {}
    virtual void start() {}
    virtual void update() {}
    virtual void on_contact_begin(Object /*other*/) {}
    virtual void on_transform_set() {}
    virtual void on_disable() {}
    virtual void on_destroy() {}

    Object object() const { return object_; }
    bool enabled() const { return enabled_; }
    void set_enabled(bool enabled);
    // Enabled and on an object active in the scene.
    bool live() const { return live_; }
    bool started() const { return started_; }
    std::uint32_t serial() const { return serial_; }

private:
    friend class World;
    Object object_;
    bool enabled_ = true;
    bool live_ = false;
    bool started_ = false;
    bool destroy_pending_ = false;
    std::uint32_t serial_ = 0;
};

// Base of concrete components: gives type() and clone() from the class's kType name.
template <class T>
class Behaviour : public Component {
public:
    const char* type() const override { return T::kType; }
    std::unique_ptr<Component> clone() const override {
        return std::make_unique<T>(static_cast<const T&>(*this));
    }
};

// A weak reference to a component: empty once the component or its object is destroyed.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(T* component) {  // NOLINT: a component converts to its reference
        if (component) {
            object_ = component->object().id();
            serial_ = component->serial();
        }
    }
    T* get() const;
    T* operator->() const { return get(); }
    explicit operator bool() const { return get() != nullptr; }

private:
    ObjectId object_;
    std::uint32_t serial_ = 0;
};

}  // namespace vd
