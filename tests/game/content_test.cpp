// Content files as the game loads them: values out of their ranges, and what a scene needs.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "game_fixture.h"
#include "platform/app/console.h"
#include "platform/scene/loader.h"
#include "platform/scene/resources.h"
#include "tests/temp_path.h"

namespace game::test {
namespace {

// Gives the loader scene text and whole content folders, and checks what it takes and what it says
// when it refuses. The range test passes strings through parse(), so the scenes it tries need no
// files of their own. The other test damages one template at a time in a temporary copy of the
// content, points the resources root at that copy, and tries to open the maze both directly and
// from the menu. It ends by putting the templates back and loading the maze.
class ContentTest : public GameTest {
protected:
    // The name "bad.json" is what the loader puts at the start of its messages, so the expected
    // texts begin with it. Templates named in the text are looked up by the callback: on a failed
    // lookup it hands back the null result and copies the resources' last error out, so that the
    // reason reaches the caller.
    static vd::LoadResult parse(const std::string& text) {
        return vd::parse_prefab(text, "bad.json", "scene", [](const std::string& name, std::string& error) {
            auto p = vd::resources().template_(name);
            if (!p) error = vd::resources().last_error();
            return p;
        });
    }
};

// Two limits show in the position cases. 1e39 is stopped by the general one, -1e+30 to 1e+30,
// while 1e30 passes that and is stopped by the position's own, -100000 to 100000. Scale and
// rotation are tried here against the general limit only.
TEST_F(ContentTest, refuses_well_formed_values_out_of_their_range_naming_the_field_and_the_range) {
    // Some refusals concern a pair of fields rather than one. A min_pitch of 30 and a max_pitch of
    // 10 are each within -90 to 90, and fail only against each other. The case with near_clip 200
    // gives no far_clip, so the 120 in its message is the default; changing that default changes
    // the text expected here.
    struct Case {
        const char* object;  // the one object of the scene, named A
        const char* message;
    } cases[] = {
        {R"("components": [{"type": "RigidBody", "mass": -1}])",
         "component RigidBody: field 'mass': expected a number more than 0, found -1"},
        {R"("components": [{"type": "RigidBody", "mass": 0}])",
         "component RigidBody: field 'mass': expected a number more than 0, found 0"},
        {R"("components": [{"type": "RigidBody", "bounciness": 2}])",
         "component RigidBody: field 'bounciness': expected a number from 0 to 1, found 2"},
        {R"("components": [{"type": "RigidBody", "drag": -0.5}])",
         "component RigidBody: field 'drag': expected a number from 0 to 1, found -0.5"},
        {R"("components": [{"type": "BoxCollider", "size": [1, 0, 1]}])",
         "component BoxCollider: field 'size': expected numbers more than 0, found 0"},
        {R"("components": [{"type": "BoxCollider", "size": [1, 1, -2]}])",
         "component BoxCollider: field 'size': expected numbers more than 0, found -2"},
        {R"("components": [{"type": "BoxCollider", "center": [0, 1e20, 0]}])",
         "component BoxCollider: field 'center': expected numbers from -100000 to 100000, found 1e+20"},
        {R"("components": [{"type": "SphereCollider", "radius": 0}])",
         "component SphereCollider: field 'radius': expected a number more than 0, found 0"},
        {R"("components": [{"type": "CapsuleCollider", "height": -1}])",
         "component CapsuleCollider: field 'height': expected a number more than 0, found -1"},
        {R"("components": [{"type": "Camera", "fov": 1e30}])",
         "component Camera: field 'fov': expected a number more than 0 and less than 180, found 1e+30"},
        {R"("components": [{"type": "Camera", "fov": 180}])",
         "component Camera: field 'fov': expected a number more than 0 and less than 180, found 180"},
        {R"("components": [{"type": "Camera", "near_clip": 0}])",
         "component Camera: field 'near_clip': expected a number more than 0, found 0"},
        {R"("components": [{"type": "Camera", "near_clip": 200}])",
         "component Camera: near_clip 200 must be less than far_clip 120"},
        {R"("components": [{"type": "Camera", "near_clip": 1, "far_clip": 1}])",
         "component Camera: near_clip 1 must be less than far_clip 1"},
        {R"("components": [{"type": "Light", "range": -3}])",
         "component Light: field 'range': expected a number at least 0, found -3"},
        {R"("components": [{"type": "Light", "intensity": -1}])",
         "component Light: field 'intensity': expected a number at least 0, found -1"},
        {R"("components": [{"type": "Light", "spot_angle": 180}])",
         "component Light: field 'spot_angle': expected a number at least 0 and less than 180, found 180"},
        {R"("components": [{"type": "TorchLight", "flicker": 1.5}])",
         "component TorchLight: field 'flicker': expected a number from 0 to 1, found 1.5"},
        {R"("components": [{"type": "AudioSource", "pitch": 0}])",
         "component AudioSource: field 'pitch': expected a number more than 0, found 0"},
        {R"("components": [{"type": "NavAgent", "radius": -0.5}])",
         "component NavAgent: field 'radius': expected a number more than 0, found -0.5"},
        {R"("components": [{"type": "FirstPersonController", "min_pitch": 30, "max_pitch": 10}])",
         "component FirstPersonController: min_pitch 30 must not be more than max_pitch 10"},
        {R"("components": [{"type": "FirstPersonController", "max_pitch": 100}])",
         "component FirstPersonController: field 'max_pitch': expected a number from -90 to 90, found 100"},
        {R"("components": [{"type": "Canvas", "width": 0}])",
         "component Canvas: field 'width': expected a number more than 0, found 0"},
        {R"("position": [0, 1e30, 0])", "field 'position': expected numbers from -100000 to 100000, found 1e+30"},
        {R"("position": [0, 1e39, 0])", "field 'position': expected a number from -1e+30 to 1e+30, found 1e+39"},
        {R"("scale": [1, -1e39, 1])", "field 'scale': expected a number from -1e+30 to 1e+30, found -1e+39"},
        {R"("rotation": [1e39, 0, 0])", "field 'rotation': expected a number from -1e+30 to 1e+30, found 1e+39"},
    };
    for (const auto& c : cases) {
        // A fragment is the object's members without braces; the tail closes the object, the list
        // and the scene. With "scale": [1, -1e39, 1] the text ends in "name": "A", "scale": [1,
        // -1e39, 1]}]}.
        const std::string text = std::string(R"({"scene": "S", "objects": [{"name": "A", )") + c.object + "}]}";
        auto r = parse(text);
        EXPECT_FALSE(r.prefab) << c.object;
        // Compared whole, so the loader must report this one problem and nothing more.
        EXPECT_EQ(r.error, std::string("bad.json: A: ") + c.message) << c.object;
    }
    // The ends that belong to the ranges load.
    auto r = parse(R"({"scene": "S", "objects": [{"name": "A", "position": [100000, -100000, 0], "components": [
        {"type": "RigidBody", "mass": 1e-6, "bounciness": 1, "drag": 0}, {"type": "BoxCollider", "size": [1e-3, 1, 1]},
        {"type": "Camera", "fov": 179.9, "near_clip": 0.001, "far_clip": 0.002},
        {"type": "Light", "range": 0, "intensity": 0, "spot_angle": 0}, {"type": "Mesh", "size": [1, 1, 0]}]}]})");
    // Ends that are included are given exactly, such as bounciness 1 and drag 0; those left out
    // are approached from inside, such as mass 1e-6 and fov 179.9. A Mesh may be flat, with a size
    // of 0 on one axis, though a BoxCollider may not.
    EXPECT_TRUE(r.prefab) << r.error;
}

TEST_F(ContentTest, a_template_a_run_cannot_be_won_without_keeps_the_maze_from_opening_with_one_line_naming_its_file) {
    const std::filesystem::path dir = vd::tests::temp_path("needs");
    struct Case {
        const char* name;
        const char* content;  // null: the file is missing
        const char* problem;  // what the line says of the file, after its path
        // How the line starts. The battery and the key also lie in the scene at its start: the
        // scene's own file is refused then, in the file's message.
        bool in_scene_file;
        // For a case in the scene file this begins with the bare file name, and the folder is put
        // before it when the line is compared.
        const char* head;
    } cases[] = {
        {"Aircraft", nullptr, " does not exist)", false, "scene \"SampleScene\" needs the template \"Aircraft\": "},
        {"Aircraft", "{\"template\": \"Aircraft\", \"object\": ", ": not valid JSON", false,
         "scene \"SampleScene\" needs the template \"Aircraft\": "},
        {"Battery", nullptr, " does not exist)", true, "SampleScene.json: (root): field 'template': no template \"Battery\""},
        {"Sat key", nullptr, " does not exist)", true, "SampleScene.json: (root): field 'template': no template \"Sat key\""},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Each pass needs a whole copy: the first removes Aircraft and the second must find its
        // file to cut short. Without this the copy below would also fail, since by default it
        // refuses to replace files that exist.
        std::filesystem::remove_all(dir);
        std::filesystem::copy(VD_CONTENT_DIR, dir, std::filesystem::copy_options::recursive);
        const std::filesystem::path file = dir / "templates" / (std::string(k.name) + ".json");
        // Opening the stream empties the file, and the temporary closes it at the end of the
        // statement, so the cut-off JSON is on disk before anything loads it.
        if (k.content)
            std::ofstream(file) << k.content;
        else
            std::filesystem::remove(file);
        vd::set_resources_root(dir.string());
        open("main");
        // Starts after the menu is open, so that the count of lines covers only the attempts to
        // load the maze.
        vd::LogCapture log;
        EXPECT_FALSE(vd::world().load_now("SampleScene"));
        EXPECT_FALSE(vd::world().request_load("SampleScene"));  // asked again: refused, not logged again
        ASSERT_EQ(log.lines().size(), 1u) << log.lines().front() << "\n" << log.lines().back();
        const std::string& line = log.lines()[0];
        // The text after the folder holds no slash, so joining it as a path leaves it unchanged:
        // Battery gives the copy's scenes folder, then SampleScene.json: (root): and the rest.
        const std::string head = k.in_scene_file ? (dir / "scenes" / k.head).string() : k.head;
        // Searching backwards from position 0 can match only at the very start, so 0 means that
        // the line begins with the head.
        EXPECT_EQ(line.rfind(head, 0), 0u) << line;
        EXPECT_NE(line.find(file.string() + k.problem), std::string::npos) << line;
        // Play leaves the menu as it was: no loading screen with no way out.
        EXPECT_EQ(vd::console().execute("tap Canvas/Play")->value("handled", false), true);
        // Gives a change of scene time to show before the menu is checked.
        frames(2);
        EXPECT_EQ(vd::world().scene_name(), "main");
        EXPECT_TRUE(find("Canvas/Play"));
        EXPECT_TRUE(find("Canvas/Exit"));
        EXPECT_FALSE(find("Canvas/Loading").active_in_scene());
        EXPECT_EQ(log.lines().size(), 1u);
    }
    // Mended, the maze opens.
    std::filesystem::copy(std::filesystem::path(VD_CONTENT_DIR) / "templates", dir / "templates",
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
    // Overwriting is allowed in the copy above because the last pass removed only Sat key and the
    // other templates still stand. The root is set again, though the path is the same, after the
    // files are back and before the load.
    vd::set_resources_root(dir.string());
    vd::LogCapture log;
    // The log may be empty even when the load fails, so it is tested before its first line is
    // read.
    EXPECT_TRUE(vd::world().load_now("SampleScene")) << (log.lines().empty() ? "" : log.lines().front());
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace game::test
