/*
 * Runs the game-over screen. start() plays two sounds, requests both ads and wires the buttons;
 * update() then waits for the interstitial and renews the banner, and either button ends in
 * leave(). The widget handles and the banner's last request time are class-level state, while the
 * ads and the show flag belong to the instance.
 */
#include "screens/game_over.h"

#include "screens/bottom_banner.h"

#include "platform/audio/audio.h"
#include "platform/core/clock.h"
#include "platform/scene/world.h"
#include "platform/ui/controls.h"

namespace game {
namespace {

vd::Object find(std::string_view path) { return vd::world().find(path); }

void play(vd::Object o, const char* clip) {
    if (auto* source = o.get<vd::audio::AudioSource>()) {
        source->set_clip(vd::audio::clip(clip));
        source->play();
    }
}

}  // namespace

std::int64_t GameOver::Timestamp() { return vd::clock().unix_seconds(); }

void GameOver::start() {
    Shared& s = shared;
    play(find("Main Camera"), "Misc_Laugh");
    play(find("Main Camera/Piano"), "Hit_Piano");
    RequestInterstitial();
    RequestBanner();
    bannerView.show();
    // The click handlers hold this reference and test it, so a click that arrives after the
    // component has gone does nothing.
    const vd::Ref<GameOver> self(this);
    s.restart = find("Canvas/Restart");
    if (auto* b = s.restart.get<vd::ui::Button>())
        b->add_click([self] {
            if (auto* g = self.get()) g->Restart();
        });
    s.mainmenu = find("Canvas/Main Menu");
    if (auto* b = s.mainmenu.get<vd::ui::Button>())
        b->add_click([self] {
            if (auto* g = self.get()) g->MainMenu();
        });
    s.loading = find("Canvas/Loading");
    s.tloading = find("Canvas/TLoading");
    s.loading.set_active(false);
    s.tloading.set_active(false);
    s.blood1 = find("Canvas/Blood1");
    s.blood2 = find("Canvas/Blood2");
    s.pub_unix = Timestamp();
}

void GameOver::RequestInterstitial() {
    interstitial = vd::ads::Interstitial::make(vd::ads::settings().interstitial_unit);
    interstitial.load(vd::ads::Request{});
}

void GameOver::RequestBanner() { request_bottom_banner(bannerView); }

void GameOver::update() {
    // Loading finishes at some later frame, so it is polled here; the show flag limits the
    // interstitial to one showing per screen.
    if (interstitial.loaded() && !show) {
        interstitial.show();
        show = true;
    }
    // The limit itself does not count: after a request at second 100, second 120 still returns and
    // 121 reloads.
    if (Timestamp() - shared.pub_unix <= 20) return;
    RequestBanner();
    shared.pub_unix = Timestamp();
}

void GameOver::leave(const char* scene) {
    Shared& s = shared;
    s.loading.set_active(true);
    s.tloading.set_active(true);
    s.blood1.set_active(false);
    s.blood2.set_active(false);
    // The banner goes before the next scene is requested; the interstitial is left to
    // on_destroy().
    bannerView.destroy();
    vd::world().request_load(scene);
}

// The interstitial is this screen's own: once the screen has gone no handle to it is left, and
// the network would keep one for every game over of a session.
void GameOver::on_destroy() { interstitial.destroy(); }

void GameOver::Restart() { leave("SampleScene"); }
void GameOver::MainMenu() { leave("main"); }

}  // namespace game
