#pragma once
// The menus' banner: a bottom banner view made once per screen, reloaded and shown on each
// request. A view that was destroyed (before leaving the screen) is not made again.
#include "platform/ads/ads.h"

namespace game {

inline void request_bottom_banner(vd::ads::Banner& view) {
    if (view.id() == 0)
        view = vd::ads::Banner::make(vd::ads::settings().banner_unit, vd::ads::kStandardBanner, vd::ads::Position::Bottom);
    view.load(vd::ads::Request{});
    view.show();
}

}  // namespace game
