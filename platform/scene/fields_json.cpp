/*
 * Turns a component's fields into a JSON object by handing the component a visitor with one
 * overload per value type. Vectors and colours become number arrays; references become plain text
 * or null. The output is for reading: references are not in the {"object": ...} or {"template":
 * ...} form that the loader accepts.
 */
#include "platform/scene/fields_json.h"

#include "platform/scene/world.h"

namespace vd {
namespace {

class Writer final : public Fields {
public:
    explicit Writer(nlohmann::json& out) : out_(out) {}
    using Fields::field;
    void field(const char* name, bool& v) override { out_[name] = v; }
    void field(const char* name, std::int32_t& v) override { out_[name] = v; }
    void field(const char* name, std::int64_t& v) override { out_[name] = v; }
    void field(const char* name, float& v) override { out_[name] = v; }
    void field(const char* name, std::string& v) override { out_[name] = v; }
    void field(const char* name, Vec2& v) override { out_[name] = {v.x, v.y}; }
    void field(const char* name, Vec3& v) override { out_[name] = to_json(v); }
    void field(const char* name, Color& v) override { out_[name] = to_json(v); }
    void field(const char* name, Object& v) override { out_[name] = path_or_null(v); }
    void field(const char* name, TemplateRef& v) override {
        out_[name] = v.name.empty() ? nlohmann::json() : nlohmann::json(v.name);
    }
    void field(const char* name, std::vector<std::string>& v) override { out_[name] = v; }

private:
    // Borrowed: the writer fills the caller's JSON object directly and must not outlive it.
    nlohmann::json& out_;
};

}  // namespace

nlohmann::json fields_to_json(Component& component) {
    nlohmann::json out = nlohmann::json::object();
    Writer writer(out);
    component.fields(writer);
    return out;
}

nlohmann::json to_json(Vec3 v) { return {v.x, v.y, v.z}; }
nlohmann::json to_json(Color c) { return {c.r, c.g, c.b, c.a}; }

std::string path_of(Object object) {
    std::string path = object.name();
    // Walks up to the root, putting each ancestor in front: "Take" becomes "Canvas/Take". A root
    // gives just its own name.
    for (Object p = object.parent(); p; p = p.parent()) path = p.name() + "/" + path;
    return path;
}

nlohmann::json path_or_null(Object object) { return object ? nlohmann::json(path_of(object)) : nlohmann::json(); }

}  // namespace vd
