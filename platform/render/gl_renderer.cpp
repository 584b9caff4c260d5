// The OpenGL ES 3 backend.
//
// A frame: the scene straight into the window's framebuffer, then the interface over it. A copy
// between buffers costs a software rasteriser 2 to 3 ms at 1280 × 720, so none is made: a
// screenshot draws the same frame again into a buffer of its own and reads that. With a scene
// scale under 1 the scene goes into a smaller framebuffer first and is stretched into the
// window's: one full-size copy, for a fraction of the scene's pixels to shade. The scene's
// light, fog and sky are in world_shaders.h.
//
// The scene: every mesh shape is one vertex buffer; every draw is instanced. Meshes that stand
// still (see fixed_in_place) are sorted once per scene into static batches, one per 10 × 10 maze
// cells (100 world units) and shape and texture, each with its bounding box, so a view of the
// maze costs a handful of draws; a batch outside the view frustum (whose far plane is the
// camera's far clip, where the fog closes) is skipped. Other meshes are culled one by one and
// drawn in groups of the same shape and texture from a buffer refilled each frame.
//
// The world is left-handed (x right, y up, z forward); the view and projection here are the only
// place that knows clip space is not.
#include <GLES3/gl3.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <deque>
#include <glm/ext/matrix_clip_space.hpp>
#include <glm/ext/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <map>
#include <optional>
#include <set>
#include <tuple>
#include <unordered_map>

#include "platform/core/log.h"
#include "platform/render/components.h"
#include "platform/render/figure.h"
#include "platform/render/font.h"
#include "platform/render/gl_program.h"
#include "platform/render/letterbox.h"
#include "platform/render/models.h"
#include "platform/render/picture.h"
#include "platform/render/rasteriser_threads.h"
#include "platform/render/renderer.h"
#include "platform/render/shapes.h"
#include "platform/render/world_shaders.h"
#include "platform/scene/resources.h"
#include "platform/scene/world.h"
#include "platform/ui/controls.h"
#include "platform/ui/focus.h"
#include "platform/ui/graphics.h"
#include "platform/ui/layout.h"
#include "platform/ui/touch.h"

namespace vd::render {
namespace {

// World units: 3 × 3 maze cells. Small enough that the few inside the fog's reach are all that
// is drawn, and that drawing them nearest first leaves little for the depth test to waste.
constexpr float kChunk = 30;
// World units: batches nearer than this are drawn wall by wall, nearest first.
constexpr float kSortWithin = 15;
constexpr int kMaxLights = 8;   // the shader's arrays
constexpr std::size_t kLightsSent = 4;
// The night sky's cold light, linear, as the lights' colours times intensity; it alone shows
// what lies beyond the lantern's reach.
constexpr Vec3 kSkyLight{0.05f, 0.062f, 0.085f};
// The side of the sky's faint glow (and the way its light leans), horizontal.
constexpr Vec3 kSkyGlowSide{0.8f, 0.0f, 0.6f};
// The lantern hangs below and right of the eye, a little ahead: the light comes at an angle,
// so bricks and stones show their relief. Camera-local units.
constexpr Vec3 kLanternOffset{0.3f, -0.45f, 0.25f};
constexpr float kLanternFlutter = 0.05f;  // share of its intensity
// What glows (a flame, a lit screen) shows this many times further than what is only lit.
constexpr float kGlowReach = 3;
// A TorchLight's intensity is a fraction (the ghost's 0.3); this makes it a visible glow.
constexpr float kTorchGain = 3.0f;
// The picture of a loose item's glint (draw_after_opaque).
constexpr const char* kGlintTexture = "glint";
// Frames in which a software rasteriser's threads are looked for and spread over the cores: they
// name themselves as they start, after the context is made.
constexpr int kSpreadFrames = 30;

const char* const kUiVertex = R"(#version 300 es
layout(location = 0) in vec2 a_position;  // normalised device coordinates
layout(location = 1) in vec2 a_uv;
layout(location = 2) in vec4 a_color;
out vec2 v_uv;
out vec4 v_color;
void main() {
    v_uv = a_uv;
    v_color = a_color;
    gl_Position = vec4(a_position, 0.0, 1.0);
}
)";

const char* const kUiFragment = R"(#version 300 es
precision mediump float;
in vec2 v_uv;
in vec4 v_color;
uniform sampler2D u_texture;
out vec4 o_color;
void main() { o_color = texture(u_texture, v_uv) * v_color; }
)";

struct Instance {
    float model[16];
    float color[4];
    float detail[4];  // world_uv (u, v), mark, emission: see the world vertex shader
};
static_assert(sizeof(Instance) == 96);

struct UiVertex {
    float x, y, u, v, r, g, b, a;
};

struct Aabb {
    Vec3 min{1e30f};
    Vec3 max{-1e30f};
    void add(const Aabb& o) {
        min = glm::min(min, o.min);
        max = glm::max(max, o.max);
    }
    Vec3 center() const { return (min + max) * 0.5f; }
    Vec3 extent() const { return (max - min) * 0.5f; }
};

// A framebuffer with a colour and a depth buffer of one size, made or resized on demand.
struct Target {
    GLuint framebuffer = 0, color = 0, depth = 0;
    Size size;

    void ensure(Size wanted) {
        if (framebuffer && size == wanted) return;
        if (!framebuffer) {
            glGenFramebuffers(1, &framebuffer);
            glGenRenderbuffers(1, &color);
            glGenRenderbuffers(1, &depth);
        }
        glBindRenderbuffer(GL_RENDERBUFFER, color);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, wanted.width, wanted.height);
        glBindRenderbuffer(GL_RENDERBUFFER, depth);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, wanted.width, wanted.height);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
            log("render: the {}x{} frame buffer is incomplete", wanted.width, wanted.height);
        size = wanted;
    }
    void release() {
        glDeleteFramebuffers(1, &framebuffer);
        const GLuint renderbuffers[] = {color, depth};
        glDeleteRenderbuffers(2, renderbuffers);
        *this = {};
    }
};

struct ShapeBuffers {
    GLuint vao = 0, vertices = 0, indices = 0;
    GLsizei index_count = 0;
    int triangles = 0;
};

// Where a mesh's unit shape lands in the world, and the box around it there.
glm::mat4 model_of(const Mesh& mesh) {
    const Object o = mesh.object();
    const World::Node* n = world().node(o.id());
    const Vec3 scale = n ? world().world_scale(*n) : Vec3(1);
    glm::mat4 m = glm::translate(glm::mat4(1), o.position()) * glm::mat4_cast(o.rotation());
    m = glm::scale(m, scale);
    m = glm::translate(m, mesh.center);
    return glm::scale(m, mesh.size);
}

Aabb bounds_of(const glm::mat4& model) {
    const Vec3 c(model[3]);
    const glm::mat3 m(model);
    const Vec3 e = (glm::abs(m[0]) + glm::abs(m[1]) + glm::abs(m[2])) * 0.5f;
    return {c - e, c + e};
}

// A shape of one colour and nothing more (a figure's cloth, a glint).
Instance instance_of(const glm::mat4& model, const Color& c) {
    Instance i{};
    std::copy_n(glm::value_ptr(model), 16, i.model);
    i.color[0] = c.r;
    i.color[1] = c.g;
    i.color[2] = c.b;
    i.color[3] = c.a;
    return i;
}

Instance instance_of(const glm::mat4& model, const Mesh& mesh) {
    Instance i;
    std::copy_n(glm::value_ptr(model), 16, i.model);
    const Color& c = mesh.color;
    i.color[0] = c.r;
    i.color[1] = c.g;
    i.color[2] = c.b;
    i.color[3] = c.a;
    const bool world_uv = mesh.world_uv.x > 0 && mesh.world_uv.y > 0;
    i.detail[0] = world_uv ? mesh.world_uv.x : 0;
    i.detail[1] = world_uv ? mesh.world_uv.y : 0;
    i.detail[2] = mesh.marks.empty() ? 0.0f : float(std::clamp(mesh.mark, 0, 4));
    i.detail[3] = std::max(mesh.emission, 0.0f);
    return i;
}

// The shape's buffer name: capsules differ by how elongated they are, in tenths.
std::string shape_key(const Mesh& mesh, const glm::mat4& model) {
    if (model_named(mesh.shape)) return mesh.shape;
    const Shape s = shape_named(mesh.shape);
    switch (s) {
        case Shape::sphere: return "sphere";
        case Shape::quad: return "quad";
        case Shape::box: return "box";
        case Shape::capsule: {
            const glm::mat3 m(model);
            const float width = std::max(glm::length(m[0]), glm::length(m[2]));
            const float aspect = width > 0 ? glm::length(m[1]) / width : 1;
            return "capsule" + std::to_string(int(std::lround(std::clamp(aspect, 1.0f, 8.0f) * 10)));
        }
    }
    return "box";
}

struct Planes {
    Vec4 p[6];
    explicit Planes(const glm::mat4& vp) {
        const auto row = [&](int i) { return Vec4(vp[0][i], vp[1][i], vp[2][i], vp[3][i]); };
        p[0] = row(3) + row(0);
        p[1] = row(3) - row(0);
        p[2] = row(3) + row(1);
        p[3] = row(3) - row(1);
        p[4] = row(3) + row(2);
        p[5] = row(3) - row(2);
    }
    bool sees(const Aabb& box) const {
        const Vec3 c = box.center(), e = box.extent();
        for (const Vec4& q : p) {
            const Vec3 n(q);
            if (glm::dot(n, c) + glm::dot(glm::abs(n), e) + q.w < 0) return false;
        }
        return true;
    }
};

// Whether anything a light reaches can be in view: every fragment pays for each light sent.
bool lights_view(Vec3 position, float range, const Planes& frustum) {
    return range > 0 && frustum.sees({position - Vec3(range), position + Vec3(range)});
}

float flicker_noise(float t) {
    // Three incommensurate waves: an irregular flutter in [0, 1] with no visible period.
    const float s = std::sin(t * 13.0f) * 0.5f + std::sin(t * 7.3f + 1.7f) * 0.3f + std::sin(t * 23.1f + 0.4f) * 0.2f;
    return 0.5f + 0.5f * s;
}

// The same, a few times a second at most: a lantern's flame breathing rather than a torch's flutter.
float slow_noise(float t) {
    const float s = std::sin(t * 2.1f) * 0.45f + std::sin(t * 3.7f + 0.9f) * 0.35f + std::sin(t * 0.83f + 2.3f) * 0.2f;
    return 0.5f + 0.5f * s;
}

class GlRenderer final : public Renderer {
public:
    bool init(std::string& error);
    ~GlRenderer() override;
    void abandon() override { abandoned_ = true; }

    void resize(Size pixels) override { size_ = pixels; }
    Size size() const override { return size_; }
    void draw() override;
    void render(GLuint target);  // the frame into that framebuffer (0: the window's)
    void hold_back();
    bool drawn() const override { return frame_size_.width > 0; }
    bool capture(Picture& picture, std::string& error) override;
    Stats stats() const override { return stats_; }
    void set_scene_scale(float scale) override { scene_scale_ = std::clamp(scale, 0.25f, 1.0f); }
    float scene_scale() const override { return scene_scale_; }

private:
    // What a draw binds besides its shape: its texture (a relief picture or a plain one) and marks.
    struct Surface {
        GLuint texture = 0, marks = 0;
        bool relief = false;
        auto operator<=>(const Surface&) const = default;
    };
    struct Batch {
        std::string shape;
        Surface surface;
        std::size_t first = 0;  // in the static instance buffer
        std::size_t count = 0;
        Aabb bounds;
        bool big = false;    // outgrows a chunk
        bool glows = false;  // some of it has its own light: seen further through the fog
    };
    struct LightSlot {
        Vec4 position;   // xyz, range
        Vec4 color;      // rgb × intensity
        Vec4 direction;  // xyz, cos of half the spot angle; w = -2 for a point light
        float order = 0;  // nearer first
    };

    void rebuild_batches();
    const ShapeBuffers& shape(const std::string& key);
    GLuint texture(const std::string& name);
    Surface surface_of(const Mesh& mesh);
    // With the world's program for that surface, with or without the scene's lights; the
    // texture-only form with whatever program is in use.
    void draw_instances(const ShapeBuffers& s, GLuint instances, std::size_t first, std::size_t count,
                        const Surface& surface, bool lit);
    void draw_instances(const ShapeBuffers& s, GLuint instances, std::size_t first, std::size_t count, GLuint texture);
    void draw_scene();
    void draw_sky(const glm::mat4& projection, const Quat& rotation);
    void draw_after_opaque(const SceneLighting& lighting, const Quat& view_rotation);
    void warm_up(const glm::mat4& projection, const Quat& rotation);
    // The scene's lights that can reach what is drawn: in view, and within `reach` of the eye.
    std::vector<LightSlot> gather_lights(Vec3 eye, const Planes& frustum, float reach) const;
    // Whether one of this frame's lights reaches into the box.
    bool lit(const Aabb& box) const;
    // The world's and the sky's programs for a brightness of 1 or another.
    bool link_scene_programs(bool brightened, std::string& error);
    void draw_interface();
    void draw_part(Component& c, const ui::Box& box, bool pictures);
    void draw_open_list(const ui::Dropdown& dropdown, const ui::Box& box);
    void draw_focus(const ui::Box& box);
    void ui_quad(Vec2 min, Vec2 max, Vec2 uv_min, Vec2 uv_max, const Color& c, GLuint tex);
    void ui_solid(Vec2 min, Vec2 max, const Color& c);
    void ui_text(const std::string& text, const ui::Box& box, float size, const Color& c, bool centred);
    void ui_flush();

    Size size_{1280, 720};
    Size frame_size_;  // of the last drawn frame
    int frames_ = 0;   // drawn, up to kSpreadFrames
    Size viewport_;    // the scene's target being drawn
    Stats stats_;

    // The uniforms of kSceneGlsl, looked up in each program that includes it.
    struct SceneUniforms {
        GLint eye = -1, ambient = -1, fog_color = -1, fog = -1, lantern = -1, lantern_at = -1, light_count = -1,
              light_position = -1, light_color = -1, light_direction = -1, frame = -1;
        void find(GLuint program);
    };
    // This frame's values for them.
    struct SceneLight {
        Vec3 eye{0}, fog_color{0}, lantern_at{0};
        Vec3 fog{15, 25, 1e6f};
        Vec4 lantern{0};
        Vec3 frame{0};
        int light_count = 0;
        Vec4 positions[kMaxLights], colors[kMaxLights], directions[kMaxLights];
        void set(const SceneUniforms& u) const;
    };

    // The world's shader with the marks' fetch and without, with the scene's lights and without,
    // at a brightness of 1 and at another (world_shaders.h). A software rasteriser pays for what a
    // program holds on every pixel of a draw, taken or not, so marked walls are batches of their
    // own and a draw no light reaches leaves the lights out.
    struct WorldProgram {
        GLuint id = 0;
        SceneUniforms scene;
        GLint view_projection = -1, texture = -1, relief = -1, marks = -1;
        bool link(const std::string& fragment, std::string& error);
    };
    WorldProgram world_[2][2][2];  // [marks][lights][brightness not 1]
    const WorldProgram& world_program(bool marks, bool lights) const { return world_[marks][lights][brightened_]; }
    const WorldProgram* drawing_ = nullptr;  // in use
    struct SkyProgram {
        GLuint id = 0;
        SceneUniforms scene;
        GLint inverse = -1, glow_side = -1;
    };
    SkyProgram sky_[2];        // [brightness not 1]
    bool brightened_ = false;         // this frame's brightness is not 1
    bool brightness_failed_ = false;  // its programs would not link: drawn at 1
    GLuint ui_program_ = 0;
    bool abandoned_ = false;  // its context is gone: nothing of it to delete
    // The window's frames still being drawn, oldest first. With no vertical sync to hold the loop
    // back (an offscreen display), llvmpipe queues frame after frame and holds the memory of each:
    // 160 to 200 MB resident after 300 unthrottled frames instead of about 60.
    static constexpr std::size_t kFramesInFlight = 2;
    std::deque<GLsync> in_flight_;
    FigureProgram figure_;
    struct Translucent {
        const Mesh* mesh;
        const Model* model;
        glm::mat4 transform;
    };
    std::vector<Translucent> translucent_;  // this frame's, gathered with the opaque meshes
    SceneLight scene_light_;
    GLint u_ui_texture_ = -1;
    GLuint sky_vao_ = 0;
    Target frame_;  // a frame drawn again for screenshot() to read
    Target scene_;  // the scene at scene_scale_, when that is under 1
    float scene_scale_ = 1;

    std::map<std::string, ShapeBuffers> shapes_;
    std::unordered_map<std::string, GLuint> textures_;  // 0: missing, drawn as its colour
    GLuint white_ = 0;

    GLuint static_instances_ = 0;
    std::vector<Batch> batches_;
    std::vector<std::pair<float, const Batch*>> visible_;  // this frame's, by distance
    // The static instances' boxes, for the batches near enough to be drawn nearest first: their
    // instances copied in that order, buffer to buffer, into near_instances_.
    std::vector<Aabb> static_bounds_;
    GLuint near_instances_ = 0;
    std::vector<std::pair<float, std::size_t>> near_order_;
    struct Draw {
        const Batch* batch;
        GLuint buffer;
        std::size_t first;
    };
    std::vector<Draw> draws_;
    bool warm_up_ = false;  // the batches are new: draw each kind once before the frame
    std::uint64_t built_epoch_ = ~std::uint64_t(0);
    GLuint dynamic_instances_ = 0;
    std::vector<Instance> scratch_;

    std::optional<Font> font_;
    GLuint font_texture_ = 0;
    Vec2 solid_uv_{0.5f};
    GLuint solid_texture_ = 0;  // the font atlas when there is one: plain quads join the text
    GLuint ui_vao_ = 0, ui_buffer_ = 0;
    std::vector<UiVertex> ui_vertices_;
    GLuint ui_texture_ = 0;  // of the vertices waiting
    Letterbox ui_fit_;
};

void GlRenderer::SceneUniforms::find(GLuint program) {
    const auto at = [&](const char* name) { return glGetUniformLocation(program, name); };
    eye = at("u_eye");
    ambient = at("u_ambient");
    fog_color = at("u_fog_color");
    fog = at("u_fog");
    lantern = at("u_lantern");
    lantern_at = at("u_lantern_at");
    light_count = at("u_light_count");
    light_position = at("u_light_position");
    light_color = at("u_light_color");
    light_direction = at("u_light_direction");
    frame = at("u_frame");
}

void GlRenderer::SceneLight::set(const SceneUniforms& u) const {
    glUniform3fv(u.eye, 1, glm::value_ptr(eye));
    glUniform3fv(u.ambient, 1, glm::value_ptr(kSkyLight));
    glUniform3fv(u.fog_color, 1, glm::value_ptr(fog_color));
    glUniform3fv(u.fog, 1, glm::value_ptr(fog));
    glUniform4fv(u.lantern, 1, glm::value_ptr(lantern));
    glUniform3fv(u.lantern_at, 1, glm::value_ptr(lantern_at));
    glUniform3fv(u.frame, 1, glm::value_ptr(frame));
    glUniform1i(u.light_count, light_count);
    glUniform4fv(u.light_position, kMaxLights, glm::value_ptr(positions[0]));
    glUniform4fv(u.light_color, kMaxLights, glm::value_ptr(colors[0]));
    glUniform4fv(u.light_direction, kMaxLights, glm::value_ptr(directions[0]));
}

// A 1 × 1 texture of one colour, sampled nearest.
GLuint one_pixel(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
    const std::uint8_t rgba[4] = {r, g, b, a};
    GLuint t = 0;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_2D, t);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    return t;
}

bool GlRenderer::WorldProgram::link(const std::string& fragment, std::string& error) {
    id = link_program(kWorldVertex, fragment.c_str(), error);
    if (!id) return false;
    scene.find(id);
    view_projection = glGetUniformLocation(id, "u_view_projection");
    texture = glGetUniformLocation(id, "u_texture");
    relief = glGetUniformLocation(id, "u_relief");
    marks = glGetUniformLocation(id, "u_marks");
    return true;
}

bool GlRenderer::link_scene_programs(bool brightened, std::string& error) {
    const std::string version = std::string(kGlslVersion) + (brightened ? "#define BRIGHTNESS\n" : "");
    for (int marks = 0; marks < 2; ++marks) {
        for (int lights = 0; lights < 2; ++lights) {
            const std::string fragment = version + (marks ? "#define MARKS\n" : "") +
                                         (lights ? "#define LIGHTS\n" : "") + kSceneGlsl + kWorldFragment;
            if (!world_[marks][lights][brightened].link(fragment, error)) return false;
        }
    }
    SkyProgram& sky = sky_[brightened];
    sky.id = link_program(kSkyVertex, (version + kSceneGlsl + kSkyFragment).c_str(), error);
    if (!sky.id) return false;
    sky.scene.find(sky.id);
    sky.inverse = glGetUniformLocation(sky.id, "u_sky_inverse");
    sky.glow_side = glGetUniformLocation(sky.id, "u_glow_side");
    return true;
}

bool GlRenderer::init(std::string& error) {
    // Those for another brightness when one is first chosen: each program kept costs about 0.7 MB.
    if (!link_scene_programs(false, error)) return false;
    ui_program_ = link_program(kUiVertex, kUiFragment, error);
    if (!ui_program_) return false;
    if (!figure_.init(error)) return false;
    u_ui_texture_ = glGetUniformLocation(ui_program_, "u_texture");
    glGenVertexArrays(1, &sky_vao_);  // the sky's triangle comes from gl_VertexID alone

    white_ = one_pixel(255, 255, 255, 255);
    solid_texture_ = white_;

    std::string font_error;
    // The game's own copy (the build copies it from the system's DejaVu package).
    font_ = Font::bake(resources().path("fonts", "DejaVuSans", ".ttf"), font_error);
    if (!font_) {
        log("render: {}; the text is drawn in the built-in font", font_error);
        font_ = Font::builtin();
    }
    glGenTextures(1, &font_texture_);
    glBindTexture(GL_TEXTURE_2D, font_texture_);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    const std::vector<std::uint8_t> coverage = font_->take_atlas();  // the driver keeps its own copy
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, font_->atlas_size(), font_->atlas_size(), 0, GL_RED, GL_UNSIGNED_BYTE,
                 coverage.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // White, with the glyph's coverage as alpha, so the vertex colour tints it.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_R, GL_ONE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_G, GL_ONE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_B, GL_ONE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_A, GL_RED);
    solid_texture_ = font_texture_;
    solid_uv_ = font_->solid_uv();

    glGenBuffers(1, &static_instances_);
    glGenBuffers(1, &near_instances_);
    glGenBuffers(1, &dynamic_instances_);
    glGenVertexArrays(1, &ui_vao_);
    glGenBuffers(1, &ui_buffer_);
    glBindVertexArray(ui_vao_);
    glBindBuffer(GL_ARRAY_BUFFER, ui_buffer_);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(UiVertex), reinterpret_cast<void*>(0));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(UiVertex), reinterpret_cast<void*>(8));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(UiVertex), reinterpret_cast<void*>(16));
    glBindVertexArray(0);
    return true;
}

GlRenderer::~GlRenderer() {
    if (abandoned_) return;
    for (const GLsync fence : in_flight_) glDeleteSync(fence);
    for (auto& [key, s] : shapes_) {
        glDeleteVertexArrays(1, &s.vao);
        glDeleteBuffers(1, &s.vertices);
        glDeleteBuffers(1, &s.indices);
    }
    for (auto& [name, t] : textures_)
        if (t) glDeleteTextures(1, &t);
    const GLuint textures[] = {white_, font_texture_};
    glDeleteTextures(2, textures);
    const GLuint buffers[] = {static_instances_, near_instances_, dynamic_instances_, ui_buffer_};
    glDeleteBuffers(4, buffers);
    const GLuint arrays[] = {ui_vao_, sky_vao_};
    glDeleteVertexArrays(2, arrays);
    frame_.release();
    scene_.release();
    for (auto& by_marks : world_)
        for (auto& by_lights : by_marks)
            for (const WorldProgram& p : by_lights) glDeleteProgram(p.id);
    for (const SkyProgram& p : sky_) glDeleteProgram(p.id);
    figure_.release();
    glDeleteProgram(ui_program_);
}

const ShapeBuffers& GlRenderer::shape(const std::string& key) {
    auto it = shapes_.find(key);
    if (it != shapes_.end()) return it->second;
    Geometry g;
    if (const Model* m = model_named(key))
        g = m->geometry;
    else if (key == "sphere")
        g = make_sphere();
    else if (key == "quad")
        g = make_quad();
    else if (key.starts_with("capsule"))
        g = make_capsule(float(std::stoi(key.substr(7))) / 10.0f);
    else
        g = make_box();
    ShapeBuffers s;
    glGenVertexArrays(1, &s.vao);
    glGenBuffers(1, &s.vertices);
    glGenBuffers(1, &s.indices);
    glBindVertexArray(s.vao);
    glBindBuffer(GL_ARRAY_BUFFER, s.vertices);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(g.vertices.size() * sizeof(Vertex)), g.vertices.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, s.indices);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(g.indices.size() * 2), g.indices.data(), GL_STATIC_DRAW);
    const auto attribute = [](GLuint index, int n, std::size_t offset) {
        glEnableVertexAttribArray(index);
        glVertexAttribPointer(index, n, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offset));
    };
    attribute(0, 3, offsetof(Vertex, position));
    attribute(1, 3, offsetof(Vertex, normal));
    attribute(2, 2, offsetof(Vertex, uv));
    attribute(3, 3, offsetof(Vertex, u_axis));
    attribute(4, 3, offsetof(Vertex, v_axis));
    for (GLuint i = 5; i <= 10; ++i) {
        glEnableVertexAttribArray(i);
        glVertexAttribDivisor(i, 1);
    }
    glBindVertexArray(0);
    s.index_count = GLsizei(g.indices.size());
    s.triangles = int(g.triangles());
    return shapes_.emplace(key, s).first->second;
}

GlRenderer::Surface GlRenderer::surface_of(const Mesh& mesh) {
    const auto or_else = [&](const std::string& name, GLuint fallback) {
        const GLuint t = name.empty() ? white_ : texture(name);
        return t == white_ ? fallback : t;
    };
    const GLuint t = texture(mesh.texture);
    // Unmarked, it binds no marks: it goes with the draws that fetch none.
    return {t, mesh.mark > 0 ? or_else(mesh.marks, 0) : 0, mesh.relief && t != white_};
}

GLuint GlRenderer::texture(const std::string& name) {
    if (name.empty()) return white_;
    auto it = textures_.find(name);
    if (it != textures_.end()) return it->second ? it->second : white_;
    std::string error;
    auto picture = read_picture(resources().path("textures", name, ".png"), error);
    GLuint t = 0;
    if (picture) {
        // GL's first row is v = 0, the bottom of a face.
        flip_rows(*picture);
        // On llvmpipe, a texture whose mipmaps are made while a frame is half drawn makes every
        // later draw that samples it wait for the frame drawn until then (a glint's: the scene's
        // rasterising done before the interface is laid out, in every frame it shows). Made
        // after the frame so far is done, it does not; the scene's own are made before its
        // frames (rebuild_batches), so only a picture first shown in play waits, once.
        glFinish();
        glGenTextures(1, &t);
        glBindTexture(GL_TEXTURE_2D, t);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, picture->width, picture->height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     picture->rgba.data());
        glGenerateMipmap(GL_TEXTURE_2D);
        // Bilinear in the nearest level: half the fetches of trilinear, which software
        // rasterisers feel.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    } else {
        log("render: texture \"{}\": {}; drawn as its plain colour", name, error);
    }
    textures_[name] = t;
    return t ? t : white_;
}

void GlRenderer::rebuild_batches() {
    struct Entry {
        std::tuple<int, int, std::string, Surface> key;  // chunk x, chunk z, shape, surface
        Instance instance;
        Aabb bounds;
    };
    std::vector<Entry> entries;
    for (Mesh* mesh : live_meshes()) {
        mesh->batching.batched = false;
        // Every texture the scene's meshes name is made now, before its frames (see texture()).
        const Surface surface = surface_of(*mesh);
        if (mesh->batching.moves || !fixed_in_place(mesh->object())) continue;
        if (const Model* m = model_named(mesh->shape); m && m->look != Look::solid) continue;
        const glm::mat4 model = model_of(*mesh);
        const Aabb box = bounds_of(model);
        const Vec3 size = box.max - box.min;
        // Whatever outgrows a chunk (the floor) is a batch of its own kind.
        const bool big = size.x > kChunk || size.z > kChunk;
        const int cx = big ? INT32_MIN : int(std::floor(box.center().x / kChunk));
        const int cz = big ? INT32_MIN : int(std::floor(box.center().z / kChunk));
        entries.push_back({{cx, cz, shape_key(*mesh, model), surface}, instance_of(model, *mesh), box});
        mesh->batching.batched = true;
    }
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.key < b.key; });
    batches_.clear();
    std::vector<Instance> instances;
    instances.reserve(entries.size());
    static_bounds_.clear();
    static_bounds_.reserve(entries.size());
    const Entry* previous = nullptr;
    for (const Entry& e : entries) {
        if (!previous || previous->key != e.key)
            batches_.push_back({std::get<2>(e.key), std::get<3>(e.key), instances.size(), 0, {},
                                std::get<0>(e.key) == INT32_MIN});
        previous = &e;
        instances.push_back(e.instance);
        static_bounds_.push_back(e.bounds);
        batches_.back().count++;
        batches_.back().bounds.add(e.bounds);
        batches_.back().glows |= e.instance.detail[3] > 0;
    }
    texture(kGlintTexture);
    glBindBuffer(GL_ARRAY_BUFFER, static_instances_);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(instances.size() * sizeof(Instance)), instances.data(), GL_STATIC_DRAW);
    built_epoch_ = static_epoch();
    warm_up_ = true;
#ifdef __GLIBC__
    // The sort's few megabytes (and the pictures' decoded pixels) go back to the system rather
    // than stay in the heap for the rest of the scene.
    malloc_trim(0);
#endif
}

void GlRenderer::draw_instances(const ShapeBuffers& s, GLuint instances, std::size_t first, std::size_t count,
                                const Surface& surface, bool lit) {
    const WorldProgram& program = world_program(surface.marks != 0, lit);
    if (drawing_ != &program) {
        glUseProgram(program.id);
        drawing_ = &program;
    }
    glUniform1f(program.relief, surface.relief ? 1.0f : 0.0f);
    if (surface.marks) {
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, surface.marks);
        glActiveTexture(GL_TEXTURE0);
    }
    draw_instances(s, instances, first, count, surface.texture);
}

void GlRenderer::draw_instances(const ShapeBuffers& s, GLuint instances, std::size_t first, std::size_t count,
                                GLuint texture) {
    glBindVertexArray(s.vao);
    glBindBuffer(GL_ARRAY_BUFFER, instances);
    // ES 3.0 has no base instance: the instance attributes point at the batch's first one.
    const std::size_t base = first * sizeof(Instance);
    for (GLuint i = 0; i < 4; ++i)
        glVertexAttribPointer(5 + i, 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
                              reinterpret_cast<void*>(base + i * 4 * sizeof(float)));
    glVertexAttribPointer(9, 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
                          reinterpret_cast<void*>(base + offsetof(Instance, color)));
    glVertexAttribPointer(10, 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
                          reinterpret_cast<void*>(base + offsetof(Instance, detail)));
    glBindTexture(GL_TEXTURE_2D, texture);
    glDrawElementsInstanced(GL_TRIANGLES, s.index_count, GL_UNSIGNED_SHORT, nullptr, GLsizei(count));
    stats_.draw_calls++;
    stats_.triangles += std::int64_t(s.triangles) * std::int64_t(count);
}

std::vector<GlRenderer::LightSlot> GlRenderer::gather_lights(Vec3 eye, const Planes& frustum, float reach) const {
    std::vector<LightSlot> lights;
    for (const render::Light* l : live_lights()) {
        const Object o = l->object();
        const Vec3 p = o.position();
        const float order = distance(p, eye) - l->range;
        if (order > reach || !lights_view(p, l->range, frustum)) continue;
        const Vec3 c = Vec3(l->color.r, l->color.g, l->color.b) * l->intensity;
        const float cosine = l->spot_angle > 0 ? std::cos(glm::radians(std::min(l->spot_angle, 179.0f) * 0.5f)) : -2.0f;
        lights.push_back({Vec4(p, l->range), Vec4(c, 0), Vec4(o.forward(), cosine), order});
    }
    const float t = float(world().frame()) * (1.0f / 60.0f);
    for (const TorchLight* l : live_torches()) {
        const Object o = l->object();
        const Vec3 p = o.position() + o.rotation() * l->center;
        const float order = distance(p, eye) - l->range;
        if (order > reach || !lights_view(p, l->range, frustum)) continue;
        // Each torch flutters on its own.
        const float phase = float(o.id().index % 97) * 0.37f;
        const float strength = l->intensity * kTorchGain * (1 - std::clamp(l->flicker, 0.0f, 1.0f) * flicker_noise(t + phase));
        lights.push_back({Vec4(p, l->range), Vec4(Vec3(l->color.r, l->color.g, l->color.b) * strength, 0),
                          Vec4(0, 0, 0, -2), order});
    }
    std::sort(lights.begin(), lights.end(), [](const LightSlot& a, const LightSlot& b) { return a.order < b.order; });
    // Every pixel pays for every light sent; beyond the nearest few, one more is seldom seen.
    if (lights.size() > kLightsSent) lights.resize(kLightsSent);
    return lights;
}

bool GlRenderer::lit(const Aabb& box) const {
    // The shader's test: a light adds nothing from its range on.
    for (int i = 0; i < scene_light_.light_count; ++i) {
        const Vec3 at(scene_light_.positions[i]);
        const float range = scene_light_.positions[i].w;
        const Vec3 off = glm::clamp(at, box.min, box.max) - at;
        if (glm::dot(off, off) < range * range) return true;
    }
    return false;
}

void GlRenderer::draw_scene() {
    Camera fallback;
    const Camera* camera = live_cameras().empty() ? &fallback : live_cameras().front();
    const Object eye_object = live_cameras().empty() ? Object() : camera->object();
    const Vec3 eye = eye_object ? eye_object.position() : Vec3(0);
    const Quat rotation = eye_object ? eye_object.rotation() : Quat(1, 0, 0, 0);
    const float near = std::max(camera->near_clip, 0.001f);
    const float far = std::max(camera->far_clip, near * 2);
    const float aspect = float(size_.width) / float(std::max(size_.height, 1));
    const float fov = glm::radians(std::clamp(camera->fov, 1.0f, 179.0f));
    const glm::mat4 view = glm::lookAtLH(eye, eye + rotation * kForward, rotation * kUp);
    const glm::mat4 projection = glm::perspectiveLH_NO(fov, aspect, near, far);
    const glm::mat4 view_projection = projection * view;
    // Culled where the fog has closed: what is only lit is black there, the sky behind it black
    // too. What glows is culled further out; what rises above the mist (or all, from above it)
    // only at the far clip.
    const float fog_end = std::max(camera->fog.y, near * 2);
    const auto culling = [&](float reach) {
        return Planes(glm::perspectiveLH_NO(fov, aspect, near, std::clamp(reach, near * 2, far)) * view);
    };
    const Planes lit_frustum = culling(fog_end), glow_frustum = culling(fog_end * kGlowReach), frustum(view_projection);
    const bool above_mist = eye.y > camera->fog_top;
    const auto sees = [&](const Aabb& box, bool glows) {
        if (above_mist || box.max.y > camera->fog_top) return frustum.sees(box);
        return (glows ? glow_frustum : lit_frustum).sees(box);
    };

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDepthMask(GL_TRUE);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CCW);
    glDisable(GL_BLEND);

    if (built_epoch_ != static_epoch()) rebuild_batches();

    // The light every scene pass shares (kSceneGlsl).
    SceneLight& l = scene_light_;
    l.eye = eye;
    const Vec3 background(camera->background.r, camera->background.g, camera->background.b);
    l.fog_color = background * background;  // linear, as the shader's colours
    l.fog = Vec3(std::clamp(camera->fog.x, 0.0f, fog_end - near), fog_end, camera->fog_top);
    const float t = float(world().frame()) * (1.0f / 60.0f);
    const float lantern = std::max(camera->lantern_intensity, 0.0f) * (1 - kLanternFlutter * slow_noise(t));
    l.lantern = Vec4(Vec3(camera->lantern.r, camera->lantern.g, camera->lantern.b) * lantern, std::max(camera->lantern_range, 0.01f));
    l.lantern_at = eye + rotation * kLanternOffset;
    l.frame = Vec3(1.0f / float(std::max(viewport_.width, 1)), 1.0f / float(std::max(viewport_.height, 1)),
                   1.0f / brightness());
    // A light further than where the fog starts only lights what the fog mostly hides.
    const auto lights = gather_lights(eye, lit_frustum, l.fog.x);
    l.light_count = GLint(lights.size());
    for (std::size_t i = 0; i < lights.size(); ++i) {
        l.positions[i] = lights[i].position;
        l.colors[i] = lights[i].color;
        l.directions[i] = lights[i].direction;
    }

    // A new brightness, 1 or not, brings programs not drawn with yet: the warm-up compiles them.
    if (const bool brightened = brightness() != 1.0f && !brightness_failed_; brightened != brightened_) {
        std::string error;
        if (!sky_[brightened].id && !link_scene_programs(brightened, error)) {
            log("render: {}; the scene is drawn at a brightness of 1", error);
            brightness_failed_ = true;
        } else {
            brightened_ = brightened;
            warm_up_ = true;
        }
    }
    for (const bool marks : {false, true}) {
        for (const bool lights : {false, true}) {
            const WorldProgram& p = world_program(marks, lights);
            glUseProgram(p.id);
            glUniformMatrix4fv(p.view_projection, 1, GL_FALSE, glm::value_ptr(view_projection));
            l.set(p.scene);
            glUniform1i(p.texture, 0);
            glUniform1i(p.marks, 1);
            drawing_ = &p;
        }
    }

    if (warm_up_) warm_up(projection, rotation);
    glClearColor(camera->background.r, camera->background.g, camera->background.b, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    stats_.batches = int(batches_.size());
    // Nearest first: the depth test then spares the shading of what lies behind.
    visible_.clear();
    for (const Batch& b : batches_) {
        if (!sees(b.bounds, b.glows)) continue;
        // The ground, a batch bigger than any chunk, goes last: walls hide much of it.
        const Vec3 nearest = glm::clamp(eye, b.bounds.min, b.bounds.max);
        visible_.emplace_back(b.big ? 1e30f : glm::distance(nearest, eye), &b);
    }
    std::sort(visible_.begin(), visible_.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    // Within a near batch too: its walls nearest first, so that the one beside the viewer, which
    // can fill half the view, hides the rest of its batch from the shading.
    draws_.clear();
    near_order_.clear();
    for (const auto& [d, b] : visible_) {
        if (b->big || d > kSortWithin || b->count < 2) {
            draws_.push_back({b, static_instances_, b->first});
            continue;
        }
        const std::size_t from = near_order_.size();
        for (std::size_t i = b->first; i < b->first + b->count; ++i)
            near_order_.emplace_back(glm::distance(glm::clamp(eye, static_bounds_[i].min, static_bounds_[i].max), eye), i);
        std::sort(near_order_.begin() + std::ptrdiff_t(from), near_order_.end());
        draws_.push_back({b, near_instances_, from});
    }
    if (!near_order_.empty()) {
        glBindBuffer(GL_COPY_READ_BUFFER, static_instances_);
        glBindBuffer(GL_COPY_WRITE_BUFFER, near_instances_);
        // Orphaned each frame, so the copies need not wait for last frame's draws.
        glBufferData(GL_COPY_WRITE_BUFFER, GLsizeiptr(near_order_.size() * sizeof(Instance)), nullptr, GL_STREAM_DRAW);
        for (std::size_t k = 0; k < near_order_.size(); ++k)
            glCopyBufferSubData(GL_COPY_READ_BUFFER, GL_COPY_WRITE_BUFFER, GLintptr(near_order_[k].second * sizeof(Instance)),
                                GLintptr(k * sizeof(Instance)), sizeof(Instance));
    }
    for (const Draw& draw : draws_) {
        draw_instances(shape(draw.batch->shape), draw.buffer, draw.first, draw.batch->count, draw.batch->surface,
                       lit(draw.batch->bounds));
        stats_.batches_drawn++;
    }

    // The rest, culled one by one and grouped by shape and surface.
    struct Group {
        std::vector<Instance> instances;
        Aabb bounds;
    };
    std::map<std::pair<std::string, Surface>, Group> groups;
    translucent_.clear();
    for (Mesh* mesh : live_meshes()) {
        if (mesh->batching.batched) continue;
        const glm::mat4 model = model_of(*mesh);
        const Model* made = model_named(mesh->shape);
        if (made && made->glints) translucent_.push_back({mesh, made, model});  // its glint, if near
        const Aabb box = bounds_of(model);
        if (!sees(box, mesh->emission > 0)) continue;
        stats_.dynamic_meshes++;
        if (made && made->look != Look::solid) {
            translucent_.push_back({mesh, made, model});
            continue;
        }
        Group& group = groups[{shape_key(*mesh, model), surface_of(*mesh)}];
        group.instances.push_back(instance_of(model, *mesh));
        group.bounds.add(box);
    }
    if (!groups.empty()) {
        scratch_.clear();
        std::vector<std::tuple<const std::pair<std::string, Surface>*, std::size_t, const Group*>> spans;
        for (const auto& [key, group] : groups) {
            spans.emplace_back(&key, scratch_.size(), &group);
            scratch_.insert(scratch_.end(), group.instances.begin(), group.instances.end());
        }
        glBindBuffer(GL_ARRAY_BUFFER, dynamic_instances_);
        // Orphaned each frame, so the driver need not wait for last frame's draws.
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(scratch_.size() * sizeof(Instance)), scratch_.data(), GL_STREAM_DRAW);
        for (const auto& [key, first, group] : spans)
            draw_instances(shape(key->first), dynamic_instances_, first, group->instances.size(), key->second,
                           lit(group->bounds));
    }

    if (camera->sky) draw_sky(projection, rotation);
    // The figure's program has the exp(-(d k)^2) fog of old: k makes it half clear where this
    // fog is, halfway through; the lantern stands for its viewer's glow.
    const float fog_half = 0.5f * (l.fog.x + l.fog.y);
    const SceneLighting lighting{glm::value_ptr(view_projection), eye, kSkyLight, l.fog_color,
                                 std::sqrt(std::log(2.0f)) / std::max(fog_half, 1.0f), l.lantern, l.light_count,
                                 l.positions, l.colors, l.directions, t};
    draw_after_opaque(lighting, rotation);
}

void GlRenderer::warm_up(const glm::mat4& projection, const Quat& rotation) {
    // A software rasteriser compiles a shader for each new mix of program, texture and state the
    // first time it is drawn: 5 to 10 ms each, in the frames where a mark, a candle or a light
    // first comes into view. Each kind of batch drawn once into one pixel, with the lights and
    // without, which the frame's clear then covers, pays them all now.
    glViewport(0, 0, 1, 1);
    std::set<std::tuple<std::string, Surface>> seen;
    for (const Batch& b : batches_) {
        if (!seen.emplace(b.shape, b.surface).second) continue;
        for (const bool lit : {false, true})
            draw_instances(shape(b.shape), static_instances_, b.first, 1, b.surface, lit);
    }
    draw_sky(projection, rotation);
    glViewport(0, 0, viewport_.width, viewport_.height);
    stats_ = {};
    warm_up_ = false;
}

// The ghost's cloth, then light in the air (beams, the glints of loose items near the eye),
// after the opaque world: they blend over it. Each kind is one instanced draw, the cloth two
// (its depth, then its colour).
void GlRenderer::draw_after_opaque(const SceneLighting& lighting, const Quat& view_rotation) {
    if (translucent_.empty()) return;
    // World units: a glint shows from this far in, brightest near, none once the item is in hand.
    constexpr float kGlintReach = 4.5f, kGlintSize = 0.09f;
    std::map<std::tuple<int, std::string, GLuint>, std::vector<Instance>> groups;  // cloth first, then glow
    for (const Translucent& t : translucent_) {
        const Object o = t.mesh->object();
        if (t.model->look != Look::solid) {
            Color c = t.mesh->color;
            if (t.model->look == Look::cloth) {
                // The fade that sends it elsewhere dims its cloth with its torch.
                const TorchLight* torch = o.get_in_parents<TorchLight>();
                const float share = torch && torch->enabled() ? torch->intensity / 0.3f : 1.0f;
                c.a *= figure_opacity(lighting.seconds, float(o.id().index % 13), share);
            }
            groups[{int(t.model->look), t.mesh->shape, texture(t.mesh->texture)}].push_back(instance_of(t.transform, c));
            continue;
        }
        // Loose: not held (a held item hangs under the player).
        if (o.parent()) continue;
        const Vec3 at(t.transform[3]);
        const float d = glm::distance(at, lighting.eye);
        if (d > kGlintReach) continue;
        // A slow twinkle, each item on its own beat; brighter the nearer.
        const float beat = lighting.seconds * 2.1f + float(o.id().index % 29) * 0.9f;
        const float twinkle = std::pow(0.5f + 0.5f * std::sin(beat), 6.0f);
        const float strength = twinkle * (1 - d / kGlintReach) * 0.9f;
        if (strength < 0.02f) continue;
        const Vec3 lift(0, glm::length(Vec3(t.transform[1])) * 0.5f, 0);
        const glm::mat4 m = glm::scale(glm::translate(glm::mat4(1), at + lift) * glm::mat4_cast(view_rotation),
                                       Vec3(kGlintSize * (0.7f + 0.6f * twinkle)));
        groups[{int(Look::glow), std::string(kGlintModel), texture(kGlintTexture)}].push_back(
            instance_of(m, {1, 0.93f, 0.8f, strength}));
    }
    if (groups.empty()) return;
    scratch_.clear();
    std::vector<std::tuple<Look, const std::string*, GLuint, std::size_t, std::size_t>> spans;
    for (const auto& [key, list] : groups) {
        spans.emplace_back(Look(std::get<0>(key)), &std::get<1>(key), std::get<2>(key), scratch_.size(), list.size());
        scratch_.insert(scratch_.end(), list.begin(), list.end());
    }
    glBindBuffer(GL_ARRAY_BUFFER, dynamic_instances_);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(scratch_.size() * sizeof(Instance)), scratch_.data(), GL_STREAM_DRAW);
    figure_.begin(lighting);
    for (const auto& [look, name, tex, first, count] : spans) {
        if (look == Look::cloth) {
            figure_.look(look, true);
            draw_instances(shape(*name), dynamic_instances_, first, count, tex);
        }
        figure_.look(look);
        draw_instances(shape(*name), dynamic_instances_, first, count, tex);
    }
    FigureProgram::end();
}

void GlRenderer::draw_sky(const glm::mat4& projection, const Quat& rotation) {
    // Only where nothing was drawn: the depth buffer still holds the far plane there.
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_FALSE);
    const SkyProgram& sky = sky_[brightened_];
    glUseProgram(sky.id);
    drawing_ = nullptr;
    const glm::mat4 turn = glm::lookAtLH(Vec3(0), rotation * kForward, rotation * kUp);
    const glm::mat4 inverse = glm::inverse(projection * turn);
    glUniformMatrix4fv(sky.inverse, 1, GL_FALSE, glm::value_ptr(inverse));
    glUniform3fv(sky.glow_side, 1, glm::value_ptr(glm::normalize(kSkyGlowSide)));
    scene_light_.set(sky.scene);
    glBindVertexArray(sky_vao_);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    stats_.draw_calls++;
    stats_.triangles++;
    glDepthMask(GL_TRUE);
    glDepthFunc(GL_LESS);
}

void GlRenderer::ui_flush() {
    if (ui_vertices_.empty()) return;
    glBindBuffer(GL_ARRAY_BUFFER, ui_buffer_);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(ui_vertices_.size() * sizeof(UiVertex)), ui_vertices_.data(), GL_STREAM_DRAW);
    glBindTexture(GL_TEXTURE_2D, ui_texture_);
    glDrawArrays(GL_TRIANGLES, 0, GLsizei(ui_vertices_.size()));
    stats_.draw_calls++;
    stats_.triangles += std::int64_t(ui_vertices_.size() / 3);
    ui_vertices_.clear();
}

void GlRenderer::ui_quad(Vec2 min, Vec2 max, Vec2 uv_min, Vec2 uv_max, const Color& c, GLuint tex) {
    if (tex != ui_texture_) {
        ui_flush();
        ui_texture_ = tex;
    }
    // Canvas units to normalised device coordinates, through the letterbox.
    const auto ndc = [&](Vec2 p) {
        const Vec2 w = ui_fit_.to_window(p);
        return Vec2(w.x / ui_fit_.window.x * 2 - 1, 1 - w.y / ui_fit_.window.y * 2);
    };
    const Vec2 a = ndc(min), b = ndc(max);
    const UiVertex v[4] = {{a.x, a.y, uv_min.x, uv_min.y, c.r, c.g, c.b, c.a},
                           {b.x, a.y, uv_max.x, uv_min.y, c.r, c.g, c.b, c.a},
                           {b.x, b.y, uv_max.x, uv_max.y, c.r, c.g, c.b, c.a},
                           {a.x, b.y, uv_min.x, uv_max.y, c.r, c.g, c.b, c.a}};
    ui_vertices_.insert(ui_vertices_.end(), {v[0], v[1], v[2], v[0], v[2], v[3]});
}

void GlRenderer::ui_solid(Vec2 min, Vec2 max, const Color& c) { ui_quad(min, max, solid_uv_, solid_uv_, c, solid_texture_); }

void GlRenderer::ui_text(const std::string& text, const ui::Box& box, float size, const Color& c, bool centred) {
    if (!font_ || text.empty() || size <= 0) return;
    const auto lines = font_->wrap(text, size, box.size().x);
    const float line_height = font_->line_height(size);
    const float block = line_height * float(lines.size());
    // The block centred in the box; the first baseline one ascent below its top.
    float baseline = box.center().y + block * 0.5f - font_->ascent(size) - (line_height - size) * 0.5f;
    for (const std::string& line : lines) {
        const float width = font_->width(line, size);
        const float x = centred ? box.center().x - width * 0.5f : box.min.x + size * 0.4f;
        for (const GlyphQuad& q : font_->quads(line, size))
            ui_quad(Vec2(x, baseline) + q.min, Vec2(x, baseline) + q.max, q.uv_min, q.uv_max, c, font_texture_);
        baseline -= line_height;
    }
}

void GlRenderer::draw_part(Component& c, const ui::Box& box, bool pictures) {
    if (pictures) {
        if (auto* image = dynamic_cast<ui::Image*>(&c)) {
            if (image->color.a <= 0) return;
            if (image->texture.empty())
                ui_solid(box.min, box.max, image->color);
            else
                ui_quad(box.min, box.max, Vec2(0), Vec2(1), image->color, texture(image->texture));
        } else if (auto* raw = dynamic_cast<ui::RawImage*>(&c)) {
            if (raw->color.a > 0) ui_quad(box.min, box.max, Vec2(0), Vec2(1), raw->color, texture(raw->texture));
        }
        return;
    }
    if (auto* text = dynamic_cast<ui::Text*>(&c)) {
        ui_text(text->text, box, text->size, text->color, true);
    } else if (auto* slider = dynamic_cast<ui::Slider*>(&c)) {
        // A filled bar up to the value, and a knob on it.
        const float h = box.size().y;
        const float x = box.min.x + box.size().x * slider->fraction();
        ui_solid({box.min.x, box.min.y + h * 0.3f}, {x, box.max.y - h * 0.3f}, {0.75f, 0.72f, 0.68f, 0.95f});
        ui_solid({x - h * 0.35f, box.min.y}, {x + h * 0.35f, box.max.y}, {0.92f, 0.9f, 0.86f, 1});
    } else if (auto* dropdown = dynamic_cast<ui::Dropdown*>(&c)) {
        const float size = box.size().y * 0.42f;
        ui_text(dropdown->selected(), box, size, {1, 1, 1, 1}, false);
        const ui::Box arrow{{box.max.x - size * 1.6f, box.min.y}, box.max};
        ui_text(dropdown->expanded() ? "^" : "v", arrow, size, {1, 1, 1, 1}, true);
    }
}

void GlRenderer::draw_open_list(const ui::Dropdown& dropdown, const ui::Box& box) {
    // Over everything: an opaque column of rows (ui::option_row), the chosen one lit, a thin
    // light frame around them and a line between rows.
    const int rows = int(dropdown.options.size());
    if (rows == 0) return;
    const float size = box.size().y * 0.42f;
    const float line = std::max(2.0f, box.size().y * 0.03f);
    const ui::Box last = ui::option_row(box, rows - 1);
    ui_solid({box.min.x - line, last.min.y - line}, {box.max.x + line, box.min.y + line}, {0.62f, 0.58f, 0.5f, 1});
    for (int i = 0; i < rows; ++i) {
        const ui::Box row = ui::option_row(box, i);
        const bool chosen = i == dropdown.value();
        ui_solid(row.min, {row.max.x, row.max.y - (i > 0 ? line * 0.5f : 0)},
                 chosen ? Color{0.42f, 0.33f, 0.18f, 1} : Color{0.13f, 0.12f, 0.12f, 1});
        ui_text(dropdown.options[std::size_t(i)], row, size, {1, 1, 1, 1}, false);
    }
}

void GlRenderer::draw_focus(const ui::Box& box) {
    // A bright frame just outside the element: the keys' and the pad's pointer.
    const float t = std::max(4.0f, std::min(box.size().x, box.size().y) * 0.08f);
    const Color c{1, 0.78f, 0.3f, 1};
    ui_solid({box.min.x - t, box.max.y}, {box.max.x + t, box.max.y + t}, c);
    ui_solid({box.min.x - t, box.min.y - t}, {box.max.x + t, box.min.y}, c);
    ui_solid({box.min.x - t, box.min.y}, {box.min.x, box.max.y}, c);
    ui_solid({box.max.x, box.min.y}, {box.max.x + t, box.max.y}, c);
}

void GlRenderer::draw_interface() {
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(ui_program_);
    glUniform1i(u_ui_texture_, 0);
    glBindVertexArray(ui_vao_);
    ui_texture_ = solid_texture_;
    const Vec2 window(float(size_.width), float(size_.height));
    // The open list, as touch routing finds it: the last open dropdown drawn.
    const ui::Dropdown* open_list = nullptr;
    ui::Box open_box;
    Letterbox open_fit;
    // Asked only away from play: finding the targets walks the interface once per element.
    const auto focus = ui::focus::shown() ? ui::focus::focused() : std::nullopt;
    Letterbox focus_fit;
    ui::for_each_shown([&](Object element, const ui::Box& box) {
        const ui::Canvas* canvas = element.get_in_parents<ui::Canvas>();
        const Vec2 reference = canvas ? Vec2(canvas->width, canvas->height) : Vec2(1920, 1080);
        if (reference != ui_fit_.canvas || window != ui_fit_.window) ui_fit_ = Letterbox(reference, window);
        // Its pictures first, then what goes on them (a slider's knob on its bar's image).
        for (int pass = 0; pass < 2; ++pass) {
            for (std::size_t i = 0; i < element.component_count(); ++i) {
                Component* c = element.component(i);
                if (c->live()) draw_part(*c, box, pass == 0);
            }
        }
        if (focus && focus->element == element) focus_fit = ui_fit_;
        if (const auto* d = element.get<ui::Dropdown>(); d && d->live() && d->expanded()) {
            open_list = d;
            open_box = box;
            open_fit = ui_fit_;
        }
    });
    if (open_list) {
        ui_fit_ = open_fit;
        draw_open_list(*open_list, open_box);
    }
    if (focus) {
        ui_fit_ = focus_fit;
        draw_focus(focus->box);
    }
    ui_flush();
    glBindVertexArray(0);
    glDisable(GL_BLEND);
}

void GlRenderer::draw() {
    if (frames_ < kSpreadFrames) {
        spread_rasteriser_threads();
        ++frames_;
    }
    render(0);
}

void GlRenderer::render(GLuint target) {
    if (size_.width <= 0 || size_.height <= 0) return;
    stats_ = {};
    const Size scene{std::max(1, int(std::lround(float(size_.width) * scene_scale_))),
                     std::max(1, int(std::lround(float(size_.height) * scene_scale_)))};
    const bool scaled = scene != size_;
    if (scaled)
        scene_.ensure(scene);
    else if (scene_.framebuffer)
        scene_.release();
    glBindFramebuffer(GL_FRAMEBUFFER, scaled ? scene_.framebuffer : target);
    glViewport(0, 0, scene.width, scene.height);
    viewport_ = scene;
    draw_scene();
    if (scaled) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, scene_.framebuffer);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, target);
        glBlitFramebuffer(0, 0, scene.width, scene.height, 0, 0, size_.width, size_.height, GL_COLOR_BUFFER_BIT,
                          GL_LINEAR);
        glBindFramebuffer(GL_FRAMEBUFFER, target);
        glViewport(0, 0, size_.width, size_.height);
    }
    // The rasteriser's threads start on the scene while this one lays out the interface.
    glFlush();
    draw_interface();
    glBindVertexArray(0);
    frame_size_ = size_;
    if (target == 0) hold_back();
}

// Waits for the oldest frame still drawing once kFramesInFlight are: a display that never makes
// the loop wait lets the driver queue without bound. A second at most: a frame that takes longer
// is not worth stalling the game for.
void GlRenderer::hold_back() {
    if (const GLsync fence = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0)) in_flight_.push_back(fence);
    while (in_flight_.size() > kFramesInFlight) {
        glClientWaitSync(in_flight_.front(), GL_SYNC_FLUSH_COMMANDS_BIT, 1'000'000'000);
        glDeleteSync(in_flight_.front());
        in_flight_.pop_front();
    }
}

bool GlRenderer::capture(Picture& p, std::string& error) {
    if (!drawn()) {
        error = "no frame has been drawn yet";
        return false;
    }
    // The same frame again, into a buffer of our own: the window's may be gone after its swap.
    // The world has not moved since, so it is the picture the window showed.
    frame_.ensure(size_);
    render(frame_.framebuffer);
    p = {frame_size_.width, frame_size_.height,
         std::vector<std::uint8_t>(std::size_t(frame_size_.width) * frame_size_.height * 4)};
    glBindFramebuffer(GL_READ_FRAMEBUFFER, frame_.framebuffer);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, p.width, p.height, GL_RGBA, GL_UNSIGNED_BYTE, p.rgba.data());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    frame_.release();  // 7 MB at 1280 × 720, for a rare picture
    flip_rows(p);  // GL reads bottom-up
    for (std::size_t i = 3; i < p.rgba.size(); i += 4) p.rgba[i] = 255;
    return true;
}

}  // namespace

std::unique_ptr<Renderer> make_gl_renderer(std::string& error) {
    auto r = std::make_unique<GlRenderer>();
    if (!r->init(error)) return nullptr;
    return r;
}

}  // namespace vd::render
