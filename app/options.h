#pragma once
// Checks of the command line's numbers, as CLI11 validators: each refuses a value outside its
// range with a message that states the range (CLI11 puts the option's name in front), before
// the value is converted. CLI11's own conversions wrap "-5" into a huge unsigned seed, take
// "nan" through every range and leave a malformed size to be ignored.
#include <CLI/CLI.hpp>
#include <fmt/format.h>

#include <charconv>
#include <cstdint>
#include <limits>
#include <string>

#include "platform/window/window.h"

namespace game {

// A number in [min, max]; NaN and infinities are outside every range.
inline CLI::Validator number_in(double min, double max) {
    return CLI::Validator(
        [min, max](std::string& text) -> std::string {
            double v = 0;
            const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
            if (ec == std::errc() && ptr == text.data() + text.size() && v >= min && v <= max) return {};
            return fmt::format("'{}' is not a number from {} to {}", text, min, max);
        },
        fmt::format("from {} to {}", min, max));
}

// A whole number in [min, max], written in decimal digits (a '-' only where min is negative).
template <class T>
CLI::Validator whole_in(T min, T max) {
    return CLI::Validator(
        [min, max](std::string& text) -> std::string {
            T v{};
            const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
            if (ec == std::errc() && ptr == text.data() + text.size() && v >= min && v <= max) return {};
            return fmt::format("'{}' is not a whole number from {} to {}", text, min, max);
        },
        fmt::format("from {} to {}", min, max));
}

// WxH, each side a whole number of pixels within the window's limits.
inline CLI::Validator window_size() {
    return CLI::Validator(
        [](std::string& text) -> std::string {
            if (vd::window::parse_size(text)) return {};
            return fmt::format("'{}' is not WxH with each side from 1 to {} pixels", text, vd::window::kMaxSide);
        },
        "WxH");
}

}  // namespace game
