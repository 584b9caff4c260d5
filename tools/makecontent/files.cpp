/*
 * Writes sounds and pictures to disk: the WAV is built by hand, low byte first through two small
 * helpers, while the PNG is left to stb_image_write, whose implementation is compiled here and so
 * must not be compiled into another source file of the program.
 */
#include "files.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

#include <fstream>

namespace makecontent {
namespace {

void put16(std::ofstream& out, std::uint16_t v) {
    const char b[2] = {char(v & 0xFF), char(v >> 8)};
    out.write(b, 2);
}
void put32(std::ofstream& out, std::uint32_t v) {
    put16(out, std::uint16_t(v & 0xFFFF));
    put16(out, std::uint16_t(v >> 16));
}

}  // namespace

bool write_wav(const std::string& path, const Signal& signal) {
    std::ofstream out(path, std::ios::binary);
    if (!out) return false;
    const std::uint32_t data_bytes = std::uint32_t(signal.size() * 2);
    out.write("RIFF", 4);
    // Counts the bytes after this field: 36 of header plus the samples, so 100 samples give 236.
    put32(out, 36 + data_bytes);
    out.write("WAVEfmt ", 8);
    put32(out, 16);       // the size of the format chunk
    put16(out, 1);        // PCM
    put16(out, 1);        // mono
    put32(out, kRate);
    put32(out, kRate * 2);  // bytes per second
    put16(out, 2);          // bytes per frame
    put16(out, 16);         // bits per sample
    out.write("data", 4);
    put32(out, data_bytes);
    for (float x : signal) {
        const float clamped = std::clamp(x, -1.0f, 1.0f);
        // Full scale maps to 32767 and -32767; the unsigned cast keeps the bit pattern, so -1 is
        // written as FF FF.
        put16(out, std::uint16_t(std::int16_t(std::lround(clamped * 32767))));
    }
    return bool(out);
}

bool write_png(const std::string& path, int width, int height, const std::vector<std::uint8_t>& rgba) {
    return stbi_write_png(path.c_str(), width, height, 4, rgba.data(), width * 4) != 0;
}

}  // namespace makecontent
