/*
 * Keeps the player's settings in two copies: run_, what this run plays with, and saved_, what goes
 * to the settings file. A setter, or a difference found by step(), changes the same field in both,
 * so a value that only the command line gave stays out of the file. step() runs as part of each
 * frame's prologue and also lays the look speed over a newly loaded scene's slider and controller.
 * Changes not written at once wait behind pending_ for commit(), finish() or the next save.
 */
#include "app/preferences.h"

#include "platform/audio/system.h"
#include "platform/input/input.h"
#include "platform/render/renderer.h"
#include "platform/scene/world.h"
#include "platform/ui/captions.h"
#include "platform/ui/controls.h"
#include "player/new_behaviour_script.h"

namespace game {

namespace {

Preferences*& live() {
    static Preferences* p = nullptr;
    return p;
}

vd::input::FirstPersonController* controller() {
    return vd::world().find("RigidBodyFPSController").get<vd::input::FirstPersonController>();
}

}  // namespace

Preferences::Preferences(vd::window::Settings run, vd::window::SettingsFile* file)
    : run_(std::move(run)), saved_(file ? file->settings() : vd::window::Settings{}), file_(file) {
    vd::ui::captions::set_enabled(run_.captions);
    vd::audio::set_volume(run_.volume);
    vd::audio::set_group_volumes(run_.effects_volume, run_.ambience_volume);
    vd::render::set_brightness(run_.brightness);
    // step() takes a difference between run_ and the live bindings or captions for the player's
    // change, so both must match run_ before the first step.
    vd::window::bindings() = run_.bindings;
    live() = this;
}

Preferences::~Preferences() {
    // Assigning a new object to the owning pointer constructs it before the old one is destroyed,
    // so live() may already name the successor.
    if (live() == this) live() = nullptr;
}

Preferences* Preferences::current() { return live(); }

template <class Change>
void Preferences::change(Change&& apply, bool now) {
    apply(run_);
    const vd::window::Settings before = saved_;
    apply(saved_);
    // Only saved_ decides whether to write: with inversion on from the command line and off in the
    // file, switching it off changes run_ alone.
    if (saved_ == before) return;
    pending_ = true;
    // With now false, a drag through twenty values costs one write at the next commit().
    if (now) save();
}

void Preferences::save() {
    pending_ = false;
    if (file_) file_->save(saved_);
}

void Preferences::commit() {
    if (pending_) save();
}

void Preferences::set_look_sensitivity(float v) {
    if (auto* slider = vd::world().find("Canvas/PausePanel/Slider").get<vd::ui::Slider>()) {
        slider->set_value(v);
        v = slider->value();
        // Both are set, or step() would take this value for a move of the slider.
        slider_seen_ = slider_last_ = v;
    }
    if (auto* fpc = controller()) {
        fpc->sensitivity_x = v + 0.1f;
        fpc->sensitivity_y = v;
    }
    change([v](vd::window::Settings& s) { s.look_sensitivity = v; }, false);
}

void Preferences::set_invert_look(bool on) {
    // Off is the scene's own upright look: the view settings only ever switch inversion on.
    if (auto* fpc = controller()) fpc->invert_y = on;
    change([on](vd::window::Settings& s) { s.invert_look = on; }, false);
}

void Preferences::set_fov(float degrees) {
    change([degrees](vd::window::Settings& s) { s.fov = degrees; }, false);
    vd::window::apply(view());
}

void Preferences::set_effects_volume(float v) {
    // The call sets both groups, so the other's present volume is passed along; the value stored
    // is the one read back.
    vd::audio::set_group_volumes(v, vd::audio::ambience_volume());
    const float kept = vd::audio::effects_volume();
    change([kept](vd::window::Settings& s) { s.effects_volume = kept; }, false);
}

void Preferences::set_ambience_volume(float v) {
    vd::audio::set_group_volumes(vd::audio::effects_volume(), v);
    const float kept = vd::audio::ambience_volume();
    change([kept](vd::window::Settings& s) { s.ambience_volume = kept; }, false);
}

void Preferences::set_brightness(float gamma) {
    vd::render::set_brightness(gamma);
    const float kept = vd::render::brightness();
    change([kept](vd::window::Settings& s) { s.brightness = kept; }, false);
}

void Preferences::set_volume(float v) {
    vd::audio::set_volume(v);
    const float kept = vd::audio::volume();
    change([kept](vd::window::Settings& s) { s.volume = kept; }, false);
}

void Preferences::keep_slider() {
    const float v = slider_last_;
    slider_seen_ = v;
    change([v](vd::window::Settings& s) { s.look_sensitivity = v; });
}

void Preferences::step() {
    vd::window::apply(view());
    if (const vd::window::Bindings b = vd::window::bindings(); b != run_.bindings)
        change([&b](vd::window::Settings& s) { s.bindings = b; });
    if (const bool on = vd::ui::captions::enabled(); on != run_.captions)
        change([on](vd::window::Settings& s) { s.captions = on; });

    // The scene was left, perhaps with the pause menu open (its main-menu button).
    if (slider_ != vd::Object() && !slider_.alive()) {
        // A move made with the menu still open was not kept yet, and slider_last_ outlives the
        // slider.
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
        auto* fpc = controller();
        if (run_.look_sensitivity) {
            slider->set_value(*run_.look_sensitivity);
            // What the pause menu's frame step makes of the slider's value (the player's update).
            if (fpc) {
                fpc->sensitivity_x = slider->value() + 0.1f;
                fpc->sensitivity_y = slider->value();
            }
        }
        // The player's start (run before this step or just after it) sets the slider to the
        // controller's look speed: that is the value the player has not moved yet.
        slider_seen_ = slider_last_ = fpc ? fpc->sensitivity_y : slider->value();
        // The slider may not show the controller's speed until the player's start has run, so
        // comparing waits for the next frame.
        return;
    }
    slider_last_ = slider->value();
    // While pmenu is set, moves only update slider_last_: a drag from 2 to 3.5 is kept once, as
    // 3.5, after it clears.
    if (!player->pmenu && slider_last_ != slider_seen_) keep_slider();
}

void Preferences::set_window(vd::render::Size size, bool fullscreen) {
    if (fullscreen != run_.fullscreen) change([fullscreen](vd::window::Settings& s) { s.fullscreen = fullscreen; });
    // The fullscreen size is not taken, so the windowed one survives; a size equal to run_.window,
    // such as one from the command line, leaves saved_ alone.
    if (fullscreen || size == run_.window || size.width < 1 || size.height < 1) return;
    run_.window = saved_.window = size;
    pending_ = true;
}

void Preferences::finish() {
    if (slider_.alive() && slider_last_ != slider_seen_) keep_slider();
    commit();
}

}  // namespace game
