#pragma once
// Writing the made resources: sounds as WAV (mono, 16-bit PCM, kRate Hz), pictures as PNG (RGBA).
// Each returns false when the file cannot be written.
#include <cstdint>
#include <string>
#include <vector>

#include "synth.h"

namespace makecontent {

bool write_wav(const std::string& path, const Signal& signal);
bool write_png(const std::string& path, int width, int height, const std::vector<std::uint8_t>& rgba);

}  // namespace makecontent
