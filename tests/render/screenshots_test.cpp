// Screenshots taken in the same second get names of their own and never replace a file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "platform/render/screenshots.h"
#include "tests/temp_path.h"

namespace vd::render {
namespace {

namespace fs = std::filesystem;

TEST(Screenshots, shots_in_one_second_are_all_kept_and_an_existing_file_is_never_replaced) {
    const fs::path dir = vd::tests::temp_path("shots");
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::time_t taken = 1'700'000'000;
    const Picture red{2, 2, std::vector<std::uint8_t>(16, 200)};
    std::vector<std::string> paths;
    {
        Screenshots shots(dir.string());
        const std::string first = shots.save(red, taken);
        {  // someone else's file with the name the second shot would take
            std::ofstream(fs::path(first).replace_extension().string() + "-2.png") << "not ours";
        }
        for (int i = 0; i < 3; ++i) paths.push_back(shots.save(red, taken));
        paths.push_back(first);
    }  // written by now
    std::set<std::string> distinct(paths.begin(), paths.end());
    EXPECT_EQ(distinct.size(), paths.size());
    for (const std::string& p : paths) {
        EXPECT_TRUE(fs::exists(p)) << p;
        EXPECT_EQ(p.find(dir.string() + "/vardenhal-"), 0u) << p;
    }
    std::ifstream theirs(fs::path(paths.back()).replace_extension().string() + "-2.png");
    std::string text;
    std::getline(theirs, text);
    EXPECT_EQ(text, "not ours");
}

}  // namespace
}  // namespace vd::render
