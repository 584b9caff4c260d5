// vardenhal_makecontent OUT: writes the game's generated resources below OUT, in the layout of
// the content folder: OUT/sounds/NAME.wav and OUT/textures/NAME.png, and the application's
// icons for desktop menus, OUT/icons/vardenhal-SIZE.png.
#include <cstdio>
#include <filesystem>
#include <string>

#include "files.h"
#include "icon.h"
#include "item_textures.h"
#include "sounds.h"
#include "textures.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_FOLDER\n", argv[0]);
        // Wrong usage exits with 2, which a calling script can tell from 1, a failed write.
        return 2;
    }
    namespace fs = std::filesystem;
    const fs::path root = argv[1];
    std::error_code error;
    // Given an error code, these calls report filesystem errors through it instead of throwing,
    // and a folder that already exists is no error. The code is not read: a folder that could not
    // be made shows up as failed writes below.
    fs::create_directories(root / "sounds", error);
    fs::create_directories(root / "textures", error);
    fs::create_directories(root / "icons", error);
    int failures = 0;
    for (const auto& sound : makecontent::sounds()) {
        const std::string path = (root / "sounds" / (std::string(sound.name) + ".wav")).string();
        // A failure is counted and the loop goes on, so one run names each file that failed.
        if (!makecontent::write_wav(path, sound.make())) {
            std::fprintf(stderr, "makecontent: cannot write %s\n", path.c_str());
            ++failures;
        }
    }
    // Captures by reference, so pictures add to the same count as sounds.
    const auto save = [&](const fs::path& path, const makecontent::Image& image) {
        if (makecontent::write_png(path.string(), image.width(), image.height(), image.bytes())) return;
        std::fprintf(stderr, "makecontent: cannot write %s\n", path.string().c_str());
        ++failures;
    };
    for (const auto& texture : makecontent::textures())
        save(root / "textures" / (std::string(texture.name) + ".png"), texture.make());
    // Shares a folder with the loop above: a name in both lists would overwrite the earlier
    // picture.
    for (const auto& texture : makecontent::item_textures())
        save(root / "textures" / (std::string(texture.name) + ".png"), texture.make());
    for (const int size : makecontent::kIconSizes)
        save(root / "icons" / ("vardenhal-" + std::to_string(size) + ".png"), makecontent::icon(size));
    return failures == 0 ? 0 : 1;
}
