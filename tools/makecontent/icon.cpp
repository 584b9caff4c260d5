#include "icon.h"

namespace makecontent {

Image icon(int size) {
    Image img{size, size};
    const float s = float(size);
    // Everything is laid out on a 0..1 square; `u` is one unit in pixels.
    const auto u = [s](float v) { return v * s; };
    const Rgba night{0.03f, 0.035f, 0.05f, 1}, wall{0.23f, 0.21f, 0.19f, 1}, mortar{0.12f, 0.11f, 0.10f, 1};

    // A rounded dark tile.
    img.paint(night, [&](float x, float y) { return rounded_box(x, y, {u(0.5f), u(0.5f)}, {u(0.47f), u(0.47f)}, u(0.12f)); });
    // Two walls closing in on a vanishing point, brick courses on them where the size allows.
    const Point vanish{u(0.5f), u(0.52f)};
    for (const float side : {-1.0f, 1.0f}) {
        const float outer = 0.5f + side * 0.44f, inner = 0.5f + side * 0.12f;
        img.fill_polygon(wall, {{u(outer), u(0.08f)}, {u(inner), u(0.36f)}, {u(inner), u(0.66f)}, {u(outer), u(0.94f)}});
        if (size < 48) continue;
        for (int course = 1; course < 7; ++course) {
            const float t = float(course) / 7;
            img.paint(mortar, [&](float x, float y) {
                // A line from the outer edge to the vanishing point, at height t of the wall.
                const Point a{u(outer), u(0.08f + 0.86f * t)};
                const float dx = vanish.x - a.x, dy = vanish.y - a.y;
                const float along = std::clamp(((x - a.x) * dx + (y - a.y) * dy) / (dx * dx + dy * dy), 0.0f, 0.78f);
                return std::hypot(x - (a.x + along * dx), y - (a.y + along * dy)) - s / 180;
            });
        }
    }
    // The ghost's glow at the end of the corridor, and its two eyes.
    img.paint_sampled([&](float x, float y) {
        const float d = std::hypot(x - vanish.x, y - vanish.y) / u(0.16f);
        return Rgba{0.9f, 0.25f, 0.12f, 0.55f * std::exp(-d * d)};
    });
    const float eye = std::max(0.9f, u(0.028f));
    for (const float side : {-1.0f, 1.0f})
        img.paint({1.0f, 0.2f, 0.1f, 1}, [&](float x, float y) {
            return circle(x, y, {vanish.x + side * u(0.045f), vanish.y - u(0.01f)}, eye);
        });
    return img;
}

}  // namespace makecontent
