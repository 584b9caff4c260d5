#pragma once
// GameOver: the scene "gameover". A laugh and a piano hit, an interstitial shown once when it
// has loaded, a bottom banner refreshed every 20 seconds, and Restart or Main Menu.
#include <cstdint>

#include "platform/ads/ads.h"
#include "platform/scene/component.h"

namespace game {

class GameOver : public vd::Behaviour<GameOver> {
public:
    static constexpr const char* kType = "GameOver";

    struct Shared {
        std::int64_t pub_unix = 0;
        vd::Object restart, mainmenu, loading, tloading, blood1, blood2;
    };
    static Shared shared;
    static void reset_class() { shared = Shared{}; }

    vd::ads::Interstitial interstitial;
    vd::ads::Banner bannerView;
    bool show = false;

    void fields(vd::Fields& f) override { f.field("show", show); }
    bool frame_steps() const override { return true; }
    void start() override;
    void update() override;
    void on_destroy() override;

    static std::int64_t Timestamp();
    void RequestInterstitial();
    void RequestBanner();
    void Restart();
    void MainMenu();

private:
    void leave(const char* scene);
};

inline GameOver::Shared GameOver::shared{};

}  // namespace game
