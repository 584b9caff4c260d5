/*
 * Keeps a dropdown's index and a slider's number within bounds: fields() and set_range() clamp
 * silently, while select() and set_value() run the change handlers only if the clamped result
 * differs.
 */
#include "platform/ui/controls.h"

#include <algorithm>
#include <utility>

namespace vd::ui {

void Dropdown::fields(Fields& f) {
    f.field("options", options);
    f.field("value", value_);
    f.field("interactable", interactable);
    value_ = clamped(value_);
}

std::int32_t Dropdown::clamped(std::int32_t index) const {
    // Without options the upper bound would be -1, below the lower one, which std::clamp does not
    // allow.
    if (options.empty()) return 0;
    return std::clamp(index, std::int32_t(0), std::int32_t(options.size() - 1));
}

const std::string& Dropdown::selected() const {
    static const std::string kNone;
    // options is public and may have shrunk since value_ was clamped, so the index is checked
    // again.
    const auto index = std::size_t(value_);
    return index < options.size() ? options[index] : kNone;
}

void Dropdown::select(std::int32_t index) {
    expanded_ = false;
    index = clamped(index);
    if (index == value_) return;
    value_ = index;
    changes_.run(value_);
}

void Slider::fields(Fields& f) {
    f.field("min", min_);
    f.field("max", max_);
    f.field("value", value_);
    f.field("interactable", interactable);
    set_range(min_, max_);
}

void Slider::set_value(float value) {
    value = std::clamp(value, min_, max_);
    if (value == value_) return;
    value_ = value;
    changes_.run(value_);
}

void Slider::set_range(float min, float max) {
    if (min > max) std::swap(min, max);
    min_ = min;
    max_ = max;
    value_ = std::clamp(value_, min_, max_);
}

// Range 2 to 6, value 3: 1 / 4 = 0.25; equal bounds would divide by zero.
float Slider::fraction() const { return max_ > min_ ? (value_ - min_) / (max_ - min_) : 0.0f; }

}  // namespace vd::ui
