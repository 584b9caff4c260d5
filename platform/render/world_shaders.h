#pragma once
// The GLSL of the 3D scene. Every pass that draws into the scene starts its fragment shader with
// kSceneGlsl (after the version line), which holds what all of them share: the scene's uniforms,
// the light at a point (sky, lantern, the scene's lights), the fog, and `finish`, which turns a
// linear colour into the pixel (a vignette, back to sRGB). A pass of its own (a translucent
// figure, a glint) adds its shaders below and calls these, so the whole scene answers to one
// light and one fog.
//
// Colours are linear inside, with gamma 2 (a square in, a square root out: cheaper than pow on
// a software rasteriser, whose cost is the pixels shaded).
//
// Two defines leave out what a draw does not need, since a software rasteriser runs a branch
// whether a pixel takes it or not (a uniform condition included): LIGHTS for the loop over the
// scene's lights, BRIGHTNESS for the player's gamma. On two llvmpipe threads each was about a
// tenth of the walk's frame with no light in view and the brightness at 1.

namespace vd::render {

inline constexpr const char* kGlslVersion = "#version 300 es\nprecision highp float;\n";

inline constexpr const char* kSceneGlsl = R"(
uniform vec3 u_eye;
uniform vec3 u_ambient;    // the night sky's cold light, on what faces it
uniform vec3 u_fog_color;  // linear
uniform vec3 u_fog;        // clear up to x, all fog from y on (world units through it); z its top
uniform vec4 u_lantern;    // the viewer's lantern: rgb × intensity, reach
uniform vec3 u_lantern_at;
uniform int u_light_count;
uniform vec4 u_light_position[8];   // xyz, range
uniform vec4 u_light_color[8];      // rgb × intensity
uniform vec4 u_light_direction[8];  // spot: xyz and the cosine of half its angle; point: w = -2
uniform vec3 u_frame;      // 1 / width, 1 / height of the target; z: 1 / the brightness's gamma

// A point light's share at distance d of its reach: smooth to nothing at the reach, brighter near.
float falloff(float d, float reach) {
    float w = clamp(1.0 - d * d / (reach * reach), 0.0, 1.0);
    return w * w / (1.0 + 0.06 * d * d);
}

// Light arriving at p on a surface facing n.
vec3 scene_light(vec3 p, vec3 n) {
    // The sky reaches the tops of the 5-unit walls more than their feet.
    vec3 light = u_ambient * ((0.3 + 0.7 * clamp(p.y * 0.2, 0.0, 1.0)) * (0.8 + 0.2 * n.y));
    vec3 to = u_lantern_at - p;
    float d = length(to);
    // Wrapped a little: the lantern still grazes what stands edge-on to it.
    float lambert = max(dot(n, to) / max(d, 1e-4), 0.0) * 0.85 + 0.15;
    light += u_lantern.rgb * (falloff(d, u_lantern.w) * lambert);
#ifdef LIGHTS
    for (int i = 0; i < u_light_count; ++i) {
        vec3 to_light = u_light_position[i].xyz - p;
        float range = u_light_position[i].w;
        float d2 = dot(to_light, to_light);
        if (d2 >= range * range) continue;
        float dl = sqrt(d2);
        vec3 l = to_light / max(dl, 1e-4);
        float spot = 1.0;
        float edge = u_light_direction[i].w;
        if (edge > -1.5) spot = smoothstep(edge, mix(edge, 1.0, 0.3), dot(-l, u_light_direction[i].xyz));
        float wrap = max(dot(n, l), 0.0) * 0.8 + 0.2;
        light += u_light_color[i].rgb * (falloff(dl, range) * spot * wrap);
    }
#endif
    return light;
}

// How far the look from the eye to p goes through the mist, which lies below u_fog.z.
float fog_distance(vec3 p) {
    float lo = min(p.y, u_eye.y), hi = max(p.y, u_eye.y);
    return distance(u_eye, p) * clamp((u_fog.z - lo) / max(hi - lo, 1e-3), 0.0, 1.0);
}

// How much of a surface d into the mist shows through it: 1 up to u_fog.x, 0 from u_fog.y.
float fog_clear(float d) {
    float t = clamp((u_fog.y - d) / (u_fog.y - u_fog.x), 0.0, 1.0);
    return t * t * (3.0 - 2.0 * t);
}

// A linear colour to the pixel: a soft vignette, then sRGB, then the player's brightness (pow
// only in the programs for a brightness other than 1: the common case pays nothing). Here
// rather than in a pass of its own, which would cost a full screen of pixels.
vec4 finish(vec3 c) {
    vec2 q = gl_FragCoord.xy * u_frame.xy - 0.5;
    vec3 s = sqrt(c);
#ifdef BRIGHTNESS
    s = pow(s, vec3(u_frame.z));
#endif
    return vec4(s * (1.0 - 0.55 * dot(q, q)), 1.0);
}
)";

inline constexpr const char* kWorldVertex = R"(#version 300 es
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec2 a_uv;
layout(location = 3) in vec3 a_u_axis;
layout(location = 4) in vec3 a_v_axis;
layout(location = 5) in vec4 a_model0;
layout(location = 6) in vec4 a_model1;
layout(location = 7) in vec4 a_model2;
layout(location = 8) in vec4 a_model3;
layout(location = 9) in vec4 a_color;
layout(location = 10) in vec4 a_detail;  // world_uv (u, v units a repeat; 0: the shape's), mark, emission
uniform mat4 u_view_projection;
out vec3 v_world;
out vec3 v_normal;
out vec2 v_uv;
out vec2 v_mark_uv;
flat out vec4 v_color;  // one per instance: nothing to interpolate
flat out float v_emission;
const float kTile = 4.0;  // world units per repeat of a shape-laid texture on a big face
float repeats(mat3 m, vec3 axis) {
    if (dot(axis, axis) < 0.5) return 1.0;
    return max(1.0, floor(length(m * axis) / kTile + 0.5));
}
void main() {
    mat4 model = mat4(a_model0, a_model1, a_model2, a_model3);
    mat3 m = mat3(model);
    // The inverse transpose of rotation × scale, up to length.
    vec3 s2 = vec3(dot(m[0], m[0]), dot(m[1], m[1]), dot(m[2], m[2]));
    v_normal = m * (a_normal / s2);
    vec4 world = model * vec4(a_position, 1.0);
    v_world = world.xyz;
    if (a_detail.x > 0.0) {
        // In world space, on the plane the face lies along: bricks of one size on every wall.
        vec3 a = abs(normalize(v_normal));
        vec2 p = a.y > 0.5 ? world.xz : (a.x > 0.5 ? world.zy : world.xy);
        v_uv = p / a_detail.xy;
    } else {
        v_uv = a_uv * vec2(repeats(m, a_u_axis), repeats(m, a_v_axis));
    }
    // The mark's cell of the 2 × 2 picture over the shape's x–y extent (a wall's face); its
    // first row is the picture's top, the last one drawn in GL's rows.
    float cell = max(a_detail.z - 1.0, 0.0);
    v_mark_uv = (vec2(mod(cell, 2.0), 1.0 - floor(cell * 0.5)) + a_position.xy + 0.5) * 0.5;
    v_color = a_color;
    v_emission = a_detail.w;
    gl_Position = u_view_projection * world;
}
)";

inline constexpr const char* kWorldFragment = R"(
in vec3 v_world;
in vec3 v_normal;
in vec2 v_uv;
in vec2 v_mark_uv;
flat in vec4 v_color;
flat in float v_emission;
uniform sampler2D u_texture;
uniform sampler2D u_marks;
uniform float u_relief;  // 1: the texture is a relief picture (slopes, shade, warmth); 0: a colour
out vec4 o_color;
// A relief picture's two tints, each of luminance 1 (makecontent's textures.cpp).
const vec3 kStone = vec3(1.02, 1.0, 0.95);
const vec3 kClay = vec3(1.2, 0.93, 0.82);
void main() {
    vec4 s = texture(u_texture, v_uv);
    vec3 albedo = mix(s.rgb, s.b * mix(kStone, kClay, s.a), u_relief) * v_color.rgb;
#ifdef MARKS
    // Drawn only for marked meshes: the fetch would cost every other pixel too.
    vec4 mark = texture(u_marks, v_mark_uv);
    albedo = mix(albedo, mark.rgb, mark.a);
#endif
    albedo *= albedo;
    // The slopes tilt the normal in the face's plane, along the axes its u and v run.
    vec3 n = normalize(v_normal);
    vec3 a = abs(n);
    vec3 t = a.x > 0.5 ? vec3(0.0, 0.0, 1.0) : vec3(1.0, 0.0, 0.0);
    vec3 b = a.y > 0.5 ? vec3(0.0, 0.0, 1.0) : vec3(0.0, 1.0, 0.0);
    vec2 slope = (s.rg * 2.0 - 1.0) * u_relief;
    n = normalize(n + slope.x * t + slope.y * b);
    float d = fog_distance(v_world);
    vec3 lit = albedo * scene_light(v_world, n);
    vec3 c = mix(u_fog_color, lit, fog_clear(d));
    // What glows carries three times as far through the fog.
    c += albedo * (v_emission * fog_clear(d / 3.0));
    o_color = finish(c);
}
)";

// The night sky, drawn after everything opaque, on the pixels nothing covered: a triangle over
// the whole view at the far plane, its fragments behind whatever was drawn there.
inline constexpr const char* kSkyVertex = R"(#version 300 es
uniform mat4 u_sky_inverse;  // from the view's clip space to world directions (no translation)
out vec3 v_direction;
void main() {
    vec2 p = vec2(float((gl_VertexID & 1) * 4 - 1), float((gl_VertexID & 2) * 2 - 1));
    v_direction = (u_sky_inverse * vec4(p, 1.0, 1.0)).xyz;
    gl_Position = vec4(p, 1.0, 1.0);
}
)";

inline constexpr const char* kSkyFragment = R"(
in vec3 v_direction;
uniform vec3 u_glow_side;  // the horizontal direction of the sky's faint cold glow
out vec4 o_color;
void main() {
    vec3 d = normalize(v_direction);
    // Black at the horizon, where the fog swallows the walls beyond it, a deep blue-black above.
    float up = max(d.y, 0.0);
    vec3 c = vec3(0.0016, 0.0022, 0.0036) * smoothstep(0.1, 0.7, up);
    float side = max(dot(d, u_glow_side), 0.0);
    c += vec3(0.010, 0.015, 0.024) * (side * side * side * smoothstep(0.1, 0.45, up) * (1.2 - up));
    // A few stars: the sky seen from below the ground, flattened onto a plane, in cells of about
    // half a degree overhead; one cell in seventy holds a star a pixel or two wide.
    vec2 sc = d.xz / (1.0 + up) * 110.0;
    uvec2 q = uvec2(ivec2(floor(sc)) + 65536);
    uint h = (q.x * 1597334677u) ^ (q.y * 3812015801u);
    h = (h ^ (h >> 15)) * 2246822519u;
    h ^= h >> 13;
    float lit = float(h & 1023u) * (1.0 / 1023.0);
    vec2 f = fract(sc) - (vec2(uvec2(h >> 12, h >> 20) & 255u) * (0.6 / 255.0) + 0.2);
    float star = max(lit - 0.985, 0.0) * 66.0;
    c += vec3(0.75, 0.82, 1.0) * (star * star * 0.3 * exp(-dot(f, f) * 70.0) * smoothstep(0.15, 0.35, up));
    o_color = finish(c);
}
)";

}  // namespace vd::render
