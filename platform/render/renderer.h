#pragma once
// The renderer: draws the scene and its interface into the current frame, and saves the last
// drawn frame as a PNG.
//
//   draw()            the scene as the first live Camera's object sees it (or from the origin,
//                     looking forward), then every shown interface element on top, back to
//                     front (ui::for_each_shown)
//   capture(picture)  the last drawn frame, top row first; false with the reason when nothing
//                     was drawn (or headless)
//   screenshot(path)  that frame as a PNG; false with the reason, also when the file cannot be
//                     written
//   stats()           what the last draw cost: draw calls and triangles, scene and interface
//   set_scene_scale(s)
//                     the scene is drawn at s times the frame's width and height, then stretched
//                     (bilinear) to the frame; the interface always at the full size. 1 (the
//                     default) draws every pixel; 0.75 a little over half of them, for a machine
//                     whose fill rate is short (a software rasteriser). Clamped to [0.25, 1].
//
// Backends: OpenGL ES 3 (make_gl_renderer, on the GL context current on this thread) and none
// (make_null_renderer: headless, draws nothing, has no picture).
//
// The current renderer is the one the console's `screenshot FILE` uses:
//   screenshot FILE   {"screenshot": FILE, "width": W, "height": H}, drawing a frame first if
//                     none was drawn yet; {"error": ...} headless or when the file cannot be written
#include <cstdint>
#include <memory>
#include <string>

#include "platform/render/picture.h"

namespace vd::render {

struct Size {
    int width = 0;
    int height = 0;
    bool operator==(const Size&) const = default;
};

struct Stats {
    int draw_calls = 0;
    std::int64_t triangles = 0;
    int batches_drawn = 0;  // of the static batches built for the scene
    int batches = 0;
    int dynamic_meshes = 0;  // drawn on their own this frame
};

class Renderer {
public:
    virtual ~Renderer() = default;
    // The frame's size in pixels; the window sets it from its drawable size.
    virtual void resize(Size pixels) = 0;
    virtual Size size() const = 0;
    virtual void draw() = 0;
    virtual bool drawn() const = 0;  // a frame has been drawn since this renderer was made
    virtual bool capture(Picture& picture, std::string& error) = 0;
    bool screenshot(const std::string& path, std::string& error);
    virtual Stats stats() const = 0;
    virtual void set_scene_scale(float scale) = 0;
    virtual float scene_scale() const = 0;
    // Its GL context is gone: it forgets its GL objects and will not delete them (the names may
    // belong to a new context's objects by now). Draw nothing with it afterwards.
    virtual void abandon() {}
};

// Null, with the reason in error, when the context lacks what the renderer needs (a shader
// that does not compile).
std::unique_ptr<Renderer> make_gl_renderer(std::string& error);
std::unique_ptr<Renderer> make_null_renderer();

// The picture's brightness, for every renderer: a gamma over the 3D scene's pixels, from
// kMinBrightness (darker) to kMaxBrightness (brighter); 1 draws them as made. The interface is
// not touched by it.
constexpr float kMinBrightness = 0.5f, kMaxBrightness = 2.0f;
void set_brightness(float gamma);  // clamped into the range
float brightness();
// What a pixel of linear value `linear` in the scene shows as, in [0, 1], at the brightness now:
// the options panel's calibration symbol is painted with it.
float shown_level(float linear);

// Not owned; null when none is current (headless).
Renderer* current_renderer();
void set_current_renderer(Renderer* renderer);
// Adds the screenshot command to this process's consoles; once is enough, more is harmless.
void install_console();

}  // namespace vd::render
