#pragma once
// Pictures in memory and as image files: what textures load from and screenshots write to.
//
//   read_picture(path)          a PNG (or JPEG, BMP, TGA) as 8-bit RGBA; nothing if unreadable
//   write_png(path, picture)    false with the reason on failure
//   flip_rows(picture)          GL's bottom-up rows to the file's top-down order, and back
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vd::render {

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;  // width × height × 4, rows top first unless flipped

    std::uint8_t* pixel(int x, int y) { return &rgba[(std::size_t(y) * width + x) * 4]; }
    const std::uint8_t* pixel(int x, int y) const { return &rgba[(std::size_t(y) * width + x) * 4]; }
};

std::optional<Picture> read_picture(const std::string& path, std::string& error);
bool write_png(const std::string& path, const Picture& picture, std::string& error);
void flip_rows(Picture& picture);

}  // namespace vd::render
