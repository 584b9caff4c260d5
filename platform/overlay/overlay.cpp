#include "platform/overlay/overlay.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/ads/ads.h"
#include "platform/android/android.h"
#include "platform/render/renderer.h"
#include "platform/ui/controls.h"
#include "platform/ui/graphics.h"
#include "platform/ui/layout.h"

namespace vd::overlay {
namespace {

constexpr Color kStrip{0.96f, 0.96f, 0.93f, 1};
constexpr Color kStripText{0.15f, 0.15f, 0.2f, 1};
constexpr Color kScreen{0.05f, 0.05f, 0.07f, 0.97f};
constexpr Color kCloseFace{0.3f, 0.3f, 0.33f, 1};
constexpr Color kToast{0.18f, 0.18f, 0.18f, 0.92f};
constexpr Color kGrey{0.65f, 0.65f, 0.65f, 1};

constexpr float kToastText = 36;    // canvas units
constexpr float kToastCorner = 18;  // the corners' radius
constexpr int kCornerSteps = 3;     // columns that round off each end
constexpr float kToastPad = 60;     // text to edge, left plus right
constexpr float kToastMaxWidth = 1600;
constexpr float kToastBottom = 170;  // the newest toast's centre above the bottom edge
constexpr float kToastGap = 20;
constexpr float kGlyphWidth = 0.47f;  // a glyph's mean advance over the text size, a little over

Object element(const char* name, Object parent, Vec2 anchor_min, Vec2 anchor_max, Vec2 position, Vec2 size) {
    Object o = world().create(name, parent);
    auto* rect = o.add<ui::Rect>();
    rect->anchor_min = anchor_min;
    rect->anchor_max = anchor_max;
    rect->position = position;
    rect->size = size;
    return o;
}

// Stretched over its parent, `inset` in from each side.
Object fill(const char* name, Object parent, Vec2 inset = Vec2(0)) {
    return element(name, parent, Vec2(0), Vec2(1), Vec2(0), -2.0f * inset);
}

void paint(Object o, Color color, bool hit_test) {
    auto* image = o.add<ui::Image>();
    image->color = color;
    image->hit_test = hit_test;
}

ui::Text* write(Object o, std::string text, float size, Color color = {1, 1, 1, 1}) {
    auto* t = o.add<ui::Text>();
    t->text = std::move(text);
    t->size = size;
    t->color = color;
    return t;
}

// A full-screen ad: a dark screen that takes every tap, a title, a line below it and a close
// button at the top right.
Object screen(const char* name, Object canvas, const char* title, void (*close)()) {
    Object o = fill(name, canvas);
    paint(o, kScreen, true);
    write(element("Title", o, Vec2(0.5f), Vec2(0.5f), Vec2(0, 40), Vec2(1400, 140)), title, 96);
    write(element("Line", o, Vec2(0.5f), Vec2(0.5f), Vec2(0, -80), Vec2(1400, 60)), "", 40, kGrey);
    Object button = element("Close", o, Vec2(1), Vec2(1), Vec2(-80, -80), Vec2(110, 110));
    button.add<ui::Button>()->add_click(close);
    paint(button, kCloseFace, true);
    write(fill("Label", button), "X", 64);
    return o;
}

void close_interstitial() {
    for (ads::Interstitial ad : ads::interstitials())
        if (ad.on_screen()) ad.close();
}

void close_video() { ads::video().close(); }

void set_text(Object o, const std::string& text) {
    if (auto* t = o.get<ui::Text>(); t && t->text != text) t->text = text;
}

void place(Object o, Vec2 position, Vec2 size) {
    if (auto* rect = o.get<ui::Rect>()) {
        rect->position = position;
        rect->size = size;
    }
}

std::string countdown(double seconds) {
    return "Reward in " + std::to_string(static_cast<long>(std::ceil(seconds))) + " s";
}

// The toast's size: one line as wide as its text, wrapped at kToastMaxWidth.
Vec2 toast_size(const std::string& text) {
    const float line = kGlyphWidth * kToastText * float(text.size());
    const float width = std::clamp(line + kToastPad, 200.0f, kToastMaxWidth);
    const float lines = std::max(1.0f, std::ceil(line / (width - kToastPad)));
    return {width, lines * kToastText * 1.2f + 40};
}

}  // namespace

void Overlay::step(float) { sync(Clock::now()); }

void Overlay::sync(Clock::time_point now) {
    const bool seen = show == Show::Always || render::current_renderer() != nullptr;

    std::vector<ads::Banner> strips;
    ads::Interstitial full_screen;
    bool playing = false;
    std::vector<std::string> notes;
    if (seen) {
        for (const ads::Banner& b : ads::banners())
            if (b.shown() && b.loaded()) strips.push_back(b);
        for (const ads::Interstitial& ad : ads::interstitials())
            if (ad.on_screen()) full_screen = ad;
        playing = ads::video().state() == ads::VideoState::Playing;
        const auto stay = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(kToastSeconds));
        for (const android::Toast& t : android::toasts())
            if (t.shown_at <= now && now - t.shown_at < stay) notes.push_back(t.text);
    }
    const bool any = !strips.empty() || full_screen.alive() || playing || !notes.empty();
    if (!any && !canvas_) return;
    if (!canvas_) build();
    canvas_.set_active(any);
    if (!any) return;

    int stacked[2] = {0, 0};  // banners at the top, at the bottom
    for (std::size_t i = 0; i < banners_.size() || i < strips.size(); ++i) {
        if (i >= strips.size()) {
            banners_[i].set_active(false);
            continue;
        }
        const ads::Banner& b = strips[i];
        Object o = banner(i);
        const bool top = b.position() == ads::Position::Top;
        const Vec2 size = Vec2(float(b.size().width), float(b.size().height)) * kBannerScale;
        const float from_edge = size.y * (0.5f + float(stacked[top ? 0 : 1]++));
        auto* rect = o.get<ui::Rect>();
        rect->anchor_min = rect->anchor_max = Vec2(0.5f, top ? 1.0f : 0.0f);
        place(o, Vec2(0, top ? -from_edge : from_edge), size);
        set_text(o.child("Label"), "Ad - " + b.unit());
        o.set_active(true);
    }

    interstitial_.set_active(full_screen.alive());
    if (full_screen.alive()) set_text(interstitial_.child("Line"), "Ad - " + full_screen.unit());

    video_.set_active(playing);
    if (playing) set_text(countdown_, countdown(ads::video().remaining()));

    // The newest at the bottom, the older ones above it.
    float y = kToastBottom;
    for (std::size_t i = 0; i < toasts_.size() || i < notes.size(); ++i) {
        if (i >= notes.size()) {
            toasts_[i].set_active(false);
            continue;
        }
        const std::string& text = notes[notes.size() - 1 - i];
        const Vec2 size = toast_size(text);
        Object o = toast(i);
        place(o, Vec2(0, y), size);
        y += size.y + kToastGap;
        set_text(o.child("Label"), text);
        o.set_active(true);
    }
}

void Overlay::build() {
    canvas_ = world().create(kCanvas);
    canvas_.keep_across_loads();
    canvas_.add<ui::Canvas>()->layer = kLayer;
    banners_.clear();
    toasts_.clear();
    // Made in drawing order: banners, then the full-screen ads, then toasts (made on demand,
    // but under their own parent so they stay above the rest).
    world().create("Banners", canvas_);
    interstitial_ = screen("Interstitial", canvas_, "Advertisement", close_interstitial);
    video_ = screen("Video", canvas_, "Rewarded video", close_video);
    countdown_ = video_.child("Line");
    world().create("Toasts", canvas_);
}

Object Overlay::banner(std::size_t index) {
    while (banners_.size() <= index) {
        Object o = element("Banner", canvas_.child("Banners"), Vec2(0.5f), Vec2(0.5f), Vec2(0), Vec2(0));
        paint(o, kStrip, true);
        write(fill("Label", o, Vec2(20, 0)), "", 34, kStripText);
        banners_.push_back(o);
    }
    return banners_[index];
}

Object Overlay::toast(std::size_t index) {
    while (toasts_.size() <= index) {
        Object o = element("Toast", canvas_.child("Toasts"), Vec2(0.5f, 0), Vec2(0.5f, 0), Vec2(0), Vec2(0));
        // Pieces that do not overlap, so the translucent colour stays even: a body short of
        // both ends by the radius, and at each end columns cut shorter the nearer the edge,
        // following a quarter circle.
        const float r = kToastCorner;
        paint(fill("Body", o, Vec2(r, 0)), kToast, false);
        const float column = r / kCornerSteps;
        for (int i = 0; i < kCornerSteps; ++i) {
            const float from_edge = column * (float(i) + 0.5f);
            const float in = r - std::sqrt(r * r - (r - from_edge) * (r - from_edge));
            const Vec2 size(column, -2 * in);
            paint(element("End", o, Vec2(0, 0), Vec2(0, 1), Vec2(from_edge, 0), size), kToast, false);
            paint(element("End", o, Vec2(1, 0), Vec2(1, 1), Vec2(-from_edge, 0), size), kToast, false);
        }
        write(fill("Label", o, Vec2(kToastPad / 2, 0)), "", kToastText);
        toasts_.push_back(o);
    }
    return toasts_[index];
}

Overlay* system() { return world().system<Overlay>(); }

void install_system() { world().add_system(std::make_unique<Overlay>()); }

}  // namespace vd::overlay
