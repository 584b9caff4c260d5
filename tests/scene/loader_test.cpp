/*
 * Feeds scene text to the parser and checks both outcomes: a prefab whose nodes and components
 * hold the values written, or no prefab and an error that pins down the spot. The fixture's parse
 * looks templates up in resources(), so a template's own failure comes back in the same error.
 * Self-containing templates and missing scenes are asked for through resources() and world()
 * instead, where the reason is read from last_error() or from the log.
 */
#include <gtest/gtest.h>

#include "platform/core/log.h"
#include "platform/scene/loader.h"
#include "platform/scene/resources.h"
#include "probe.h"

namespace vd {
namespace {

class LoaderTest : public ::testing::Test {
protected:
    void SetUp() override { test::start_test_process(); }
    // The text is parsed directly, and bad.json is the name that error messages open with. A
    // template that is not found returns null and leaves its reason in error, which is how the
    // words about "../x" reach the message for the spawn field.
    LoadResult parse(const std::string& text) {
        return parse_prefab(text, "bad.json", "scene", [](const std::string& name, std::string& error) {
            auto p = resources().template_(name);
            if (!p) error = resources().last_error();
            return p;
        });
    }
};

TEST_F(LoaderTest, reads_every_kind_of_field) {
    auto r = parse(R"({"scene": "S", "objects": [{"name": "A", "position": [1, 2, 3], "rotation": [0, 90, 0],
        "scale": [2, 2, 2], "active": false,
        "components": [{"type": "Probe", "enabled": false, "tag": "t", "number": -7, "speed": 2.5, "flag": true,
          "offset": [1, 0, 1], "tint": "#ff000080", "target": {"object": "A/B"}, "spawn": {"template": "Bullet"},
          "options": ["Teleport", "Axe"], "stamp": 1700000000123, "range": [0, 2]}],
        "children": [{"name": "B"}]}]})");
    ASSERT_TRUE(r.prefab) << r.error;
    const PrefabNode& a = r.prefab->roots.at(0);
    EXPECT_FALSE(a.active);
    EXPECT_EQ(a.position, Vec3(1, 2, 3));
    EXPECT_EQ(a.children.at(0).name, "B");
    auto* p = dynamic_cast<test::Probe*>(a.components.at(0).get());
    ASSERT_NE(p, nullptr);
    EXPECT_FALSE(p->enabled());
    EXPECT_EQ(p->tag, "t");
    EXPECT_EQ(p->number, -7);
    EXPECT_FLOAT_EQ(p->speed, 2.5f);
    EXPECT_TRUE(p->flag);
    // The last two hex digits are the alpha: 80 is 128, about 0.502 of full.
    EXPECT_NEAR(p->tint.a, 128 / 255.0f, 1e-6f);
    EXPECT_EQ(p->spawn.name, "Bullet");
    EXPECT_TRUE(p->spawn);
    EXPECT_EQ(p->options, (std::vector<std::string>{"Teleport", "Axe"}));
    EXPECT_EQ(p->stamp, 1700000000123);
    // The target is kept on the node as a path, to be matched to an object later. The spawn
    // template is looked up during parsing and adds no entry here.
    ASSERT_EQ(a.refs.size(), 1u);
    EXPECT_EQ(a.refs[0].path, "A/B");
}

TEST_F(LoaderTest, refuses_a_bad_file_naming_the_file_the_object_path_and_the_field) {
    // A message names the file, the object's path, the component if there is one, the field and
    // the problem. In place of a path, (file) stands for the top level and (root) for a top object
    // whose name is missing.
    struct Case {
        const char* text;
        const char* message;
    } cases[] = {
        {"{", "bad.json: not valid JSON"},
        {"[]", "bad.json: (file): expected an object"},
        {R"({"scene": "S"})", "bad.json: (file): field 'objects': missing"},
        {R"({"scene": "S", "objects": [], "extra": 1})", "bad.json: (file): field 'extra': unknown field"},
        {R"({"scene": "S", "objects": [{"active": true}]})", "bad.json: (root): field 'name': expected a non-empty text"},
        {R"({"scene": "S", "objects": [{"name": "A/B"}]})", "bad.json: A/B: field 'name': a name cannot contain '/'"},
        {R"({"scene": "S", "objects": [{"name": "Canvas", "children": [{"name": "Take", "position": [1, 2]}]}]})",
         "bad.json: Canvas/Take: field 'position': expected a list of 3 numbers, found a list"},
        {R"({"scene": "S", "objects": [{"name": "A", "active": 1}]})", "bad.json: A: field 'active': expected true or false"},
        {R"({"scene": "S", "objects": [{"name": "A", "colour": 1}]})", "bad.json: A: field 'colour': unknown field"},
        {R"({"scene": "S", "objects": [{"name": "A", "components": [{"type": "Nope"}]}]})",
         "bad.json: A: component Nope: unknown component type"},
        {R"({"scene": "S", "objects": [{"name": "A", "components": [{"type": "Probe", "number": 1.5}]}]})",
         "bad.json: A: component Probe: field 'number': expected a whole number, found a number"},
        {R"({"scene": "S", "objects": [{"name": "A", "components": [{"type": "Probe", "number": 4294967296}]}]})",
         "bad.json: A: component Probe: field 'number': out of range"},
        {R"({"scene": "S", "objects": [{"name": "A", "components": [{"type": "Probe", "speed": "fast"}]}]})",
         "bad.json: A: component Probe: field 'speed': expected a number, found a text"},
        {R"({"scene": "S", "objects": [{"name": "A", "components": [{"type": "Probe", "tint": "#12"}]}]})",
         "bad.json: A: component Probe: field 'tint': expected a colour \"#rrggbb\" or \"#rrggbbaa\""},
        {R"({"scene": "S", "objects": [{"name": "A", "components": [{"type": "Probe", "target": "A"}]}]})",
         "bad.json: A: component Probe: field 'target': expected {\"object\": \"scene/path\"} or null"},
        {R"({"scene": "S", "objects": [{"name": "A", "components": [{"type": "Probe", "spawn": {"template": "../x"}}]}]})",
         "bad.json: A: component Probe: field 'spawn': no template \"../x\""},
        {R"({"scene": "S", "objects": [{"name": "A", "components": [{"type": "Probe", "wheels": 4}]}]})",
         "bad.json: A: component Probe: field 'wheels': unknown field"},
    };
    for (const auto& c : cases) {
        auto r = parse(c.text);
        EXPECT_FALSE(r.prefab) << c.text;
        // The whole message is compared, so rewording one in the loader means changing it here
        // too. Of the two refused numbers, 1.5 is not whole, while 4294967296 is 2^32, whole but
        // beyond a 32-bit integer.
        EXPECT_EQ(r.error, c.message) << c.text;
    }
}

TEST_F(LoaderTest, refuses_deep_nesting_and_templates_that_contain_themselves) {
    // A hundred objects, one inside the next, each opened by the first loop and closed by the
    // second, well past the limit of 64. The final pair of brackets ends the object list and the
    // scene.
    std::string deep = R"({"scene": "S", "objects": [)";
    for (int i = 0; i < 100; ++i) deep += R"({"name": "n", "children": [)";
    for (int i = 0; i < 100; ++i) deep += "]}";
    deep += "]}";
    auto r = parse(deep);
    EXPECT_FALSE(r.prefab);
    EXPECT_NE(r.error.find("nested deeper than 64"), std::string::npos) << r.error;

    // Without this refusal, expanding a template that contains itself would never end.
    EXPECT_FALSE(resources().template_("Loop"));
    EXPECT_NE(resources().last_error().find("template \"Loop\" contains itself"), std::string::npos)
        << resources().last_error();
}

TEST_F(LoaderTest, a_missing_scene_is_reported_and_nothing_changes) {
    world().create("Still here");
    // Capturing starts just before the load, so the single line expected is the load's own. The
    // earlier object must survive, so a failed load has to be noticed before the current scene is
    // cleared.
    LogCapture captured;
    EXPECT_FALSE(world().load_now("Missing"));
    EXPECT_TRUE(world().find("Still here"));
    ASSERT_EQ(captured.lines().size(), 1u);
    EXPECT_NE(captured.lines()[0].find("no scene \"Missing\""), std::string::npos);
}

}  // namespace
}  // namespace vd
