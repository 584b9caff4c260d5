#include "platform/window/display.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "platform/app/frame.h"
#include "platform/core/log.h"
#include "platform/ui/touch.h"

namespace vd::window {

std::unique_ptr<Display> Display::open(const Options& options, std::string& error) {
#ifdef __GLIBC__
    // A context made after another (a process's second display: tests, benchmarks) would carve
    // the driver's buffers and reserves out of the pages the first one freed, still resident:
    // 4 to 5 MiB more from the second display on. Handed back first, unused reserves take none.
    malloc_trim(0);
#endif
    std::unique_ptr<Display> d(new Display());
    if (!d->window_.open(options)) {
        error = d->window_.error();
        return nullptr;
    }
    d->renderer_ = render::make_gl_renderer(error);
    if (!d->renderer_) return nullptr;
    d->renderer_->set_scene_scale(options.scene_scale);
    d->view_ = options.view;
    render::install_console();
    d->attach();
    return d;
}

void Display::attach() {
    window_.make_current();
    renderer_->resize(window_.pixels());
    render::set_current_renderer(renderer_.get());
    set_frame_hooks({.input =
                         [this] {
                             window_.pump();
                             if (window_.take_context_reset()) renew_renderer();
                             apply(view_);
                             ui::deliver_input();
                         },
                     .render =
                         [this] {
                             apply(view_);
                             renderer_->resize(window_.pixels());
                             renderer_->draw();
                             window_.swap();
                         }});
}

bool Display::renew_renderer() {
    const float scale = renderer_->scene_scale();
    renderer_->abandon();
    std::string error;
    renderer_ = render::make_gl_renderer(error);
    const bool renewed = renderer_ != nullptr;
    if (!renewed) {
        log("window: the renewed GL context cannot draw ({}); nothing is drawn", error);
        renderer_ = render::make_null_renderer();
    }
    renderer_->set_scene_scale(scale);
    renderer_->resize(window_.pixels());
    render::set_current_renderer(renderer_.get());
    return renewed;
}

Display::~Display() {
    if (render::current_renderer() == renderer_.get()) render::set_current_renderer(nullptr);
    // The headless hooks, as install_platform() sets them.
    set_frame_hooks({.input = [] { ui::deliver_input(); }, .render = {}});
    // Its GL objects go in its own context, before the window takes that with it.
    window_.make_current();
    renderer_.reset();
}

bool run_windowed(const Options& options, std::function<void()> on_pause, std::function<void(bool focused)> on_focus,
                  const std::function<void(Display&)>& after_frame) {
    std::string error;
    auto display = Display::open(options, error);
    if (!display) {
        log("window: {}; running headless", error);
        return false;
    }
    display->window().set_handlers({std::move(on_pause), std::move(on_focus)});
    Pacer pacer;
    while (!quit_requested()) {
        run_frame();
        if (after_frame) after_frame(*display);
        pacer.pace();
    }
    return true;
}

std::unique_ptr<Display> open_offscreen(Size size, std::string& error) {
    Options options;
    options.size = size;
    options.offscreen = true;
    options.vsync = false;
    return Display::open(options, error);
}

}  // namespace vd::window
