/*
 * Holds the current renderer and the screen brightness as state shared by the whole program, and
 * offers the screenshot command. The command looks up the renderer each time it runs, so it
 * follows later changes and answers with an error when there is none.
 */
#include "platform/app/console.h"
#include <algorithm>
#include <cmath>
#include "platform/render/renderer.h"

namespace vd::render {
namespace {

Renderer*& current() {
    static Renderer* r = nullptr;
    return r;
}

void add_command(Console& console) {
    console.add("screenshot", [](std::string_view args) -> nlohmann::json {
        if (args.empty()) return error_answer("usage: screenshot FILE");
        Renderer* r = current_renderer();
        if (!r) return error_answer("no picture: rendering is off (headless)");
        // Nothing may have been drawn yet, so a frame is made first for the screenshot to read.
        if (!r->drawn()) r->draw();
        std::string error;
        if (!r->screenshot(std::string(args), error)) return error_answer(error);
        return {{"screenshot", std::string(args)}, {"width", r->size().width}, {"height", r->size().height}};
    });
}

}  // namespace

namespace {
float& gamma() {
    static float g = 1.0f;
    return g;
}
}  // namespace

// NaN and infinity become 1, which leaves the picture unchanged.
void set_brightness(float g) { gamma() = std::isfinite(g) ? std::clamp(g, kMinBrightness, kMaxBrightness) : 1.0f; }
float brightness() { return gamma(); }
// As the scene's finish(): gamma 2 back to the screen, then the brightness's own.
float shown_level(float linear) { return std::pow(std::sqrt(std::max(linear, 0.0f)), 1.0f / brightness()); }

Renderer* current_renderer() { return current(); }
void set_current_renderer(Renderer* renderer) { current() = renderer; }

void install_console() {
    static bool installed = false;
    // The setup is added only once, however often this is called.
    if (!installed) add_console_setup(add_command);
    installed = true;
    // The console of this process may exist already.
    add_command(console());
}

}  // namespace vd::render
