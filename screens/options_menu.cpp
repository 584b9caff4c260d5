/*
 * Runs the options panel and the controls panel opened from it. start() connects the widgets; from
 * then on each slider change goes straight to Preferences, and label() rewrites the texts. Open()
 * works the other way, filling the sliders from the current values with filling_ set so that
 * nothing is written back. Rebinding is a state kept by the window layer: the buttons begin it,
 * update() displays it, and opening, resetting or closing the controls cancels it. Preferences are
 * committed as a panel closes.
 */
#include "screens/options_menu.h"

#include <fmt/format.h>

#include <cctype>
#include <cmath>

#include "app/preferences.h"
#include "platform/audio/system.h"
#include "platform/render/components.h"
#include "platform/render/renderer.h"
#include "platform/scene/world.h"
#include "platform/ui/controls.h"
#include "platform/ui/graphics.h"
#include "platform/window/bindings.h"

namespace game {
namespace {

vd::Object find(std::string_view path) { return vd::world().find(path); }
// Null when the scene has no such slider; callers test for it, so a panel may lack some of them.
vd::ui::Slider* slider(const char* name) {
    return find(std::string("Canvas/OptionsPanel/") + name).get<vd::ui::Slider>();
}
void set_text(const char* path, const std::string& text) {
    if (auto* t = find(path).get_in_children<vd::ui::Text>()) t->text = text;
}

// The calibration symbol's surface, linear: about what the fog leaves of a wall at the edge of
// sight (gamma 1 shows it as 16 of 255 on black).
constexpr float kCalibrationLinear = 0.004f;

// The field of view the scene's cameras have when the settings leave it to them.
float scene_fov() {
    // The first live camera answers for all of them; 65 is used only when there is none.
    for (vd::render::Camera* camera : vd::render::live_cameras()) return camera->fov;
    return 65;
}

}  // namespace

void OptionsMenu::start() {
    panel_ = find("Canvas/OptionsPanel");
    const vd::Ref<OptionsMenu> self(this);
    // The outer lambda may capture by reference because it runs only inside start(). The inner one
    // outlives start(), so it copies the reference and the operation.
    auto on_click = [&](vd::Object button, void (OptionsMenu::*operation)()) {
        if (auto* b = button.get<vd::ui::Button>())
            b->add_click([self, operation] {
                if (auto* s = self.get()) (s->*operation)();
            });
    };
    on_click(object(), &OptionsMenu::Open);
    // Without an options panel only the opening button is wired, and Open() returns at once.
    if (!panel_) return;
    on_click(find("Canvas/OptionsPanel/Back"), &OptionsMenu::Back);
    on_click(find("Canvas/OptionsPanel/Controls"), &OptionsMenu::OpenControls);
    on_click(find("Canvas/ControlsPanel/Back"), &OptionsMenu::Back);
    // The pending rebind is cancelled before the table is replaced, so none is left waiting to
    // alter the restored defaults.
    if (auto* b = find("Canvas/ControlsPanel/Reset").get<vd::ui::Button>())
        b->add_click([] {
            vd::window::cancel_rebind();
            vd::window::bindings() = vd::window::defaults();
        });
    // Each command has two buttons, one for the key and one for the pad. The path is built from
    // the command's name exactly as in update(); both must change together.
    for (int c = 0; c < vd::window::kCommands; ++c)
        for (const bool pad : {false, true}) {
            const std::string path = std::string("Canvas/ControlsPanel/") + (pad ? "Pad-" : "Key-") + vd::window::kCommandNames[c];
            if (auto* b = find(path).get<vd::ui::Button>())
                b->add_click([c, pad] { vd::window::begin_rebind(vd::window::Command(c), pad); });
        }
    // Changes made by Open() are ignored through filling_. Without Preferences the value is not
    // kept, but the labels still follow the slider.
    auto on_change = [&](const char* name, auto set) {
        if (auto* s = slider(name))
            s->add_change([self, set](float v) {
                auto* me = self.get();
                if (!me || me->filling_) return;
                if (auto* p = Preferences::current()) set(*p, v);
                me->label();
            });
    };
    on_change("Sensitivity", [](Preferences& p, float v) { p.set_look_sensitivity(v); });
    // Whole degrees are stored: a slider at 72.6 gives 73, the number its label shows.
    on_change("Fov", [](Preferences& p, float v) { p.set_fov(std::round(v)); });
    on_change("Brightness", [](Preferences& p, float v) { p.set_brightness(v); });
    on_change("Volume", [](Preferences& p, float v) { p.set_volume(v); });
    on_change("Effects", [](Preferences& p, float v) { p.set_effects_volume(v); });
    on_change("Ambience", [](Preferences& p, float v) { p.set_ambience_volume(v); });
    if (auto* b = find("Canvas/OptionsPanel/InvertLook").get<vd::ui::Button>())
        b->add_click([self] {
            auto* me = self.get();
            if (!me) return;
            if (auto* p = Preferences::current()) p->set_invert_look(!p->settings().invert_look);
            me->label();
        });
}

void OptionsMenu::Open() {
    if (!panel_) return;
    filling_ = true;
    const Preferences* p = Preferences::current();
    if (auto* s = slider("Sensitivity")) {
        // The pause slider's value where there is one (it is the same setting), else the kept one.
        if (auto* pause = find("Canvas/PausePanel/Slider").get<vd::ui::Slider>())
            s->set_value(pause->value());
        else if (p && p->settings().look_sensitivity)
            s->set_value(*p->settings().look_sensitivity);
    }
    // A stored field of view of 0 means that none was chosen, so the slider starts from the
    // scene's camera.
    if (auto* s = slider("Fov")) s->set_value(p && p->settings().fov > 0 ? p->settings().fov : scene_fov());
    if (auto* s = slider("Brightness")) s->set_value(vd::render::brightness());
    if (auto* s = slider("Volume")) s->set_value(vd::audio::volume());
    if (auto* s = slider("Effects")) s->set_value(vd::audio::effects_volume());
    if (auto* s = slider("Ambience")) s->set_value(vd::audio::ambience_volume());
    filling_ = false;
    // The change handlers returned early during the filling, so the labels are written here, once,
    // after filling_ is cleared.
    label();
    panel_.set_active(true);
}

// Serves the Back button of both panels; CloseShown() finds out which one is in front.
void OptionsMenu::Back() { CloseShown(); }

void OptionsMenu::OpenControls() {
    vd::window::cancel_rebind();
    find("Canvas/ControlsPanel").set_active(true);
    // Fills the button texts and the message at once instead of leaving them to the next regular
    // update.
    update();
}

void OptionsMenu::update() {
    const vd::Object panel = find("Canvas/ControlsPanel");
    if (!panel.active_in_scene()) return;
    const auto& b = vd::window::bindings();
    const auto waiting = vd::window::rebinding();
    auto title = [](int c) {
        // Indexed directly by command number, so the titles must keep the order of
        // vd::window::Command and cover each of its commands.
        static constexpr const char* kTitles[] = {"Forward", "Back", "Left", "Right", "Run", "Take", "Use / Shoot", "Pause", "Close"};
        return kTitles[c];
    };
    for (int c = 0; c < vd::window::kCommands; ++c)
        for (const bool pad : {false, true}) {
            const std::string path = std::string("Canvas/ControlsPanel/") + (pad ? "Pad-" : "Key-") + vd::window::kCommandNames[c];
            std::string key = (pad ? b.pad : b.keys)[std::size_t(c)];
            // SDL names pad buttons in lower case ("a", "start"); the pads' own print says "A".
            if (pad && !key.empty()) key[0] = char(std::toupper(static_cast<unsigned char>(key[0])));
            // Only the button being rebound shows dots. For Take on the pad the text is "Take:
            // ..." while waiting, "Take: A" when bound to "a", and "Take: -" when unbound.
            const bool asked = waiting && int(waiting->command) == c && waiting->pad == pad;
            set_text(path.c_str(), fmt::format("{}: {}", title(c), asked ? "..." : key.empty() ? "-" : key));
        }
    // A rebind in progress takes precedence over the last one's outcome, and the general prompt
    // remains when there is neither. A refused key without a holder is one reserved for the menus.
    const auto& last = vd::window::last_rebind();
    std::string message = "Choose a command, then press its new key or button";
    const char* device = waiting && waiting->pad ? "button" : "key";
    if (waiting)
        message = fmt::format("Press the {} for {} (Escape: keep it)", device, title(int(waiting->command)));
    else if (last.outcome == vd::window::Rebound::done)
        message = fmt::format("{}: {}", title(int(last.command)), last.name);
    else if (last.outcome == vd::window::Rebound::taken)
        message = last.holder ? fmt::format("{} is {}'s already: not changed", last.name, title(int(*last.holder)))
                              : fmt::format("{} is kept for the menus: not changed", last.name);
    else if (last.outcome == vd::window::Rebound::cancelled)
        message = "Not changed";
    set_text("Canvas/ControlsPanel/Message", message);
}

// Closes one panel per call, the controls before the options beneath them, and reports whether
// anything was closed. With both open, three calls return true, true and false.
bool OptionsMenu::CloseShown() {
    if (const vd::Object controls = find("Canvas/ControlsPanel"); controls.active_in_scene()) {
        vd::window::cancel_rebind();
        controls.set_active(false);
        if (auto* p = Preferences::current()) p->commit();
        return true;
    }
    const vd::Object panel = find("Canvas/OptionsPanel");
    if (!panel.active_in_scene()) return false;
    panel.set_active(false);
    if (auto* p = Preferences::current()) p->commit();
    return true;
}

// Numbers are read from the sliders, not from Preferences, so they match what is on screen: a
// volume of 0.35 reads "Volume: 35". Only the invert text depends on the stored setting.
void OptionsMenu::label() {
    const Preferences* p = Preferences::current();
    set_text("Canvas/OptionsPanel/InvertLook", p && p->settings().invert_look ? "Invert look: on" : "Invert look: off");
    if (auto* s = slider("Fov")) set_text("Canvas/OptionsPanel/FovLabel", fmt::format("Field of view: {:.0f} degrees", s->value()));
    if (auto* s = slider("Volume")) set_text("Canvas/OptionsPanel/VolumeLabel", fmt::format("Volume: {:.0f}", s->value() * 100));
    // The calibration symbol is a surface as dark as the maze's darkest, drawn as the scene would
    // draw it now: on its black ground it should be barely visible.
    if (auto* symbol = find("Canvas/OptionsPanel/Calibration/Symbol").get<vd::ui::Text>()) {
        // The brightness handler stores the new value before calling label(), so the symbol is
        // recomputed as the slider moves.
        const float level = vd::render::shown_level(kCalibrationLinear);
        symbol->color = {level, level, level, 1};
    }
    if (auto* s = slider("Effects")) set_text("Canvas/OptionsPanel/EffectsLabel", fmt::format("Effects: {:.0f}", s->value() * 100));
    if (auto* s = slider("Ambience"))
        set_text("Canvas/OptionsPanel/AmbienceLabel", fmt::format("Ambience: {:.0f}", s->value() * 100));
    if (auto* s = slider("Sensitivity"))
        set_text("Canvas/OptionsPanel/SensitivityLabel", fmt::format("Look sensitivity: {:.0f}", s->value() * 100));
}

}  // namespace game
