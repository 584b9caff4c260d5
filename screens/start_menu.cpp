#include "screens/start_menu.h"

#include "screens/bottom_banner.h"

#include "platform/android/android.h"
#include "platform/app/frame.h"
#include "platform/core/clock.h"
#include "platform/scene/world.h"
#include "platform/ui/controls.h"

namespace game {
namespace {

vd::Object find(std::string_view path) { return vd::world().find(path); }

}  // namespace

std::int64_t StartMenu::Timestamp() { return vd::clock().unix_seconds(); }

void StartMenu::start() {
    vd::ads::initialize([] {});
    RequestBanner();
    bannerView.show();
    b_play = find("Canvas/Play");
    b_about = find("Canvas/About");
    b_quit = find("Canvas/Exit");
    const vd::Ref<StartMenu> self(this);
    auto wire = [&](vd::Object button, void (StartMenu::*operation)()) {
        if (auto* b = button.get<vd::ui::Button>())
            b->add_click([self, operation] {
                if (auto* s = self.get()) (s->*operation)();
            });
    };
    wire(b_play, &StartMenu::Play);
    wire(b_about, &StartMenu::About);
    wire(b_quit, &StartMenu::Exit);
    loading = find("Canvas/Loading");
    tloading = find("Canvas/TLoading");
    loading.set_active(false);
    tloading.set_active(false);
    shared.pub_unix = Timestamp();
}

void StartMenu::update() {
    if (Timestamp() - shared.pub_unix <= 20) return;
    RequestBanner();
    shared.pub_unix = Timestamp();
}

void StartMenu::RequestBanner() { request_bottom_banner(bannerView); }

void StartMenu::Play() {
    // A maze that cannot be opened (its files damaged: the log says which) leaves the menu as
    // it was, rather than a loading screen with no way out.
    if (!vd::world().request_load("SampleScene")) return;
    vd::world().destroy(b_play);
    vd::world().destroy(b_quit);
    if (vd::Object title = find("Canvas/Title")) vd::world().destroy(title);
    if (vd::Object dev = find("Canvas/Dev")) vd::world().destroy(dev);
    loading.set_active(true);
    tloading.set_active(true);
    bannerView.destroy();
}

void StartMenu::About() { Toast(kCredits); }

void StartMenu::Exit() { vd::quit_application(); }

void StartMenu::Toast(const std::string& message) {
    auto player = vd::android::find_class(vd::android::kPlayerClass);
    vd::android::Ref activity = player ? player->field("currentActivity") : nullptr;
    if (!activity) return;  // no activity: no toast, nothing reported
    auto toast_class = vd::android::find_class("android.widget.Toast");
    // Everything the toast needs is written before the post and only read after it.
    activity->call("runOnUiThread", {vd::android::runnable([activity, toast_class, message] {
                       if (!toast_class) return;
                       vd::android::Ref toast = toast_class->call("makeText", {activity, message, 0});
                       if (toast) toast->call("show", {});
                   })});
}

}  // namespace game
