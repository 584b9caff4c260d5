#include "platform/ui/captions.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/app/frame.h"
#include "platform/scene/registry.h"
#include "platform/scene/world.h"
#include "platform/ui/controls.h"
#include "platform/ui/graphics.h"

namespace vd::ui {
namespace captions {
namespace {

struct Entry {
    std::string key;
    std::string text;
    std::int64_t until = 0;  // the first frame it is off again
};

struct State {
    bool enabled = false;
    std::vector<Entry> entries;  // a handful of sounds: first captioned, first listed
};

State& state() {
    static State s;
    return s;
}

Entry* entry(std::string_view key) {
    for (Entry& e : state().entries)
        if (e.key == key) return &e;
    return nullptr;
}

}  // namespace

bool enabled() { return state().enabled; }
void set_enabled(bool on) { state().enabled = on; }

void show(std::string_view key, std::string_view text, float seconds) {
    const auto frames = std::max<std::int64_t>(1, std::int64_t(std::ceil(seconds / kFrameSeconds)));
    Entry* e = entry(key);
    if (!e) e = &state().entries.emplace_back(Entry{std::string(key), {}, 0});
    // Renewed every frame by most sounds: the text changes far less often.
    if (e->text != text) e->text = text;
    e->until = world().frame() + frames;
}

void hide(std::string_view key) {
    if (Entry* e = entry(key)) e->until = 0;
}

std::vector<std::string> lines() {
    std::vector<std::string> out;
    const std::int64_t now = world().frame();
    for (const Entry& e : state().entries)
        if (now < e.until) out.push_back(e.text);
    return out;
}

void reset() { state() = State{}; }

std::string caption(std::initializer_list<std::string_view> words) {
    std::string out = "[";
    for (std::string_view w : words) {
        if (out.size() > 1) out += ", ";
        out += w;
    }
    return out + "]";
}

const char* side_of(Object viewer, Vec3 point) {
    // The viewer's right stays level however it pitches (a camera looking down still has its
    // right along the ground), so the ground-plane directions come from it.
    Vec3 right = viewer.rotation() * kRight;
    right.y = 0;
    if (dot(right, right) < 1e-8f) return "ahead";
    right = normalized(right);
    const Vec3 forward(-right.z, 0, right.x);
    Vec3 to = point - viewer.position();
    to.y = 0;
    if (dot(to, to) < 1e-8f) return "ahead";
    const double degrees = std::atan2(double(dot(to, right)), double(dot(to, forward))) * 180 / std::numbers::pi;
    if (std::abs(degrees) <= 45) return "ahead";
    if (std::abs(degrees) >= 135) return "behind";
    return degrees > 0 ? "right" : "left";
}

}  // namespace captions

void CaptionList::update() {
    std::string text;
    if (captions::enabled())
        for (const auto& line : captions::lines()) {
            if (!text.empty()) text += '\n';
            text += line;
        }
    if (auto* t = object().get<Text>(); t && t->text != text) t->text = text;
    if (auto* backing = object().get<Image>(); backing && backing->enabled() == text.empty())
        backing->set_enabled(!text.empty());
}

void CaptionSwitch::start() {
    // The handler outlives nothing: it goes quiet if this component is removed from the button.
    const Ref<CaptionSwitch> self = this;
    if (auto* button = object().get<Button>())
        button->add_click([self] {
            if (auto* s = self.get()) s->toggle();
        });
}

void CaptionSwitch::toggle() {
    captions::set_enabled(!captions::enabled());
    label();
}

void CaptionSwitch::label() const {
    if (auto* t = object().get_in_children<Text>()) t->text = captions::enabled() ? "Captions: on" : "Captions: off";
}

void register_caption_components() {
    register_component<CaptionList>();
    register_component<CaptionSwitch>();
    register_class_reset("ui.captions", captions::reset);
}

}  // namespace vd::ui
