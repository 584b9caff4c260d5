#include "screens/options_menu.h"

#include <fmt/format.h>

#include <cmath>

#include "app/preferences.h"
#include "platform/audio/system.h"
#include "platform/render/components.h"
#include "platform/scene/world.h"
#include "platform/ui/controls.h"
#include "platform/ui/graphics.h"

namespace game {
namespace {

vd::Object find(std::string_view path) { return vd::world().find(path); }
vd::ui::Slider* slider(const char* name) {
    return find(std::string("Canvas/OptionsPanel/") + name).get<vd::ui::Slider>();
}
void set_text(const char* path, const std::string& text) {
    if (auto* t = find(path).get_in_children<vd::ui::Text>()) t->text = text;
}

// The field of view the scene's cameras have when the settings leave it to them.
float scene_fov() {
    for (vd::render::Camera* camera : vd::render::live_cameras()) return camera->fov;
    return 65;
}

}  // namespace

void OptionsMenu::start() {
    panel_ = find("Canvas/OptionsPanel");
    const vd::Ref<OptionsMenu> self(this);
    auto on_click = [&](vd::Object button, void (OptionsMenu::*operation)()) {
        if (auto* b = button.get<vd::ui::Button>())
            b->add_click([self, operation] {
                if (auto* s = self.get()) (s->*operation)();
            });
    };
    on_click(object(), &OptionsMenu::Open);
    if (!panel_) return;
    on_click(find("Canvas/OptionsPanel/Back"), &OptionsMenu::Back);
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
    on_change("Fov", [](Preferences& p, float v) { p.set_fov(std::round(v)); });
    on_change("Volume", [](Preferences& p, float v) { p.set_volume(v); });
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
    if (auto* s = slider("Fov")) s->set_value(p && p->settings().fov > 0 ? p->settings().fov : scene_fov());
    if (auto* s = slider("Volume")) s->set_value(vd::audio::volume());
    filling_ = false;
    label();
    panel_.set_active(true);
}

void OptionsMenu::Back() { CloseShown(); }

bool OptionsMenu::CloseShown() {
    const vd::Object panel = find("Canvas/OptionsPanel");
    if (!panel.active_in_scene()) return false;
    panel.set_active(false);
    if (auto* p = Preferences::current()) p->commit();
    return true;
}

void OptionsMenu::label() {
    const Preferences* p = Preferences::current();
    set_text("Canvas/OptionsPanel/InvertLook", p && p->settings().invert_look ? "Invert look: on" : "Invert look: off");
    if (auto* s = slider("Fov")) set_text("Canvas/OptionsPanel/FovLabel", fmt::format("Field of view: {:.0f} degrees", s->value()));
    if (auto* s = slider("Volume")) set_text("Canvas/OptionsPanel/VolumeLabel", fmt::format("Volume: {:.0f}", s->value() * 100));
    if (auto* s = slider("Sensitivity"))
        set_text("Canvas/OptionsPanel/SensitivityLabel", fmt::format("Look sensitivity: {:.0f}", s->value() * 100));
}

}  // namespace game
