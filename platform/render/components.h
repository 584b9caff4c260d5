#pragma once
// What the renderer draws, as components. Headless they are only state; the renderer reads them.
//
//   Camera       the view: field of view, near and far clip planes (world units), the fog, the
//                viewer's own lantern, and whether a night sky shows where nothing is drawn
//   Light        a point or spot light; its enabled switch is the light's on/off switch
//   TorchLight   a flickering glow (the ghost's aura, the muzzle flash); on/off and intensity
//   Mesh         a simple shape with a colour and an optional texture and mark. One that
//                stands still (fixed_in_place) is drawn from a batch built when it appears: its
//                fields are read then; moving it makes it a mesh drawn on its own.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/scene/component.h"

namespace vd::render {

class Camera : public Behaviour<Camera> {
public:
    static constexpr const char* kType = "Camera";
    float fov = 60;       // vertical, degrees
    float near_clip = 0.05f;
    float far_clip = 120;
    Color background{0, 0, 0, 1};  // also the fog's colour
    // World units from the eye: clear up to x, the fog's colour from y on. Nothing lit is drawn
    // beyond y (what glows reaches three times as far), whatever the far clip.
    Vec2 fog{15, 25};
    // The mist's top, world height: a look over it (at the sky, at what flies) goes through only
    // its share of mist, so what is above it is seen from further.
    float fog_top = 1e6f;
    // A warm light carried just below and right of the eye, with a slow flutter of a few percent.
    Color lantern{1.0f, 0.74f, 0.48f, 1};
    float lantern_intensity = 1.6f;  // 0: none
    float lantern_range = 12;        // world units
    bool sky = false;                // a night sky instead of the background where nothing is drawn
    void fields(Fields& f) override {
        f.field("fov", fov, {0, 180, true, true});
        f.field("near_clip", near_clip, kPositive);
        f.field("far_clip", far_clip, kPositive);
        f.field("background", background);
        f.field("fog", fog);
        f.field("fog_top", fog_top);
        f.field("lantern", lantern);
        f.field("lantern_intensity", lantern_intensity);
        f.field("lantern_range", lantern_range);
        f.field("sky", sky);
    }
    std::string fields_conflict() const override;
    void on_enable() override;
    void on_disable() override;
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
        f.field("intensity", intensity, kNonNegative);
        f.field("range", range, kNonNegative);
        f.field("spot_angle", spot_angle, {0, 180, false, true});
    }
    void on_enable() override;
    void on_disable() override;
};

class TorchLight : public Behaviour<TorchLight> {
public:
    static constexpr const char* kType = "TorchLight";
    Color color{1, 0.6f, 0.3f, 1};
    float intensity = 0.3f;  // the ghost fades it from 250/700 down to 0
    float range = 12;
    float flicker = 0.1f;    // share of the intensity that flickers
    Vec3 center{0};          // local, world units: where on its object it glows
    void fields(Fields& f) override {
        f.field("color", color);
        f.field("intensity", intensity, kNonNegative);
        f.field("range", range, kNonNegative);
        f.field("flicker", flicker, kShare);
        f.field("center", center);
    }
    void on_enable() override;
    void on_disable() override;
};

class Mesh : public Behaviour<Mesh> {
public:
    static constexpr const char* kType = "Mesh";
    std::string shape = "box";  // box, sphere, capsule, quad, or a model's name (models.h)
    Vec3 center{0};             // local, world units
    Vec3 size{1};
    Color color{1, 1, 1, 1};
    std::string texture;
    // The texture is a relief picture (slopes, shade and warmth in one fetch: see makecontent's
    // textures.cpp) rather than a plain colour one.
    bool relief = false;
    // World units one repeat of the texture covers along a face, laid in world space so that
    // neighbouring meshes match; zero lays it on each face of the shape instead.
    Vec2 world_uv{0};
    // A mark over a whole face, cell `mark` (1 to 4, 0 none) of the 2 × 2 picture `marks`.
    std::string marks;
    std::int32_t mark = 0;
    float emission = 0;  // its own light, as a share of its colour: it shows in the dark
    void fields(Fields& f) override {
        f.field("shape", shape);
        f.field("center", center, kLocalOffset);
        f.field("size", size, kNonNegative);  // a quad is flat
        f.field("color", color);
        f.field("texture", texture);
        f.field("relief", relief);
        f.field("world_uv", world_uv);
        f.field("marks", marks);
        f.field("mark", mark);
        f.field("emission", emission);
    }
    void on_enable() override;
    void on_disable() override;
    void on_transform_set() override;

    // Renderer bookkeeping, not scene data: a copy (a clone) starts afresh.
    struct Batching {
        std::size_t slot = SIZE_MAX;  // index in live_meshes()
        bool batched = false;         // drawn from a static batch
        bool moves = false;           // moved or hidden once batched: drawn on its own from then on
        Batching() = default;
        Batching(const Batching&) {}
        Batching& operator=(const Batching&) { return *this; }
    };
    Batching batching;
};

// Registers the types and forgets the live lists below (a new process).
void register_components();

// What the renderer reads each frame, kept as components come and go rather than searched for.
// Each list holds the live components of its kind; cameras and lights in the order they became
// live, meshes in no particular order.
const std::vector<Camera*>& live_cameras();
const std::vector<Light*>& live_lights();
const std::vector<TorchLight*>& live_torches();
const std::vector<Mesh*>& live_meshes();

// No rigid body or navigation agent on the object or above it moves it: its meshes may be drawn
// from a batch built once. A script that moves one anyway is noticed (on_transform_set).
bool fixed_in_place(Object object);
// Changes whenever the static batches go stale: a mesh that may be batched appeared, or a
// batched one moved or went away.
std::uint64_t static_epoch();

}  // namespace vd::render
