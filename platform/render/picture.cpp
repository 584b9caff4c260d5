/*
 * Moves pictures between image files and memory, leaving the decoding and encoding to stb.
 * Reading, writing and flipping share one layout: four bytes a pixel, with rows packed and no
 * padding between them. Failures are returned as text in `error`, never thrown by this code
 * itself.
 */
#include "platform/render/picture.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/core/file.h"

// Static, so that another library of the program may carry its own copy of stb.
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_ONLY_BMP
#define STBI_ONLY_TGA
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <stb_image.h>
#include <stb_image_write.h>
#pragma GCC diagnostic pop

namespace vd::render {

std::optional<Picture> read_picture(const std::string& path, std::string& error) {
    const std::optional<std::string> bytes = read_file(path, error);
    if (!bytes) {
        error = path + ": " + error;
        return std::nullopt;
    }
    int w = 0, h = 0, channels = 0;
    // The final 4 makes stb deliver RGBA whatever the file holds; `channels` receives the file's
    // own count and is not needed afterwards.
    stbi_uc* data = stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(bytes->data()), int(bytes->size()), &w,
                                          &h, &channels, 4);
    if (!data) {
        error = path + ": " + stbi_failure_reason();
        return std::nullopt;
    }
    Picture p{w, h, std::vector<std::uint8_t>(data, data + std::size_t(w) * h * 4)};
    stbi_image_free(data);
    return p;
}

bool write_png(const std::string& path, const Picture& picture, std::string& error) {
    if (picture.width <= 0 || picture.height <= 0) {
        error = "empty picture";
        return false;
    }
    // stb reports only success or failure, so errno supplies the reason. Without clearing it
    // first, a value left by some earlier call could be given as the cause.
    errno = 0;
    if (!stbi_write_png(path.c_str(), picture.width, picture.height, 4, picture.rgba.data(), picture.width * 4)) {
        error = path + ": cannot write" + (errno ? std::string(": ") + std::strerror(errno) : std::string());
        return false;
    }
    return true;
}

void flip_rows(Picture& picture) {
    const std::size_t row = std::size_t(picture.width) * 4;
    // The two rows close in on the middle: height 5 swaps 0 with 4 and 1 with 3, leaving row 2
    // alone. Height 0 starts with bottom at -1 and swaps nothing.
    for (int top = 0, bottom = picture.height - 1; top < bottom; ++top, --bottom)
        std::swap_ranges(picture.rgba.begin() + top * row, picture.rgba.begin() + (top + 1) * row,
                         picture.rgba.begin() + bottom * row);
}

}  // namespace vd::render
