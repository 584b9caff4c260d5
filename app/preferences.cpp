#include "app/preferences.h"

#include "platform/input/input.h"
#include "platform/scene/world.h"
#include "platform/ui/captions.h"
#include "platform/ui/controls.h"
#include "player/new_behaviour_script.h"

namespace game {

Preferences::Preferences(vd::window::Settings run, vd::window::SettingsFile* file)
    : run_(std::move(run)), saved_(file ? file->settings() : vd::window::Settings{}), file_(file) {
    vd::ui::captions::set_enabled(run_.captions);
}

template <class Change>
void Preferences::change(Change&& apply) {
    apply(run_);
    const vd::window::Settings before = saved_;
    apply(saved_);
    if (saved_ != before) save();
}

void Preferences::save() {
    window_pending_ = false;
    if (file_) file_->save(saved_);
}

void Preferences::keep_slider() {
    const float v = slider_last_;
    slider_seen_ = v;
    change([v](vd::window::Settings& s) { s.look_sensitivity = v; });
}

void Preferences::step() {
    if (const bool on = vd::ui::captions::enabled(); on != run_.captions)
        change([on](vd::window::Settings& s) { s.captions = on; });

    // The scene was left, perhaps with the pause menu open (its main-menu button).
    if (slider_ != vd::Object() && !slider_.alive()) {
        if (slider_last_ != slider_seen_) keep_slider();
        slider_ = {};
    }
    NewBehaviourScript* player = NewBehaviourScript::current();
    if (!player) return;
    const vd::Object slider_object = vd::world().find("Canvas/PausePanel/Slider");
    auto* slider = slider_object.get<vd::ui::Slider>();
    if (!slider) return;
    if (slider_object != slider_) {
        slider_ = slider_object;
        if (run_.look_sensitivity) {
            slider->set_value(*run_.look_sensitivity);
            // What the pause menu's frame step makes of the slider's value (the player's update).
            if (auto* fpc = vd::world().find("RigidBodyFPSController").get<vd::input::FirstPersonController>()) {
                fpc->sensitivity_x = slider->value() + 0.1f;
                fpc->sensitivity_y = slider->value();
            }
        }
        slider_seen_ = slider_last_ = slider->value();
        return;
    }
    slider_last_ = slider->value();
    if (!player->pmenu && slider_last_ != slider_seen_) keep_slider();
}

void Preferences::set_window(vd::render::Size size, bool fullscreen) {
    if (fullscreen != run_.fullscreen) change([fullscreen](vd::window::Settings& s) { s.fullscreen = fullscreen; });
    if (fullscreen || size == run_.window || size.width < 1 || size.height < 1) return;
    run_.window = saved_.window = size;
    window_pending_ = true;
}

void Preferences::finish() {
    if (slider_.alive() && slider_last_ != slider_seen_) keep_slider();
    if (window_pending_) save();
}

}  // namespace game
