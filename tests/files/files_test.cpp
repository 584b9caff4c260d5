// Every kind of content file goes through the one whole-file reader, and each reader still
// understands what it reads; a file that cannot be read is a clear error, never a crash.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "app/game.h"
#include "platform/ads/ads.h"
#include "platform/app/process.h"
#include "platform/audio/audio.h"
#include "platform/core/file.h"
#include "platform/render/font.h"
#include "platform/render/picture.h"
#include "platform/scene/resources.h"
#include "tests/temp_path.h"

namespace vd {
namespace {

namespace fs = std::filesystem;

std::string bytes_of(const std::string& path) {
    // Reads through the standard library instead of read_file, to give an independent copy to
    // compare with. Binary mode keeps every byte as it is on disk. A file that cannot be opened
    // gives an empty string, which the test's check for non-empty content rules out.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(Files, every_kind_of_content_reads_whole_and_its_reader_understands_it) {
    game::install();  // the scene's components must be known to read it
    start_process();
    const Resources& content = resources();
    // One row per kind of content. Scene, template and sound are looked up by name through their
    // own loaders and ignore the path they are handed; settings, texture and font are read from
    // that path.
    const struct {
        const char* kind;
        std::string path;
        std::function<bool(const std::string& path)> understood;
    } cases[] = {
        {"scene", content.path("scenes", "SampleScene", ".json"),
         [](const std::string&) { return resources().scene("SampleScene") != nullptr; }},
        {"template", content.path("templates", "Bullet", ".json"),
         [](const std::string&) { return resources().template_("Bullet") != nullptr; }},
        {"settings", content.root() + "/settings.json", [](const std::string& p) { return bool(ads::read_settings(p)); }},
        {"texture", content.path("textures", "wall", ".png"),
         [](const std::string& p) {
             std::string error;
             const auto picture = render::read_picture(p, error);
             return picture && picture->width > 0;
         }},
        {"sound", content.path("sounds", "shoot", ".wav"),
         [](const std::string&) {
             const auto clip = audio::clip("shoot");
             return clip && !clip->samples.empty();
         }},
        {"font", content.path("fonts", "DejaVuSans", ".ttf"),
         [](const std::string& p) {
             std::string error;
             return render::Font::bake(p, error).has_value();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        std::string error;
        const auto read = read_file(c.path, error);
        // An ASSERT, because the lines below dereference `read`.
        ASSERT_TRUE(read) << c.path << ": " << error;
        EXPECT_FALSE(read->empty());
        EXPECT_EQ(*read, bytes_of(c.path));
        EXPECT_TRUE(file_exists(c.path));
        EXPECT_TRUE(c.understood(c.path)) << c.path;
    }
    stop_process();
}

TEST(Files, a_missing_file_or_a_folder_is_an_error_and_an_empty_file_is_empty) {
    const fs::path dir = vd::tests::temp_path("files");
    fs::create_directories(dir);
    // Opening the stream for writing creates the file, and closing it at once leaves it with no
    // bytes.
    std::ofstream(dir / "empty").close();
    std::string error;
    EXPECT_FALSE(read_file((dir / "missing").string(), error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(file_exists((dir / "missing").string()));
    // Cleared so that the message left by the missing file cannot stand in for the one the folder
    // must produce.
    error.clear();
    EXPECT_FALSE(read_file(dir.string(), error)) << "a folder has no bytes to give";
    EXPECT_FALSE(error.empty());
    // The result has two levels: whether the file could be read, and what was in it. An empty file
    // is a successful read of no bytes, so it must hold a value, unlike the missing file and the
    // folder.
    const auto empty = read_file((dir / "empty").string(), error);
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->empty());
}

}  // namespace
}  // namespace vd
