#pragma once
// NewBehaviourScript: the player. It keeps the run's shared state (what is aimed at, what is
// held, the shots left, the timers), prepares the run when the game scene starts, tests every
// frame what the camera is aimed at, and carries out the Take and Use buttons, the win and the
// pause menu.
//
// Class-level state lives once per process in `shared` and survives scene loads; the instance
// fields are fresh with each load of the game scene. Other components reach the player through
// the instance on "RigidBodyFPSController" and use only its public fields and operations.
#include <array>
#include <cstdint>
#include <string>

#include "platform/ads/ads.h"
#include "platform/audio/audio.h"
#include "platform/scene/component.h"
#include "platform/ui/graphics.h"

namespace game {

class NewBehaviourScript : public vd::Behaviour<NewBehaviourScript> {
public:
    static constexpr const char* kType = "NewBehaviourScript";

    // ---- class-level state
    struct Shared {
        vd::Object player, ghost, camera;
        vd::Ref<vd::audio::AudioSource> audio;
        vd::Object message, message2, take, use, scompass, satellite, container, letter, letterui;
        vd::Object b_keysat, b_battery, b_compass, b_weapon, b_camera;
        vd::Object bulletzone, pausebutton, pausepanel, slider, mainbutton, cancelbutton;
        vd::Ref<vd::ui::Text> sensivalue;

        bool t_compass = false, t_axe = false, t_weapon = false, t_camera = false, t_key = false,
             t_battery = false;
        bool tb_compass = false, tb_weapon = false, tb_camera = false, tb_key = false, tb_battery = false;
        bool h_compass = false, h_axe = false, h_weapon = false, h_camera = false, h_key = false,
             h_battery = false;
        bool t_satellite = false, t_letter = false, h_letter = false, hand = false;

        std::int32_t bullets = 5;
        std::int64_t msg_unix = 0;
        std::int64_t pub_unix = 0;
        std::array<vd::Vec3, 5> clist{};
    };
    static Shared shared;
    static void reset_class() { shared = Shared{}; }

    // ---- instance fields
    vd::Object boussole, axe, weapon, camera_ir, key, battery;
    vd::Object rewardbutton1, rewardbutton2, rewardpanel;
    bool pmenu = false;
    bool deadghost = false;
    std::int64_t deadtime = 0;
    vd::ads::Banner bannerView;
    vd::Object adManager;
    float applied_look = 0;  // the slider value whose look speed the controller has

    void fields(vd::Fields& f) override;
    bool frame_steps() const override { return true; }
    void start() override;
    void update() override;
    void on_destroy() override;

    // ---- operations
    static std::int64_t Timestamp();
    void Message(const std::string& text);
    static void VarInit();
    void RequestBanner();
    static void Teleport(vd::Object item);

    void OnClick();   // Take
    void OnClick2();  // Use
    void Win();
    void HideAndShowMenu();
    void Cancel();
    void MainMenu();
    void Reward();

    // The player component of the current scene, or null.
    static NewBehaviourScript* current();

private:
    void wire(vd::Object button, void (NewBehaviourScript::*operation)());
};

inline NewBehaviourScript::Shared NewBehaviourScript::shared{};

}  // namespace game
