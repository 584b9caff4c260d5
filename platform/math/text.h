#pragma once
// Vectors as the log writes them: "(15.0, 1.0, 20.0)", one decimal each, halves rounded away
// from zero (0.25 reads 0.3).
#include <fmt/format.h>

#include <cmath>
#include <string>

#include "platform/math/vec.h"

namespace vd {

inline std::string one_decimal(Vec3 v) {
    auto r = [](float x) { return std::round(double(x) * 10.0) / 10.0; };
    return fmt::format("({:.1f}, {:.1f}, {:.1f})", r(v.x), r(v.y), r(v.z));
}

}  // namespace vd
