#pragma once
// OptionsMenu: on the Options button of the start menu and of the pause menu. A click shows
// "Canvas/OptionsPanel" over the menu, its controls set from the player's settings
// (app/preferences.h): the look sensitivity (the pause slider's value), the field of view, the
// master volume, invert look, captions (the pause menu's own switch, CaptionSwitch) and the
// "Keys and buttons", which opens "Canvas/ControlsPanel": a button for each command's key and
// pad button (window/bindings.h); pressed, it waits for the new key or button (Escape gives up,
// one another command has is refused, and the message line says so), and "Reset to defaults"
// puts every binding back. Each change is in force at once; Back hides the panel and saves them.
// While it is up the game counts as paused for the window's controls (window/controls.h kPanels).
// With no settings in play (a test's bare process) the panel shows and hides and changes only
// the captions.
#include "platform/scene/component.h"

namespace game {

class OptionsMenu : public vd::Behaviour<OptionsMenu> {
public:
    static constexpr const char* kType = "OptionsMenu";
    bool frame_steps() const override { return true; }
    void start() override;
    void update() override;  // the controls panel's labels, as the window rebinds

    void Open();
    void Back();
    void OpenControls();
    // Escape, a phone's Back and the pad's B close the panel first (the controls panel before the
    // options panel), where one is up; false when none is.
    static bool CloseShown();

private:
    void label();  // the texts that show values: invert look, field of view, volume
    vd::Object panel_;
    bool filling_ = false;  // Open() sets the controls: their change handlers stay out of it
};

}  // namespace game
