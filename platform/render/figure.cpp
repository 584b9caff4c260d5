/*
 * Draws figures in two looks with one shader program: swaying cloth, and light added to the air.
 * After init(), a frame calls begin() for the shared lighting, look() before each kind of drawing,
 * and end() to put the GL state back. The figure's opacity is computed separately, on the CPU.
 */
#include "platform/render/figure.h"

#include <algorithm>
#include <cmath>

#include "platform/render/gl_program.h"

namespace vd::render {
namespace {

// Each instance brings its model matrix and colour as attributes. Dividing the normal by the
// squared scale before applying the matrix does the work of an inverse transpose: a scale of 2
// along x multiplies that part by 2/4, or one half. No scale may therefore be zero. The sway
// reaches 0.16 units sideways at full weight, while the bob moves every vertex alike.
const char* const kFigureVertex = R"(#version 300 es
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec2 a_uv;
layout(location = 3) in vec3 a_u_axis;  // cloth: x the sway's weight (0 where it hangs from), y its phase
layout(location = 5) in vec4 a_model0;
layout(location = 6) in vec4 a_model1;
layout(location = 7) in vec4 a_model2;
layout(location = 8) in vec4 a_model3;
layout(location = 9) in vec4 a_color;
uniform mat4 u_view_projection;
uniform float u_time;   // seconds
uniform float u_cloth;  // 1: it sways and bobs; 0: it holds still
out vec3 v_world;
out vec3 v_normal;
out vec2 v_uv;
flat out vec4 v_color;
void main() {
    mat4 model = mat4(a_model0, a_model1, a_model2, a_model3);
    mat3 m = mat3(model);
    vec3 s2 = vec3(dot(m[0], m[0]), dot(m[1], m[1]), dot(m[2], m[2]));
    v_normal = m * (a_normal / s2);
    vec4 world = model * vec4(a_position, 1.0);
    // A travelling wave down the cloth: its phase falls with height, so strips ripple, not swing.
    float w = a_u_axis.x * u_cloth;
    float h = world.y;
    vec3 side = normalize(m[0]);
    vec3 front = normalize(m[2]);
    world.xyz += (side * sin(u_time * 1.9 + a_u_axis.y + h * 2.3) +
                  front * 0.6 * sin(u_time * 1.3 + a_u_axis.y * 1.7 + h * 1.6)) * (0.16 * w);
    // The slow bob of the whole figure, its phase from where it stands.
    world.y += u_cloth * 0.08 * sin(u_time * 1.1 + model[3].x * 0.37 + model[3].z * 0.23);
    v_world = world.xyz;
    v_uv = a_uv;
    v_color = a_color;
    gl_Position = u_view_projection * world;
}
)";

// Cloth colours are squared into linear light and the square root is taken at the end. A light's
// strength falls as (1 - d / range) squared, so it is a quarter at half range. A direction w of
// -1.5 or less means no spot cone, as no cosine goes that low. The light count must not exceed the
// arrays' 8.
const char* const kFigureFragment = R"(#version 300 es
precision highp float;
in vec3 v_world;
in vec3 v_normal;
in vec2 v_uv;
flat in vec4 v_color;
uniform sampler2D u_texture;
uniform vec3 u_eye;
uniform vec3 u_ambient;
uniform vec3 u_fog_color;
uniform float u_fog_density;
uniform vec4 u_glow;
uniform int u_light_count;
uniform vec4 u_light_position[8];
uniform vec4 u_light_color[8];
uniform vec4 u_light_direction[8];
uniform float u_cloth;
out vec4 o_color;
void main() {
    vec4 tex = texture(u_texture, v_uv);
    vec3 to_eye = u_eye - v_world;
    float eye_d = length(to_eye);
    float f = eye_d * u_fog_density;
    float fog = exp(-f * f);
    if (u_cloth < 0.5) {
        // Light in the air: added to what lies behind, fading into the fog.
        o_color = vec4(tex.rgb * v_color.rgb * (tex.a * v_color.a * fog), 1.0);
        return;
    }
    if (tex.a < 0.5) discard;  // the tears in the cloth
    vec3 albedo = tex.rgb * v_color.rgb;
    albedo *= albedo;
    vec3 n = normalize(gl_FrontFacing ? v_normal : -v_normal);
    float glow = max(1.0 - eye_d / u_glow.w, 0.0);
    vec3 light = u_ambient + u_glow.rgb * (glow * glow * (max(dot(n, to_eye), 0.0) / max(eye_d, 1e-4) * 0.8 + 0.2));
    for (int i = 0; i < u_light_count; ++i) {
        vec3 to = u_light_position[i].xyz - v_world;
        float range = u_light_position[i].w;
        float d2 = dot(to, to);
        if (d2 >= range * range) continue;
        float d = sqrt(d2);
        float fall = 1.0 - d / range;
        float spot = 1.0;
        float edge = u_light_direction[i].w;
        if (edge > -1.5) spot = smoothstep(edge, mix(edge, 1.0, 0.3), dot(-to / max(d, 1e-4), u_light_direction[i].xyz));
        light += u_light_color[i].rgb * (fall * fall * spot * (max(dot(n, to / max(d, 1e-4)), 0.0) * 0.8 + 0.2));
    }
    // A pale light of its own, so the far end of a corridor shows it; the fog takes it later
    // than it takes the walls.
    vec3 self_light = vec3(0.09, 0.09, 0.11);
    // The embers in its eyes: the only saturated red of its picture.
    float ember = max(tex.r - 2.0 * tex.g, 0.0);
    vec3 c = albedo * (light + self_light) + vec3(1.0, 0.12, 0.04) * (ember * 2.5);
    o_color = vec4(sqrt(mix(u_fog_color, c, sqrt(fog))), v_color.a);
}
)";

// The three weights add up to 1, so the result stays between 0 and 1. The unrelated frequencies
// keep the flicker from repeating visibly.
float waves(float t) {
    return 0.5f + 0.5f * (std::sin(t * 11.0f) * 0.5f + std::sin(t * 5.3f + 1.1f) * 0.3f + std::sin(t * 17.9f + 0.3f) * 0.2f);
}

}  // namespace

// Needs a current GL context. If linking fails it returns false before any location is read. A
// uniform the driver dropped gets location -1, which GL ignores when it is set.
bool FigureProgram::init(std::string& error) {
    program_ = link_program(kFigureVertex, kFigureFragment, error);
    if (!program_) return false;
    const auto at = [&](const char* name) { return glGetUniformLocation(program_, name); };
    u_view_projection_ = at("u_view_projection");
    u_eye_ = at("u_eye");
    u_ambient_ = at("u_ambient");
    u_fog_color_ = at("u_fog_color");
    u_fog_density_ = at("u_fog_density");
    u_glow_ = at("u_glow");
    u_light_count_ = at("u_light_count");
    u_light_position_ = at("u_light_position");
    u_light_color_ = at("u_light_color");
    u_light_direction_ = at("u_light_direction");
    u_texture_ = at("u_texture");
    u_time_ = at("u_time");
    u_cloth_ = at("u_cloth");
    return true;
}

void FigureProgram::release() {
    if (program_) glDeleteProgram(program_);
    // Zeroed so that a second release() does nothing.
    program_ = 0;
}

// Sets everything except u_cloth, which look() chooses.
void FigureProgram::begin(const SceneLighting& s) const {
    glUseProgram(program_);
    glUniformMatrix4fv(u_view_projection_, 1, GL_FALSE, s.view_projection);
    glUniform3f(u_eye_, s.eye.x, s.eye.y, s.eye.z);
    glUniform3f(u_ambient_, s.ambient.x, s.ambient.y, s.ambient.z);
    glUniform3f(u_fog_color_, s.fog_color.x, s.fog_color.y, s.fog_color.z);
    glUniform1f(u_fog_density_, s.fog_density);
    glUniform4f(u_glow_, s.glow.x, s.glow.y, s.glow.z, s.glow.w);
    glUniform1i(u_light_count_, s.light_count);
    // The arrays are sent whole; the shader reads only the first light_count entries.
    glUniform4fv(u_light_position_, kMaxFigureLights, &s.light_position[0].x);
    glUniform4fv(u_light_color_, kMaxFigureLights, &s.light_color[0].x);
    glUniform4fv(u_light_direction_, kMaxFigureLights, &s.light_direction[0].x);
    glUniform1f(u_time_, s.seconds);
    // Texture unit 0, so the figure's texture must be bound there when drawing.
    glUniform1i(u_texture_, 0);
}

// Call it after begin(), because u_cloth is written to the program in use. Culling is off so that
// cloth shows from both sides; the fragment shader turns the normal of a back face. Cloth is drawn
// twice: the prepass writes depth alone, then the colour pass blends only the nearest surface, so
// folds behind it do not show through.
void FigureProgram::look(Look look, bool prepass) const {
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    const GLboolean colour = prepass ? GL_FALSE : GL_TRUE;
    glColorMask(colour, colour, colour, colour);
    if (look == Look::cloth) {
        glUniform1f(u_cloth_, 1);
        glDepthMask(GL_TRUE);
        // The same vertices, swayed alike: the second pass meets the first one's depth exactly.
        glDepthFunc(prepass ? GL_LESS : GL_LEQUAL);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    } else {
        // Glows are hidden by what stands in front of them but write no depth. Since they are only
        // added, their order among themselves does not matter.
        glDepthFunc(GL_LESS);
        glUniform1f(u_cloth_, 0);
        glDepthMask(GL_FALSE);
        glBlendFunc(GL_ONE, GL_ONE);
    }
}

// Needed before other drawing: a colour or depth mask left off would also stop glClear from
// clearing that buffer. The blend function is left as it was.
void FigureProgram::end() {
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthFunc(GL_LESS);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glEnable(GL_CULL_FACE);
}

// Without the dip, the flicker keeps the value between about 0.71 and 0.86. A torch share of 0
// leaves 35% of that, so the figure never vanishes entirely: at full flicker it is about 0.30.
// Shares outside 0 to 1 are clamped. Different phases keep figures from flickering together.
float figure_opacity(float seconds, float phase, float torch_share) {
    const float t = seconds + phase;
    float a = 0.86f * (0.82f + 0.18f * waves(t * 0.8f));
    // Every seven seconds or so, for a fifth of a second, it thins.
    if (std::fmod(t, 7.3f) < 0.2f) a *= 0.6f;
    return a * (0.35f + 0.65f * std::clamp(torch_share, 0.0f, 1.0f));
}

}  // namespace vd::render
