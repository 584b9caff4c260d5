// Headless: nothing is drawn and there is no picture to save.
#include "platform/render/renderer.h"

namespace vd::render {
namespace {

class NullRenderer final : public Renderer {
public:
    void resize(Size pixels) override { size_ = pixels; }
    Size size() const override { return size_; }
    // The flag only records that a draw was asked for. capture() fails whatever it holds, so
    // drawn() returning true promises no picture here.
    void draw() override { drawn_ = true; }
    bool drawn() const override { return drawn_; }
    bool capture(Picture&, std::string& error) override {
        // The picture is left untouched, and Renderer::screenshot() stops at this false, so no
        // file is created.
        error = "no picture: rendering is off (headless)";
        return false;
    }
    Stats stats() const override { return {}; }
    void set_scene_scale(float scale) override { scale_ = scale; }
    float scene_scale() const override { return scale_; }

private:
    Size size_;
    float scale_ = 1;
    bool drawn_ = false;
};

}  // namespace

std::unique_ptr<Renderer> make_null_renderer() { return std::make_unique<NullRenderer>(); }

}  // namespace vd::render
