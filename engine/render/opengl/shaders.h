#pragma once
// The renderer's GLSL 3.30 sources.

namespace av::shaders {

// Objects lit by the sun and the sky, with the sun's shadow map and distance fog.
// Per instance: the model matrix and its normal matrix, and the material colour.
// Whatever is the same over a triangle's corners or linear across it is worked out
// here, once a corner, rather than at each of its pixels.
// Compiled without and with FLAT_FACES, for a mesh whose triangles' corners share one
// normal and one colour (a box, a car body): then the normal, the colours and the light
// that follows from the normal alone are the same over a triangle, taken from one of
// its corners, and its pixels work out none of them.
inline constexpr const char* lit_vertex = R"(
#if FLAT_FACES
#define FACE flat
#else
#define FACE
#endif
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec2 a_uv;
layout(location = 3) in vec4 a_color;
layout(location = 4) in vec4 i_model0;
layout(location = 5) in vec4 i_model1;
layout(location = 6) in vec4 i_model2;
layout(location = 7) in vec4 i_model3;
layout(location = 8) in vec4 i_color;
layout(location = 10) in vec3 i_normal0;
layout(location = 11) in vec3 i_normal1;
layout(location = 12) in vec3 i_normal2;

uniform mat4 u_view_proj;
uniform mat4 u_light_view_proj;
uniform float u_normal_bias;
uniform vec3 u_to_sun;
uniform float u_sun_side; // 1: only the faces turned to the sun, -1: only the others, 0: all
uniform vec3 u_sky_ambient;
uniform vec3 u_ground_ambient;

out vec3 v_world;
FACE out vec3 v_normal;
out vec2 v_uv;
// The surface's colour and alpha: the part that keeps the vertex colour, and the part
// painted in the material's colour that the texture multiplies; untextured, their sum.
FACE out vec4 v_keep;
FACE out vec4 v_paint;
FACE out vec4 v_plain;
out vec3 v_light;
#if FLAT_FACES
// The sky's and the ground's light on the face, and how square it faces the sun.
flat out vec3 v_ambient;
flat out float v_along_sun;
#endif

void main()
{
    mat4 model = mat4(i_model0, i_model1, i_model2, i_model3);
    vec4 world = model * vec4(a_position, 1.0);
    vec3 n = normalize(mat3(i_normal0, i_normal1, i_normal2) * a_normal);
    v_world = world.xyz;
    v_normal = n;
    v_uv = a_uv;
    // Vertex colours keep their own colour where their alpha is 0 (glass, tyres, lamps)
    // and take the material's where it is 1 (paint).
    v_keep = vec4(a_color.rgb, i_color.a) * (1.0 - a_color.a);
    v_paint = vec4(a_color.rgb * i_color.rgb, i_color.a) * a_color.a;
    v_plain = v_keep + v_paint;
#if FLAT_FACES
    v_ambient = mix(u_ground_ambient, u_sky_ambient, n.y * 0.5 + 0.5);
    v_along_sun = max(dot(n, u_to_sun), 0.0);
#endif
    // Looked up a little off the surface, along its normal: no self-shadowing acne.
    // The sun's view is orthographic (w is 1): its texture coordinates and depth
    // are linear over a triangle.
    v_light = (u_light_view_proj * vec4(world.xyz + n * u_normal_bias, 1.0)).xyz * 0.5 + 0.5;
    gl_Position = u_view_proj * world;
    // A flat mesh's faces are drawn in two halves, by which way they face the sun:
    // the other half's corners go outside the view, and their triangles with them.
    if (u_sun_side != 0.0 && (dot(n, u_to_sun) > 0.0) != (u_sun_side > 0.0))
        gl_Position = vec4(2.0, 2.0, 2.0, 1.0);
}
)";

// Compiled once for each kind of shadow (SHADOW_MODE 0 none, 1 hard, 2 soft),
// without and with a texture (TEXTURED 0 or 1) and without and with fog (FOGGED 0 or
// 1, for what lies wholly nearer than the fog's start): a software renderer runs both
// sides of a branch, so lookups cost only where they are compiled in. Only what is drawn
// within the shadows' reach and receives them is drawn with shadows.
inline constexpr const char* lit_fragment = R"(
#if FLAT_FACES
#define FACE flat
flat in vec3 v_ambient;
flat in float v_along_sun;
#else
#define FACE
#endif
in vec3 v_world;
FACE in vec3 v_normal;
in vec2 v_uv;
FACE in vec4 v_keep;
FACE in vec4 v_paint;
FACE in vec4 v_plain;
in vec3 v_light; // where the point lies in the shadow map, and its depth there

uniform sampler2D u_texture;
uniform sampler2DShadow u_shadow_map;
uniform float u_shadow_texel; // 1 / the shadow map's size
uniform vec2 u_shadow_fade;   // shadows fade out towards their reach: a scale and offset of the distance
uniform vec3 u_to_sun;
uniform vec3 u_sun_color;
uniform vec3 u_sky_ambient;
uniform vec3 u_ground_ambient;
uniform vec3 u_camera;
uniform vec3 u_fog_color;
uniform vec2 u_fog; // the fog's share: a scale and offset of the distance

out vec4 o_color;

float sun_visibility(float eye_distance)
{
#if SHADOW_MODE == 0
    return 1.0;
#else
    vec3 p = v_light;
    if (p.x <= 0.0 || p.x >= 1.0 || p.y <= 0.0 || p.y >= 1.0 || p.z >= 1.0)
        return 1.0;
#if SHADOW_MODE == 1
    // One texel's comparison; read filtered (the low level's soft shadows), the four
    // round p blended by where p lies between them.
    float lit = texture(u_shadow_map, p);
#else
    // A soft edge: the mean of nine bilinear comparisons one texel apart round p.
    // Along each axis they weigh the 4 texels round p 1 - f, 1, 1, f (f: where p
    // lies between texel centres), so four comparisons give the same sum, each placed
    // between a pair of texels to weigh them 1 - f to 1, or 1 to f, and scaled by
    // the pair's total. Each lookup costs a software renderer dearly.
    vec2 u = p.xy / u_shadow_texel - 0.5;
    vec2 first = floor(u);
    vec2 f = u - first;
    vec2 low = (first - 0.5 + 1.0 / (2.0 - f)) * u_shadow_texel;
    vec2 high = (first + 1.5 + f / (1.0 + f)) * u_shadow_texel;
    vec2 low_weight = 2.0 - f, high_weight = 1.0 + f;
    float lit = (low_weight.x * low_weight.y * texture(u_shadow_map, vec3(low.x, low.y, p.z)) +
                 high_weight.x * low_weight.y * texture(u_shadow_map, vec3(high.x, low.y, p.z)) +
                 low_weight.x * high_weight.y * texture(u_shadow_map, vec3(low.x, high.y, p.z)) +
                 high_weight.x * high_weight.y * texture(u_shadow_map, vec3(high.x, high.y, p.z))) / 9.0;
#endif
    float fade = clamp(eye_distance * u_shadow_fade.x + u_shadow_fade.y, 0.0, 1.0);
    return mix(lit, 1.0, fade * fade * (3.0 - 2.0 * fade));
#endif
}

void main()
{
#if TEXTURED
    vec4 surface = v_keep + v_paint * texture(u_texture, v_uv);
#else
    vec4 surface = v_plain;
#endif
    // Back faces are culled: every pixel drawn is of a front face.
    vec3 eye = u_camera - v_world;
    float eye_distance = length(eye);
    vec3 to_eye = eye / eye_distance;
#if FLAT_FACES
    vec3 n = v_normal;
    float sun = v_along_sun * sun_visibility(eye_distance);
    vec3 ambient = v_ambient;
#else
    vec3 n = normalize(v_normal);
    float along_sun = dot(n, u_to_sun);
    float sun = along_sun > 0.0 ? along_sun * sun_visibility(eye_distance) : 0.0;
    vec3 ambient = mix(u_ground_ambient, u_sky_ambient, n.y * 0.5 + 0.5);
#endif
    // The highlight's power of 60 by squaring (60 = 32 + 16 + 8 + 4): a software
    // renderer works out pow() as an exp2 of a log2, each a long polynomial.
    float h = max(dot(n, normalize(u_to_sun + to_eye)), 0.0);
    float h4 = (h * h) * (h * h), h8 = h4 * h4, h16 = h8 * h8;
    float shine = h16 * h16 * h16 * h8 * h4 * 0.18 * sun;
    vec3 color = surface.rgb * (ambient + u_sun_color * sun) + u_sun_color * shine;

#if FOGGED
    float fog = clamp(eye_distance * u_fog.x + u_fog.y, 0.0, 1.0);
    color = mix(color, u_fog_color, fog * fog);
#endif
    o_color = vec4(color, surface.a);
}
)";

// Depth only, seen from the sun.
inline constexpr const char* shadow_vertex = R"(#version 330 core
layout(location = 0) in vec3 a_position;
layout(location = 4) in vec4 i_model0;
layout(location = 5) in vec4 i_model1;
layout(location = 6) in vec4 i_model2;
layout(location = 7) in vec4 i_model3;
uniform mat4 u_light_view_proj;
void main()
{
    gl_Position = u_light_view_proj * mat4(i_model0, i_model1, i_model2, i_model3) * vec4(a_position, 1.0);
}
)";

inline constexpr const char* shadow_fragment = R"(#version 330 core
void main() {}
)";

// The sky: a gradient from the camera's background colour overhead to a pale
// horizon, and a glow round the sun, at the far plane behind everything. Below the
// horizon it turns into the ground's colour, wholly so a sixth of the way down (that
// far down the picture is cleared to it): it is drawn as a dome round the camera
// from there up, with no vertex buffer, so that the pixels below it, nearly always
// covered by the ground, cost it nothing. Each pixel's colour follows from its own
// direction, whatever the dome's facets.
inline constexpr const char* sky_vertex = R"(#version 330 core
uniform mat4 u_view_rotation_proj; // the camera's view without its translation, projected
out vec3 v_dir;
const int segments = 8;
// The rings' elevations, in radians: from where the ground's colour is whole
// (asin(1/6)) up to the top. A few large facets: on a software renderer each 4 x 4
// block of pixels that a facet's edge crosses is shaded once for each facet.
// Between two corners the lowest ring dips a little below asin(1/6), where the sky is
// the ground's colour anyway.
const float rings[3] = float[](-0.16745, 0.7854, 1.5708);
void main()
{
    // Six corners a quad: one for each segment round and each band between two rings.
    const int corner_segment[6] = int[](0, 1, 1, 0, 1, 0);
    const int corner_ring[6] = int[](0, 0, 1, 0, 1, 1);
    int quad = gl_VertexID / 6, corner = gl_VertexID % 6;
    float around = float(quad % segments + corner_segment[corner]) * (6.2831853 / float(segments));
    float up = rings[quad / segments + corner_ring[corner]];
    v_dir = vec3(cos(up) * cos(around), sin(up), cos(up) * sin(around));
    vec4 p = u_view_rotation_proj * vec4(v_dir, 1.0);
    gl_Position = p.xyww;
}
)";
inline constexpr int sky_vertices = 6 * 8 * 2;

inline constexpr const char* sky_fragment = R"(#version 330 core
in vec3 v_dir;
uniform vec3 u_zenith;
uniform vec3 u_horizon;
uniform vec3 u_ground;
uniform vec3 u_to_sun;
uniform vec3 u_sun_color;
out vec4 o_color;
void main()
{
    vec3 dir = normalize(v_dir);
    vec3 color = dir.y >= 0.0 ? mix(u_horizon, u_zenith, pow(dir.y, 0.55))
                              : mix(u_horizon, u_ground, clamp(-dir.y * 6.0, 0.0, 1.0));
    // The sun's powers by squaring (900 = 512 + 256 + 128 + 4), not pow()'s exp2 of a log2.
    float t = max(dot(dir, u_to_sun), 0.0);
    float t4 = (t * t) * (t * t), t8 = t4 * t4, t16 = t8 * t8, t32 = t16 * t16, t64 = t32 * t32;
    float t128 = t64 * t64, t256 = t128 * t128, t512 = t256 * t256;
    color += u_sun_color * (t512 * t256 * t128 * t4 * 1.5 + t8 * t4 * 0.18);
    o_color = vec4(color, 1.0);
}
)";

// The 3D picture scaled up to the window, bilinear: a rectangle over the whole
// viewport, its corners from the vertex's index (no vertex buffer).
inline constexpr const char* scale_up_vertex = R"(#version 330 core
out vec2 v_uv;
void main()
{
    v_uv = vec2(gl_VertexID & 1, gl_VertexID >> 1);
    gl_Position = vec4(v_uv * 2.0 - 1.0, 0.0, 1.0);
}
)";

inline constexpr const char* scale_up_fragment = R"(#version 330 core
in vec2 v_uv;
uniform sampler2D u_picture;
out vec4 o_color;
void main() { o_color = texture(u_picture, v_uv); }
)";

// The interface: Dear ImGui's vertices in window pixels.
inline constexpr const char* ui_vertex = R"(#version 330 core
layout(location = 0) in vec2 a_position;
layout(location = 1) in vec2 a_uv;
layout(location = 2) in vec4 a_color;
uniform mat4 u_projection;
out vec2 v_uv;
out vec4 v_color;
void main()
{
    v_uv = a_uv;
    v_color = a_color;
    gl_Position = u_projection * vec4(a_position, 0.0, 1.0);
}
)";

inline constexpr const char* ui_fragment = R"(#version 330 core
in vec2 v_uv;
in vec4 v_color;
uniform sampler2D u_texture;
out vec4 o_color;
void main() { o_color = v_color * texture(u_texture, v_uv); }
)";

// The interface's pictures (of boxes, of texts' lines), a texel a pixel. A texture
// coordinate is their only value that differs over a rectangle: Mesa's software
// rasterizer (22.3), on its path for tiles that only rectangles touch, reads the
// texture at the wrong place for a rectangle that has a colour beside it.
inline constexpr const char* ui_picture_vertex = R"(#version 330 core
layout(location = 0) in vec2 a_position;
layout(location = 1) in vec2 a_uv;
uniform mat4 u_projection;
out vec2 v_uv;
void main()
{
    v_uv = a_uv;
    gl_Position = u_projection * vec4(a_position, 0.0, 1.0);
}
)";

inline constexpr const char* ui_picture_fragment = R"(#version 330 core
in vec2 v_uv;
uniform sampler2D u_texture;
out vec4 o_color;
void main() { o_color = texture(u_texture, v_uv); }
)";

// The interface's plain fills: their texel would be white.
inline constexpr const char* ui_plain_fragment = R"(#version 330 core
in vec2 v_uv;
in vec4 v_color;
out vec4 o_color;
void main() { o_color = v_color; }
)";

// The interface's straight lines: a rectangle of half the line's length by half its
// width round the line's middle, smoothed over a pixel at its edges.
inline constexpr const char* ui_line_vertex = R"(#version 330 core
layout(location = 0) in vec2 a_position;
layout(location = 1) in vec2 a_local;
layout(location = 2) in vec2 a_half_size;
layout(location = 3) in vec4 a_color;
uniform mat4 u_projection;
out vec2 v_local;
flat out vec2 v_half_size;
flat out vec4 v_color;
void main()
{
    v_local = a_local;
    v_half_size = a_half_size;
    v_color = a_color;
    gl_Position = u_projection * vec4(a_position, 0.0, 1.0);
}
)";

inline constexpr const char* ui_line_fragment = R"(#version 330 core
in vec2 v_local;          // pixels from the line's middle, along it and across it
flat in vec2 v_half_size; // half its length and half its width
flat in vec4 v_color;
out vec4 o_color;
void main()
{
    vec2 cover = clamp(v_half_size + 0.5 - abs(v_local), 0.0, 1.0);
    o_color = vec4(v_color.rgb, v_color.a * cover.x * cover.y);
}
)";

}
