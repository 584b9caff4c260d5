#pragma once
// StartMenu: the scene "main". A bottom banner refreshed every 20 seconds, and three buttons:
// Play loads the maze, About shows the credits toast, Exit quits.
#include <cstdint>
#include <string>

#include "platform/ads/ads.h"
#include "platform/scene/component.h"

namespace game {

class StartMenu : public vd::Behaviour<StartMenu> {
public:
    static constexpr const char* kType = "StartMenu";
    static constexpr const char* kCredits = "Vardenhal: a game by the Vardenhal team. Sounds and art made by the game itself.";

    struct Shared {
        std::int64_t pub_unix = 0;
    };
    static Shared shared;
    static void reset_class() { shared = Shared{}; }

    vd::Object b_play, b_about, b_quit, loading, tloading;
    vd::ads::Banner bannerView;

    bool frame_steps() const override { return true; }
    void start() override;
    void update() override;

    static std::int64_t Timestamp();
    void RequestBanner();
    void Play();
    void About();
    void Exit();
    void Toast(const std::string& message);
};

inline StartMenu::Shared StartMenu::shared{};

}  // namespace game
