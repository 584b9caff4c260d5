#pragma once
// What the renderer draws, as components. Headless they are only state; the renderer reads them.
//
//   Camera       the view: field of view, near and far clip planes (world units)
//   Light        a point or spot light; its enabled switch is the light's on/off switch
//   TorchLight   a flickering glow (the ghost's aura, the muzzle flash); on/off and intensity
//   Mesh         a simple shape with a colour and an optional texture
#include <string>

#include "platform/scene/component.h"

namespace vd::render {

class Camera : public Behaviour<Camera> {
public:
    static constexpr const char* kType = "Camera";
    float fov = 60;       // vertical, degrees
    float near_clip = 0.05f;
    float far_clip = 120;  // the maze stays dark beyond the fog anyway
    Color background{0, 0, 0, 1};
    void fields(Fields& f) override {
        f.field("fov", fov);
        f.field("near_clip", near_clip);
        f.field("far_clip", far_clip);
        f.field("background", background);
    }
};

class Light : public Behaviour<Light> {
public:
    static constexpr const char* kType = "Light";
    Color color{1, 1, 1, 1};
    float intensity = 1;
    float range = 20;       // world units
    float spot_angle = 0;   // degrees; 0 is a point light
    void fields(Fields& f) override {
        f.field("color", color);
        f.field("intensity", intensity);
        f.field("range", range);
        f.field("spot_angle", spot_angle);
    }
};

class TorchLight : public Behaviour<TorchLight> {
public:
    static constexpr const char* kType = "TorchLight";
    Color color{1, 0.6f, 0.3f, 1};
    float intensity = 0.3f;  // the ghost fades it from 250/700 down to 0
    float range = 12;
    float flicker = 0.1f;    // share of the intensity that flickers
    void fields(Fields& f) override {
        f.field("color", color);
        f.field("intensity", intensity);
        f.field("range", range);
        f.field("flicker", flicker);
    }
};

class Mesh : public Behaviour<Mesh> {
public:
    static constexpr const char* kType = "Mesh";
    std::string shape = "box";  // box, sphere, capsule, quad, or a model name
    Vec3 center{0};             // local, world units
    Vec3 size{1};
    Color color{1, 1, 1, 1};
    std::string texture;
    void fields(Fields& f) override {
        f.field("shape", shape);
        f.field("center", center);
        f.field("size", size);
        f.field("color", color);
        f.field("texture", texture);
    }
};

void register_components();

}  // namespace vd::render
