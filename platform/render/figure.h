#pragma once
// The program for what is drawn after the opaque world (models of Look cloth and glow, see
// models.h): the ghost's torn, swaying, translucent figure, and light added to the air (a
// searchlight's beam, an item's glint). It reads the same instance and vertex layout as the
// world's program and takes the world's lights, fog and viewer's glow.
#include <GLES3/gl3.h>

#include <string>

#include "platform/math/vec.h"
#include "platform/render/models.h"

namespace vd::render {

struct SceneLighting {
    const float* view_projection = nullptr;  // 16, column-major
    Vec3 eye{0};
    Vec3 ambient{0};
    Vec3 fog_color{0};  // linear
    float fog_density = 0;
    Vec4 glow{0};  // the viewer's: rgb, range
    int light_count = 0;
    const Vec4* light_position = nullptr;  // kMaxFigureLights each
    const Vec4* light_color = nullptr;
    const Vec4* light_direction = nullptr;
    float seconds = 0;  // the sway's and bob's clock
};

inline constexpr int kMaxFigureLights = 8;

class FigureProgram {
public:
    bool init(std::string& error);
    void release();
    // Uses the program with this frame's uniforms (texture unit 0).
    void begin(const SceneLighting& lighting) const;
    // Cloth is drawn twice: first its depth alone (prepass true), then its colour where it is
    // nearest, so the world shows through it but its own far side never does. Both sides, depth
    // written. Glow: added, depth kept.
    void look(Look look, bool prepass = false) const;
    // Back to the opaque world's state: no blending, depth written, back faces culled.
    static void end();

private:
    GLuint program_ = 0;
    GLint u_view_projection_ = -1, u_eye_ = -1, u_ambient_ = -1, u_fog_color_ = -1, u_fog_density_ = -1, u_glow_ = -1,
          u_light_count_ = -1, u_light_position_ = -1, u_light_color_ = -1, u_light_direction_ = -1, u_texture_ = -1,
          u_time_ = -1, u_cloth_ = -1;
};

// How opaque the ghost's cloth is at `seconds`: a restless flicker with now and then a deeper
// dip, times how much of its torch is left (a fade dims it to a shadow, never to nothing).
float figure_opacity(float seconds, float phase, float torch_share);

}  // namespace vd::render
