#pragma once
// Controls: interface elements that answer taps (see touch.h for how a tap finds one).
//
//   Button     runs its click handlers when tapped while live and interactable
//   Dropdown   one of a list of texts; a tap opens or closes its list, select() picks
//   Slider     a number in [min, max]; a tap sets it from where across the element it lands
//
// Game code finds a control on its object and hooks its own operations onto it:
//   world().find("Canvas/Take").get<ui::Button>()->add_click([this] { take(); });
// Handlers are not scene data and are not copied with a component.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/scene/component.h"
#include "platform/ui/handlers.h"

namespace vd::ui {

class Button : public Behaviour<Button> {
public:
    static constexpr const char* kType = "Button";
    bool interactable = true;
    void fields(Fields& f) override { f.field("interactable", interactable); }

    void add_click(std::function<void()> handler) { clicks_.add(std::move(handler)); }
    void clear_clicks() { clicks_.clear(); }
    // Runs the handlers whatever the switches: a tap checks them before it calls this.
    void click() { clicks_.run(); }
    bool clickable() const { return live() && interactable; }

private:
    Handlers<> clicks_;
};

class Dropdown : public Behaviour<Dropdown> {
public:
    static constexpr const char* kType = "Dropdown";
    std::vector<std::string> options;
    bool interactable = true;
    void fields(Fields& f) override;

    std::int32_t value() const { return value_; }
    // The selected option's text; empty when there are no options.
    const std::string& selected() const;
    // Picks an option (clamped into the list) and closes the list; the change handlers run
    // when the index changes.
    void select(std::int32_t index);
    void add_change(std::function<void(std::int32_t)> handler) { changes_.add(std::move(handler)); }

    // Whether its list of options is shown.
    bool expanded() const { return expanded_; }
    void set_expanded(bool expanded) { expanded_ = expanded; }

private:
    std::int32_t clamped(std::int32_t index) const;
    std::int32_t value_ = 0;
    bool expanded_ = false;
    Handlers<std::int32_t> changes_;
};

class Slider : public Behaviour<Slider> {
public:
    static constexpr const char* kType = "Slider";
    bool interactable = true;
    void fields(Fields& f) override;

    float value() const { return value_; }
    float min() const { return min_; }
    float max() const { return max_; }
    // Clamped into [min, max]; the change handlers run when the value changes.
    void set_value(float value);
    // Reversed bounds are swapped; the value is clamped into the new range without handlers.
    void set_range(float min, float max);
    // Where the value sits in the range, 0 at min and 1 at max (0 for an empty range).
    float fraction() const;
    void set_fraction(float fraction) { set_value(min_ + (max_ - min_) * fraction); }
    void add_change(std::function<void(float)> handler) { changes_.add(std::move(handler)); }

private:
    float value_ = 0;
    float min_ = 0;
    float max_ = 1;
    Handlers<float> changes_;
};

}  // namespace vd::ui
