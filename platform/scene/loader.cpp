/*
 * Builds a prefab tree from JSON text. The text is parsed and its top-level keys checked, then a
 * recursive walk turns each JSON object into a node: a copy of its template if it names one, then
 * its own fields, its components and its children. Components read themselves through a visitor
 * that pulls fields from the JSON and notes the keys it used, so that leftover keys can be
 * refused. A refused value travels up as a thrown Refusal, gaining field, object path and file on
 * the way, until the entry point turns it into the error text.
 */
#include "platform/scene/loader.h"

#include <fmt/format.h>

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <set>
#include <type_traits>

#include "platform/core/file.h"
#include "platform/math/rotation.h"
#include "platform/scene/registry.h"

namespace vd {
namespace {

using json = nlohmann::json;

// Roots are at depth 0 and each level of children adds one, so depth 64 is accepted and 65
// refused. This bounds the recursion over children nested in one file.
constexpr int kMaxDepth = 64;

// Thrown inside the loader only, caught at its entry: the message is the whole diagnosis.
struct Refusal {
    std::string message;
};

// Gives the kind of a value, not the value itself, to end the "found ..." messages. Integer,
// unsigned and floating values all reach the default.
std::string describe(const json& value) {
    switch (value.type()) {
        case json::value_t::null: return "null";
        case json::value_t::boolean: return "a boolean";
        case json::value_t::string: return "a text";
        case json::value_t::array: return "a list";
        case json::value_t::object: return "an object";
        default: return "a number";
    }
}

// Reads a double first so that the range is checked before narrowing: 1e39 is finite as a double
// but too large for a float, and is refused here. The limits themselves are accepted.
float finite_number(const json& v, const char* what) {
    if (!v.is_number()) throw Refusal{fmt::format("expected {}, found {}", what, describe(v))};
    const double d = v.get<double>();
    // A float holds about ±3.4e38; 1e30 leaves room for the products a step makes of it.
    if (!std::isfinite(d) || std::abs(d) > 1e30) throw Refusal{fmt::format("expected {} from -1e+30 to 1e+30, found {}", what, d)};
    return float(d);
}

// Words a range for a message. A bound at or past 1e30 either way counts as no bound and is left
// out. A closed 0 to 1 reads "from 0 to 1", an open 0 with no upper bound "more than 0", and an
// open 0 with a closed 1 "more than 0 and at most 1".
std::string describe(const Range& r) {
    const bool low = r.min > -1e30f, high = r.max < 1e30f;
    if (low && high && !r.min_open && !r.max_open) return fmt::format("from {} to {}", r.min, r.max);
    std::string text;
    if (low) text = fmt::format("{} {}", r.min_open ? "more than" : "at least", r.min);
    if (low && high) text += " and ";
    if (high) text += fmt::format("{} {}", r.max_open ? "less than" : "at most", r.max);
    return text;
}

// `many`: the number is one coordinate of a vector.
float ranged(float v, const Range& r, bool many = false) {
    // The value comes back unchanged, so the call can wrap a read; callers with vectors ignore the
    // result and use it purely as a check.
    if (!r.contains(v)) throw Refusal{fmt::format("expected {} {}, found {}", many ? "numbers" : "a number", describe(r), v)};
    return v;
}

// The length must match exactly: [1, 2, 3, 4] is refused for a Vec3, not cut short. The message
// covers only the sizes 2 and 3.
template <int N>
glm::vec<N, float> vector(const json& v) {
    const char* what = N == 2 ? "a list of 2 numbers" : "a list of 3 numbers";
    if (!v.is_array() || v.size() != N) throw Refusal{fmt::format("expected {}, found {}", what, describe(v))};
    glm::vec<N, float> out;
    for (int i = 0; i < N; ++i) out[i] = finite_number(v[i], "a number");
    return out;
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Accepts hex text or a list of three or four numbers. "#ff8000" gives 255/255, 128/255 and 0/255,
// about (1, 0.502, 0), with alpha 1. List numbers pass only through finite_number, so channels
// above 1 are kept as they are.
Color color(const json& v) {
    if (v.is_string()) {
        const std::string s = v.get<std::string>();
        if ((s.size() == 7 || s.size() == 9) && s[0] == '#') {
            float c[4] = {1, 1, 1, 1};
            bool ok = true;
            // With a length of 7 or 9 the pairs start at 1, 3, 5 and, for 9, also 7. So k stays
            // below 4 and s[i + 1] stays inside the text. Six digits leave alpha at its initial 1.
            for (std::size_t i = 1, k = 0; i < s.size(); i += 2, ++k) {
                const int hi = hex_digit(s[i]), lo = hex_digit(s[i + 1]);
                // A bad digit only clears the flag; the channels are then dropped and control
                // falls through to the throw below.
                if (hi < 0 || lo < 0) ok = false;
                c[k] = float(hi * 16 + lo) / 255.0f;
            }
            if (ok) return {c[0], c[1], c[2], c[3]};
        }
        throw Refusal{"expected a colour \"#rrggbb\" or \"#rrggbbaa\""};
    }
    if (!v.is_array() || (v.size() != 3 && v.size() != 4))
        throw Refusal{fmt::format("expected a colour [r, g, b] or [r, g, b, a], found {}", describe(v))};
    Color c;
    c.r = finite_number(v[0], "a number");
    c.g = finite_number(v[1], "a number");
    c.b = finite_number(v[2], "a number");
    // With three numbers alpha keeps the value a default Color has.
    if (v.size() == 4) c.a = finite_number(v[3], "a number");
    return c;
}

// Reads the fields a component names from its JSON object; remembers which keys it used.
class FieldReader final : public Fields {
public:
    FieldReader(const json& source, PrefabNode& node, std::size_t component, const TemplateLookup& templates)
        : source_(source), node_(node), component_(component), templates_(templates) {}

    // As in the other overloads, an absent key leaves value untouched, so whatever the component
    // was built with stands. A present key must have the right type: 0, 1 and null are not taken
    // as booleans.
    void field(const char* name, bool& value) override {
        if (auto* v = take(name)) {
            if (!v->is_boolean()) fail(name, fmt::format("expected true or false, found {}", describe(*v)));
            value = v->get<bool>();
        }
    }
    // The limits make the narrowing cast exact: 2147483648 is refused inside integer() and never
    // wraps to a negative number.
    void field(const char* name, std::int32_t& value) override {
        if (auto* v = take(name)) value = std::int32_t(integer(name, *v, std::numeric_limits<std::int32_t>::min(),
                                                                std::numeric_limits<std::int32_t>::max()));
    }
    void field(const char* name, std::int64_t& value) override {
        if (auto* v = take(name))
            value = integer(name, *v, std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max());
    }
    using Fields::field;
    void field(const char* name, float& value) override {
        if (auto* v = take(name)) value = guard(name, [&] { return finite_number(*v, "a number"); });
    }
    void field(const char* name, float& value, const Range& range) override {
        if (auto* v = take(name)) value = guard(name, [&] { return ranged(finite_number(*v, "a number"), range); });
    }
    void field(const char* name, Vec3& value, const Range& range) override {
        if (auto* v = take(name))
            value = guard(name, [&] {
                // Read into a local first, so value changes only when all three coordinates are in
                // range.
                const Vec3 read = vector<3>(*v);
                for (int i = 0; i < 3; ++i) ranged(read[i], range, true);
                return read;
            });
    }
    void field(const char* name, std::string& value) override {
        if (auto* v = take(name)) {
            if (!v->is_string()) fail(name, fmt::format("expected a text, found {}", describe(*v)));
            value = v->get<std::string>();
        }
    }
    void field(const char* name, Vec2& value) override {
        if (auto* v = take(name)) value = guard(name, [&] { return vector<2>(*v); });
    }
    void field(const char* name, Vec3& value) override {
        if (auto* v = take(name)) value = guard(name, [&] { return vector<3>(*v); });
    }
    void field(const char* name, Color& value) override {
        if (auto* v = take(name)) value = guard(name, [&] { return color(*v); });
    }
    // Scene objects are not looked up here. The field is left empty and the path is queued on the
    // node together with the component's index and the field name, which is what cloning needs to
    // fill it in. Null clears the field and queues nothing.
    void field(const char* name, Object& value) override {
        auto* v = take(name);
        if (!v) return;
        value = {};
        if (v->is_null()) return;
        if (!v->is_object() || v->size() != 1 || !v->contains("object") || !(*v)["object"].is_string())
            fail(name, "expected {\"object\": \"scene/path\"} or null");
        node_.refs.push_back({component_, name, (*v)["object"].get<std::string>()});
    }
    // Unlike an object reference, a template is resolved at once, and one that cannot be found
    // refuses the whole file. An unset lookup function counts as not found. The lookup's own error
    // text is preferred over the general one.
    void field(const char* name, TemplateRef& value) override {
        auto* v = take(name);
        if (!v) return;
        value = {};
        if (v->is_null()) return;
        if (!v->is_object() || v->size() != 1 || !v->contains("template") || !(*v)["template"].is_string())
            fail(name, "expected {\"template\": \"Name\"} or null");
        value.name = (*v)["template"].get<std::string>();
        std::string error;
        value.prefab = templates_ ? templates_(value.name, error) : nullptr;
        if (!value.prefab) fail(name, error.empty() ? fmt::format("no template \"{}\"", value.name) : error);
    }
    void field(const char* name, std::vector<std::string>& value) override {
        auto* v = take(name);
        if (!v) return;
        if (!v->is_array()) fail(name, fmt::format("expected a list of texts, found {}", describe(*v)));
        // The list replaces the component's initial one instead of extending it, so [] empties it.
        value.clear();
        for (const auto& item : *v) {
            if (!item.is_string()) fail(name, "expected a list of texts");
            value.push_back(item.get<std::string>());
        }
    }

    const std::set<std::string>& used() const { return used_; }

private:
    // Finds a key and records it as used, or returns null when it is absent. Each overload must
    // read through here: a key that is present but not recorded is later refused as unknown by
    // add_component.
    const json* take(const char* name) {
        auto it = source_.find(name);
        if (it == source_.end()) return nullptr;
        used_.insert(name);
        return &*it;
    }
    [[noreturn]] void fail(const char* name, const std::string& what) {
        throw Refusal{fmt::format("field '{}': {}", name, what)};
    }
    // Runs a read whose helper does not know the field's name, and rethrows its Refusal with that
    // name in front: "expected a number, found a text" becomes "field 'x': expected a number,
    // found a text". Since fail does not return, nothing is needed after the catch.
    template <class F>
    std::invoke_result_t<F> guard(const char* name, F&& read) {
        try {
            return read();
        } catch (const Refusal& r) {
            fail(name, r.message);
        }
    }
    // Only JSON integers are accepted; 3.0 is parsed as a floating number and refused, even though
    // its value is whole.
    std::int64_t integer(const char* name, const json& v, std::int64_t lo, std::int64_t hi) {
        if (v.is_number_integer() || v.is_number_unsigned()) {
            // Compared while still unsigned, because 9223372036854775808 would turn negative in
            // the cast below and could then pass as in range. The cast of hi relies on it not
            // being negative, which holds for both callers.
            if (v.is_number_unsigned() && v.get<std::uint64_t>() > std::uint64_t(hi)) fail(name, "out of range");
            const std::int64_t i = v.is_number_unsigned() ? std::int64_t(v.get<std::uint64_t>()) : v.get<std::int64_t>();
            if (i < lo || i > hi) fail(name, "out of range");
            return i;
        }
        fail(name, fmt::format("expected a whole number, found {}", describe(v)));
    }

    // The references here are borrowed; a reader lives only while add_component handles one
    // component.
    const json& source_;
    PrefabNode& node_;
    // The place the component will take in node_.components, stored with each queued reference to
    // tie it to its component.
    std::size_t component_;
    const TemplateLookup& templates_;
    std::set<std::string> used_;
};

// Holds only what is the same for the whole file. The object path and the depth travel as
// arguments of the recursion.
class Parser {
public:
    Parser(const std::string& file, const TemplateLookup& templates) : file_(file), templates_(templates) {}

    // parent_path is the enclosing object's path, empty for a root. The name is settled before the
    // other keys are read, because their messages need the object's full path.
    PrefabNode node(const json& j, const std::string& parent_path, int depth) {
        if (depth > kMaxDepth) refuse(parent_path, fmt::format("objects nested deeper than {}", kMaxDepth));
        if (!j.is_object()) refuse(parent_path, fmt::format("expected an object, found {}", describe(j)));
        PrefabNode n;
        // {"template": "Battery", ...}: the template's tree, with this object's fields over it.
        auto base = j.find("template");
        if (base != j.end()) {
            // The object's own name is not known yet, so messages place it as "(root)" or, under
            // Canvas, as "Canvas/?".
            const std::string where = parent_path.empty() ? "(root)" : parent_path + "/?";
            if (!base->is_string()) refuse(where, "field 'template': expected a template name");
            std::string error;
            auto prefab = templates_ ? templates_(base->get<std::string>(), error) : nullptr;
            if (!prefab) refuse(where, "field 'template': " + (error.empty() ? "no such template" : error));
            // The looked-up prefab is shared and const, so this object needs its own deep copy to
            // change. A template parsed by parse_prefab has exactly one root, which is what
            // front() relies on.
            n = copy(prefab->roots.front());
        }
        auto name = j.find("name");
        // Without a template a name is required. With one it may be left out, and the copied name
        // stands, but a name that is given must still be a non-empty text.
        if (name != j.end() || base == j.end()) {
            if (name == j.end() || !name->is_string() || name->get<std::string>().empty())
                refuse(parent_path.empty() ? "(root)" : parent_path + "/?", "field 'name': expected a non-empty text");
            n.name = name->get<std::string>();
        }
        // '/' separates the names in scene paths: an object named "A/B" could not be told from B
        // under A.
        if (n.name.find('/') != std::string::npos)
            refuse(parent_path + n.name, "field 'name': a name cannot contain '/'");
        const std::string path = parent_path.empty() ? n.name : parent_path + "/" + n.name;

        // A key that is given replaces the template's value whole, so a position is not added to
        // the template's position; a key that is left out keeps it. The two lists only have their
        // type checked here.
        for (const auto& [key, value] : j.items()) {
            try {
                if (key == "name" || key == "template") continue;
                if (key == "active") {
                    if (!value.is_boolean()) throw Refusal{"expected true or false"};
                    n.active = value.get<bool>();
                } else if (key == "position") {
                    n.position = vector<3>(value);
                    for (int i = 0; i < 3; ++i) ranged(n.position[i], kLocalOffset, true);
                } else if (key == "rotation") {
                    // Three angles in degrees, kept as a quaternion.
                    n.rotation = from_euler(vector<3>(value));
                } else if (key == "scale") {
                    n.scale = vector<3>(value);
                } else if (key == "components") {
                    if (!value.is_array()) throw Refusal{"expected a list of components"};
                    continue;  // below, once the placement is known
                } else if (key == "children") {
                    if (!value.is_array()) throw Refusal{"expected a list of objects"};
                    continue;
                } else {
                    throw Refusal{"unknown field"};
                }
            } catch (const Refusal& r) {
                refuse(path, fmt::format("field '{}': {}", key, r.message));
            }
        }
        // Components and children are appended to those copied from the template. None is
        // replaced, even when the type or the name is the same.
        if (auto c = j.find("components"); c != j.end())
            for (const auto& component : *c) add_component(n, component, path);
        // Done outside the try above, so a child's refusal, which already carries file and path,
        // is not wrapped again.
        if (auto c = j.find("children"); c != j.end())
            for (const auto& child : *c) n.children.push_back(node(child, path, depth + 1));
        return n;
    }

    // Puts the file and the object path in front of the message. It is public so that parse_prefab
    // reports top-level problems in the same form.
    [[noreturn]] void refuse(const std::string& path, const std::string& what) {
        throw Refusal{fmt::format("{}: {}: {}", file_, path, what)};
    }

private:
    // Components are held by unique_ptr, so a node has to be copied by cloning them one by one.
    // Their order is kept, and so the component indices inside refs stay valid in the copy.
    static PrefabNode copy(const PrefabNode& source) {
        PrefabNode n;
        n.name = source.name;
        n.active = source.active;
        n.position = source.position;
        n.rotation = source.rotation;
        n.scale = source.scale;
        for (const auto& c : source.components) n.components.push_back(c->clone());
        n.refs = source.refs;
        for (const auto& child : source.children) n.children.push_back(copy(child));
        return n;
    }

    // The component joins the node only after every check has passed. "type" and "enabled" belong
    // to the loader, not to the component, which is why the search for unknown keys skips them.
    void add_component(PrefabNode& n, const json& j, const std::string& path) {
        if (!j.is_object() || !j.contains("type") || !j["type"].is_string())
            refuse(path, "component: expected an object with a \"type\" text");
        const std::string type = j["type"].get<std::string>();
        auto component = make_component(type);
        if (!component) refuse(path, fmt::format("component {}: unknown component type", type));
        // The component is pushed last, so the current size is its future index. A template copy
        // with two components makes the next one index 2.
        const std::size_t index = n.components.size();
        try {
            if (auto e = j.find("enabled"); e != j.end()) {
                if (!e->is_boolean()) throw Refusal{"field 'enabled': expected true or false"};
                // Not attached yet: the switch is only recorded.
                set_enabled_flag(*component, e->get<bool>());
            }
            FieldReader reader(j, n, index, templates_);
            component->fields(reader);
            // Must follow fields(), since only then does used() hold every key that the component
            // asked for.
            for (const auto& [key, value] : j.items())
                if (key != "type" && key != "enabled" && !reader.used().count(key))
                    throw Refusal{fmt::format("field '{}': unknown field", key)};
            // Fields that are valid one by one may still not go together. The component judges the
            // full set, and an empty text means no conflict.
            if (std::string conflict = component->fields_conflict(); !conflict.empty()) throw Refusal{conflict};
        } catch (const Refusal& r) {
            refuse(path, fmt::format("component {}: {}", type, r.message));
        }
        n.components.push_back(std::move(component));
    }

    static void set_enabled_flag(Component& c, bool enabled) { c.set_enabled(enabled); }

    const std::string& file_;
    const TemplateLookup& templates_;
};

}  // namespace

// The top level holds two keys: the kind, whose value is the name, and the body, "objects" for a
// scene or "object" for a template, as in {"template": "Battery", "object": {...}}. Any kind other
// than "scene" is read as a single root.
LoadResult parse_prefab(std::string_view text, const std::string& file, std::string_view kind,
                        const TemplateLookup& templates) {
    LoadResult result;
    // The false turns parser exceptions off, so malformed text comes back as a discarded value to
    // test for.
    const json j = json::parse(text.begin(), text.end(), nullptr, false, /*ignore_comments=*/true);
    if (j.is_discarded()) {
        result.error = fmt::format("{}: not valid JSON", file);
        return result;
    }
    Parser parser(file, templates);
    try {
        auto prefab = std::make_shared<Prefab>();
        prefab->file = file;
        if (!j.is_object()) parser.refuse("(file)", "expected an object");
        auto name = j.find(kind);
        if (name == j.end() || !name->is_string() || name->get<std::string>().empty())
            parser.refuse("(file)", fmt::format("field '{}': expected the {} name", kind, kind));
        prefab->name = name->get<std::string>();
        const char* body = kind == "scene" ? "objects" : "object";
        for (const auto& [key, value] : j.items())
            if (key != kind && key != body) parser.refuse("(file)", fmt::format("field '{}': unknown field", key));
        auto content = j.find(body);
        if (content == j.end()) parser.refuse("(file)", fmt::format("field '{}': missing", body));
        if (kind == "scene") {
            if (!content->is_array()) parser.refuse("(file)", "field 'objects': expected a list of objects");
            for (const auto& root : *content) prefab->roots.push_back(parser.node(root, "", 0));
        } else {
            prefab->roots.push_back(parser.node(*content, "", 0));
        }
        // Reached only when the whole tree was read, so a refusal leaves the prefab null.
        result.prefab = std::move(prefab);
    } catch (const Refusal& r) {
        result.error = r.message;
    }
    return result;
}

// The path also serves as the file name in messages. An unreadable file gives a null prefab and an
// error, just as bad content does.
LoadResult load_prefab_file(const std::string& path, std::string_view kind, const TemplateLookup& templates) {
    std::string error;
    const std::optional<std::string> text = read_file(path, error);
    if (!text) return {nullptr, fmt::format("{}: cannot be read", path)};
    return parse_prefab(*text, path, kind, templates);
}

}  // namespace vd
