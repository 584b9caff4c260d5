#include "platform/app/console.h"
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
        if (!r->drawn()) r->draw();
        std::string error;
        if (!r->screenshot(std::string(args), error)) return error_answer(error);
        return {{"screenshot", std::string(args)}, {"width", r->size().width}, {"height", r->size().height}};
    });
}

}  // namespace

Renderer* current_renderer() { return current(); }
void set_current_renderer(Renderer* renderer) { current() = renderer; }

void install_console() {
    static bool installed = false;
    if (!installed) add_console_setup(add_command);
    installed = true;
    // The console of this process may exist already.
    add_command(console());
}

}  // namespace vd::render
