#pragma once
// An offscreen GL display shared by a test suite (opening one costs about 0.2 s), a new game
// process for each test, and pictures read back through screenshot files.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <link.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>

#include "app/game.h"
#include "platform/app/frame.h"
#include "platform/app/process.h"
#include "platform/render/components.h"
#include "platform/render/picture.h"
#include "platform/scene/world.h"
#include "platform/ui/layout.h"
#include "platform/window/display.h"
#include "tests/temp_path.h"

namespace vd::test {

struct Rgb {
    int r, g, b;
};

// A region of the picture in pixels, half-open.
struct Area {
    int x0, y0, x1, y1;
};

// An element's box in the picture's pixels (top row first), for a 1920 × 1080 canvas filling it.
inline Area area_of(Object element, const render::Picture& p) {
    const ui::Box b = *ui::box_of(element);
    const float sx = float(p.width) / 1920, sy = float(p.height) / 1080;
    return {int(b.min.x * sx), int((1080 - b.max.y) * sy), int(b.max.x * sx), int((1080 - b.min.y) * sy)};
}

template <class Pred>
inline int count(const render::Picture& p, Area a, Pred pred) {
    int n = 0;
    for (int y = std::max(a.y0, 0); y < std::min(a.y1, p.height); ++y)
        for (int x = std::max(a.x0, 0); x < std::min(a.x1, p.width); ++x) {
            const auto* px = p.pixel(x, y);
            n += pred(Rgb{px[0], px[1], px[2]});
        }
    return n;
}

namespace detail {
inline std::set<std::string> loaded_modules() {
    std::set<std::string> names;
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void* out) {
            if (info->dlpi_name && *info->dlpi_name) static_cast<std::set<std::string>*>(out)->insert(info->dlpi_name);
            return 0;
        },
        &names);
    return names;
}
}  // namespace detail

// An offscreen display for a test. The GL driver's modules that it loads stay loaded to the end of
// the process: closing the display unloads them with their globals, and what the driver kept
// there (about 7 KB in 259 blocks on Mesa 22) would then count as leaked at exit, under the
// address sanitizer, in an unnamed module.
inline std::unique_ptr<window::Display> open_display(render::Size size, std::string& error) {
    const auto before = detail::loaded_modules();
    auto display = window::open_offscreen(size, error);
    for (const std::string& module : detail::loaded_modules())
        if (!before.count(module)) dlopen(module.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
    return display;
}

class RenderTest : public ::testing::Test {
protected:
    static constexpr render::Size kSize{320, 180};

    static void SetUpTestSuite() {
        setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);  // hermetic: no cache from an earlier run
        display() = open_display(kSize, open_error());
    }
    static void TearDownTestSuite() { display().reset(); }

    void SetUp() override {
        if (!display()) GTEST_SKIP() << "no GL context can be created on this machine: " << open_error();
        game::install();
        ProcessOptions options;
        options.seed = 1;
        start_process(options);
        display()->attach();
    }

    static render::Renderer& renderer() { return display()->renderer(); }

    // The frame drawn now, as a PNG round trip (top row first).
    static render::Picture shot(const std::string& name) {
        renderer().draw();
        const std::string path = vd::tests::temp_path(name + ".png").string();
        std::string error;
        EXPECT_TRUE(renderer().screenshot(path, error)) << error;
        auto p = render::read_picture(path, error);
        EXPECT_TRUE(p) << error;
        return p ? *p : render::Picture{};
    }
    static Rgb at(const render::Picture& p, int x, int y) {
        const auto* px = p.pixel(x, y);
        return {px[0], px[1], px[2]};
    }
    static bool reddish(Rgb c) { return c.r > 80 && c.g < c.r / 3 && c.b < c.r / 3; }

    // An object with a camera at the origin looking forward (+z).
    static Object camera() {
        Object cam = world().create("Camera");
        cam.add<render::Camera>();
        return cam;
    }
    static Object box(const char* name, Vec3 position, Color color, Vec3 size = Vec3(1), std::string texture = {}) {
        Object o = world().create(name);
        o.set_position(position);
        auto* mesh = o.add<render::Mesh>();
        mesh->size = size;
        mesh->color = color;
        mesh->texture = std::move(texture);
        return o;
    }

    static std::unique_ptr<window::Display>& display() {
        static std::unique_ptr<window::Display> d;
        return d;
    }
    static std::string& open_error() {
        static std::string e;
        return e;
    }
};

}  // namespace vd::test
