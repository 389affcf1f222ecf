#include "engine/render/opengl/ui_painter.h"
#include "engine/core/paths.h"
#include "engine/core/world.h"
#include "engine/render/opengl/gl_program.h"
#include "engine/render/opengl/shaders.h"
#include "engine/render/opengl/ui_box_picture.h"
#include "engine/render/opengl/ui_runs.h"
#include "engine/ui/widgets.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <numbers>
#include <string_view>
#include <unordered_map>

namespace av {

namespace {

constexpr float pi = std::numbers::pi_v<float>;

// Latin-1 (all of Portuguese), the typographic dashes, quotes, bullet and ellipsis,
// the euro and the trade mark.
const ImWchar glyph_ranges[] = {0x0020, 0x00FF, 0x0152, 0x0153, 0x2013, 0x2014, 0x2018, 0x201E,
                                0x2022, 0x2022, 0x2026, 0x2026, 0x20AC, 0x20AC, 0x2122, 0x2122, 0};

// Texts are drawn from the nearest baked size at or above theirs.
constexpr float regular_sizes[] = {18.0f, 30.0f, 50.0f, 84.0f};
constexpr float bold_sizes[] = {22.0f, 36.0f, 60.0f};

const Vec4 accent{0.16f, 0.55f, 0.98f, 1.0f};

std::string find_font(const char* file)
{
    namespace fs = std::filesystem;
    std::vector<fs::path> candidates;
    if (const char* dir = std::getenv("AVENIDA_FONTS"); dir && *dir)
        candidates.push_back(fs::path(dir) / file);
    candidates.push_back(content_root() / "fonts" / file);
    for (const char* dir : {"/usr/share/fonts/truetype/dejavu", "/usr/share/fonts/dejavu", "/usr/share/fonts/TTF",
                            "/usr/local/share/fonts"})
        candidates.push_back(fs::path(dir) / file);
    for (const fs::path& p : candidates) {
        std::error_code ec;
        if (fs::is_regular_file(p, ec))
            return p.string();
    }
    return {};
}

ImU32 to_color(Vec4 c, float alpha = 1.0f)
{
    c = glm::clamp(c, Vec4(0.0f), Vec4(1.0f));
    return IM_COL32(static_cast<int>(c.r * 255.0f + 0.5f), static_cast<int>(c.g * 255.0f + 0.5f),
                    static_cast<int>(c.b * 255.0f + 0.5f), static_cast<int>(c.a * alpha * 255.0f + 0.5f));
}

Vec4 shade(Vec4 c, float factor) { return {Vec3(c) * factor, c.a}; }

ImVec2 im(Vec2 v) { return {v.x, v.y}; }

bool contains(const std::vector<const Component*>& list, const Component* c)
{
    return std::find(list.begin(), list.end(), c) != list.end();
}

// Cuts a convex polygon into triangles of good shape, as (a, b, c) indices of its
// points: ear by ear, always the ear whose two neighbours lie nearest together. A
// rounded rectangle loses its corners in small fans first, its middle then goes in a
// few large triangles. (A fan from one corner, as Dear ImGui cuts it, makes slivers;
// a software rasterizer shades every 4 x 4 block that a triangle touches, so each
// interior block of a rounded button is shaded several times over.)
void triangulate_convex(const ImVec2* p, int n, std::vector<int>& triangles)
{
    static thread_local std::vector<int> prev, next;
    prev.resize(static_cast<std::size_t>(n));
    next.resize(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        prev[i] = (i + n - 1) % n;
        next[i] = (i + 1) % n;
    }
    const auto diagonal = [&](int i) {
        const ImVec2 a = p[prev[i]], b = p[next[i]];
        return (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y);
    };
    int ear = 0;
    for (int left = n; left > 3; --left) {
        float shortest = FLT_MAX;
        for (int i = ear, k = 0; k < left; i = next[i], ++k)
            if (const float d = diagonal(i); d < shortest) {
                shortest = d;
                ear = i;
            }
        triangles.insert(triangles.end(), {prev[ear], ear, next[ear]});
        next[prev[ear]] = next[ear];
        prev[next[ear]] = prev[ear];
        ear = next[ear];
    }
    triangles.insert(triangles.end(), {prev[ear], ear, next[ear]});
}

// Dear ImGui's anti-aliased convex fill (points clockwise on screen), with its
// vertices: the outline pulled in half a pixel in the colour, pushed out half a
// pixel transparent; but with the inside cut by triangulate_convex.
void fill_convex(ImDrawList& list, const ImVec2* p, int n, ImU32 col)
{
    if (n < 3 || (col & IM_COL32_A_MASK) == 0)
        return;
    static thread_local std::vector<ImVec2> normals;
    static thread_local std::vector<int> inside;
    normals.resize(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        const ImVec2 a = p[i], b = p[(i + 1) % n];
        const float length = std::sqrt((b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y));
        normals[i] = length > 0.0f ? ImVec2((b.y - a.y) / length, -(b.x - a.x) / length) : ImVec2(0, 0);
    }
    inside.clear();
    triangulate_convex(p, n, inside);
    list.PrimReserve(static_cast<int>(inside.size()) + n * 6, n * 2);
    const unsigned first = list._VtxCurrentIdx;
    const ImU32 transparent = col & ~IM_COL32_A_MASK;
    const ImVec2 uv = ImGui::GetFontTexUvWhitePixel();
    const float half = list._FringeScale * 0.5f;
    for (int i = 0; i < n; ++i) {
        // Between two fringes: along the mean of their normals, as far as makes each
        // fringe half a pixel wide (the mitre, capped as Dear ImGui caps it).
        const int before = (i + n - 1) % n;
        ImVec2 d((normals[before].x + normals[i].x) * 0.5f, (normals[before].y + normals[i].y) * 0.5f);
        if (const float d2 = d.x * d.x + d.y * d.y; d2 > 0.000001f) {
            const float inverse = std::min(1.0f / d2, 100.0f);
            d = ImVec2(d.x * inverse, d.y * inverse);
        }
        list._VtxWritePtr[0] = {ImVec2(p[i].x - d.x * half, p[i].y - d.y * half), uv, col};
        list._VtxWritePtr[1] = {ImVec2(p[i].x + d.x * half, p[i].y + d.y * half), uv, transparent};
        list._VtxWritePtr += 2;
    }
    for (int i : inside)
        *list._IdxWritePtr++ = static_cast<ImDrawIdx>(first + 2 * static_cast<unsigned>(i));
    for (int i = 0; i < n; ++i) {
        const auto inner = [&](int k) { return static_cast<ImDrawIdx>(first + 2 * static_cast<unsigned>(k % n)); };
        const auto outer = [&](int k) { return static_cast<ImDrawIdx>(first + 2 * static_cast<unsigned>(k % n) + 1); };
        for (ImDrawIdx idx : {inner(i + 1), inner(i), outer(i), outer(i), outer(i + 1), inner(i + 1)})
            *list._IdxWritePtr++ = idx;
    }
    list._VtxCurrentIdx += static_cast<unsigned>(n * 2);
}

// Joins lines that continue one another straight on, end to start at the same point,
// into one each (a map's streets come in short links from crossing to crossing); a
// line that is joined to another is left empty (both ends at its start).
void join_straight_on(std::vector<ImVec2>& ends)
{
    struct End {
        ImVec2 at;
        unsigned line, side; // the point is ends[2 * line + side]
    };
    static thread_local std::vector<End> by_place;
    static thread_local std::vector<unsigned> place; // of each end in by_place
    by_place.clear();
    for (unsigned i = 0; i < ends.size(); ++i)
        by_place.push_back({ends[i], i / 2, i % 2});
    std::sort(by_place.begin(), by_place.end(), [](const End& a, const End& b) {
        return a.at.x < b.at.x || (a.at.x == b.at.x && a.at.y < b.at.y);
    });
    place.resize(ends.size());
    for (unsigned k = 0; k < by_place.size(); ++k)
        place[2 * by_place[k].line + by_place[k].side] = k;
    const auto far_end = [&](const End& e) { return ends[2 * e.line + 1 - e.side]; };
    // Lines that meet at a point are joined there if they go on straight through it;
    // that changes no line's direction, so no other point's joins.
    for (unsigned first = 0; first < by_place.size();) {
        unsigned last = first + 1;
        while (last < by_place.size() && by_place[last].at.x == by_place[first].at.x && by_place[last].at.y == by_place[first].at.y)
            ++last;
        for (unsigned i = first; i < last; ++i)
            for (unsigned j = i + 1; j < last; ++j) {
                End& a = by_place[i];
                End& b = by_place[j];
                if (a.line == b.line || a.line == ~0u || b.line == ~0u)
                    continue;
                const ImVec2 p = a.at, from = far_end(a), to = far_end(b);
                const ImVec2 in(p.x - from.x, p.y - from.y), out(to.x - p.x, to.y - p.y);
                const float cross = in.x * out.y - in.y * out.x, dot = in.x * out.x + in.y * out.y;
                if (dot <= 0.0f || std::abs(cross) > 0.001f * dot)
                    continue;
                // a's line now runs from its far end to b's; b's far end becomes a's side.
                const unsigned b_far = place[2 * b.line + 1 - b.side];
                ends[2 * a.line + a.side] = to;
                ends[2 * b.line] = ends[2 * b.line + 1] = p;
                by_place[b_far].line = a.line;
                by_place[b_far].side = a.side;
                place[2 * a.line + a.side] = b_far;
                a.line = b.line = ~0u; // neither goes on from this point
            }
        first = last;
    }
}

// A rounded rectangle as paint_box paints it, in window pixels: its face (the upper
// half may be another colour than the lower), a drop shadow the same shape under it,
// and an outline along its edge, as Dear ImGui strokes one.
struct Box {
    ImVec2 lo, hi;
    float rounding = 0.0f;
    Vec4 upper{0.0f}, lower{0.0f};
    float drop = 0.0f;
    float shadow = 0.0f; // the shadow's alpha: it is black
    float outline_width = 1.0f;
    Vec4 outline{0.0f};
};

// A corner of a straight line's rectangle: where it is from the line's middle, along
// it and across it, half the line's length and width, and its colour.
struct LineVertex {
    ImVec2 position, local;
    float half_length, half_width;
    ImU32 color;
};

// Where the boxes' pictures are kept, side by side in rows on one texture: a box
// that was drawn before (the same size, colours and place within a pixel) is drawn
// from its picture again, only a new one is painted and sent.
class KeptPictures {
public:
    struct Place {
        int x = 0, y = 0;    // on the texture
        UiPicture picture; // its plain middle; its pixels are not kept
    };

    int size() const { return m_size; }

    // Where a picture of `width` by `height` is kept, or would go (then `is_new`);
    // none if the texture is full (or too small for it).
    Place* find(const std::string& key, int width, int height, bool& is_new)
    {
        if (const auto it = m_places.find(key); it != m_places.end()) {
            is_new = false;
            return &it->second;
        }
        if (width > m_size || height > m_size)
            return nullptr;
        if (m_row_x + width > m_size) {
            m_row_y += m_row_height;
            m_row_x = m_row_height = 0;
        }
        if (m_row_y + height > m_size)
            return nullptr;
        Place& place = m_places[key];
        place.x = m_row_x;
        place.y = m_row_y;
        m_row_x += width;
        m_row_height = std::max(m_row_height, height);
        is_new = true;
        return &place;
    }

    // Forgets every picture, the texture as large as `size` at least.
    void clear(int size)
    {
        m_places.clear();
        m_row_x = m_row_y = m_row_height = 0;
        m_size = std::max(m_size, size);
    }

private:
    std::unordered_map<std::string, Place> m_places;
    int m_size = 1024;
    int m_row_x = 0, m_row_y = 0, m_row_height = 0;
};

}

float slider_handle_x(const ScreenRect& r, float fraction)
{
    const float radius = r.height * 0.5f;
    return r.x + radius + clamp01(fraction) * std::max(r.width - 2.0f * radius, 0.0f);
}

float slider_fraction_at(const ScreenRect& r, float x)
{
    const float radius = r.height * 0.5f;
    const float travel = r.width - 2.0f * radius;
    if (travel <= 0.0f)
        return 0.5f;
    return clamp01((x - r.x - radius) / travel);
}

struct UiPainter::Impl {
    ImGuiContext* context = nullptr;
    std::vector<ImFont*> regular, bold;
    std::string font_file;
    GlProgram program{shaders::ui_vertex, shaders::ui_fragment, "ui"};
    GlProgram plain_program{shaders::ui_vertex, shaders::ui_plain_fragment, "ui plain"};
    GlProgram picture_program{shaders::ui_picture_vertex, shaders::ui_picture_fragment, "ui picture"};
    GlProgram line_program{shaders::ui_line_vertex, shaders::ui_line_fragment, "ui line"};
    GLuint vao = 0, vbo = 0, ebo = 0, font_texture = 0;
    GLuint line_vao = 0, line_vbo = 0, line_ebo = 0;
    GLuint quad_vao = 0, quad_vbo = 0, quad_ebo = 0;
    GLuint picture_texture = 0;
    KeptPictures kept_pictures;

    Impl()
    {
        ImGuiContext* previous = ImGui::GetCurrentContext();
        context = ImGui::CreateContext();
        ImGui::SetCurrentContext(context);
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;
        io.LogFilename = nullptr;
        io.BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;
        load_fonts(io);
        unsigned char* pixels = nullptr;
        int w = 0, h = 0;
        io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
        glGenTextures(1, &font_texture);
        glBindTexture(GL_TEXTURE_2D, font_texture);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
        // Texts' lines are painted from the glyphs' alpha (their colour is white).
        font_width = w;
        font_height = h;
        font_alpha.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
        for (std::size_t i = 0; i < font_alpha.size(); ++i)
            font_alpha[i] = pixels[4 * i + 3];
        io.Fonts->SetTexID(reinterpret_cast<ImTextureID>(static_cast<std::intptr_t>(font_texture)));
        io.Fonts->ClearTexData();

        make_vertex_array(vao, vbo, ebo, sizeof(ImDrawVert),
                          {{2, GL_FLOAT, offsetof(ImDrawVert, pos)}, {2, GL_FLOAT, offsetof(ImDrawVert, uv)},
                           {4, GL_UNSIGNED_BYTE, offsetof(ImDrawVert, col)}});
        make_vertex_array(quad_vao, quad_vbo, quad_ebo, sizeof(ImDrawVert),
                          {{2, GL_FLOAT, offsetof(ImDrawVert, pos)}, {2, GL_FLOAT, offsetof(ImDrawVert, uv)},
                           {4, GL_UNSIGNED_BYTE, offsetof(ImDrawVert, col)}});
        make_vertex_array(line_vao, line_vbo, line_ebo, sizeof(LineVertex),
                          {{2, GL_FLOAT, offsetof(LineVertex, position)}, {2, GL_FLOAT, offsetof(LineVertex, local)},
                           {2, GL_FLOAT, offsetof(LineVertex, half_length)}, {4, GL_UNSIGNED_BYTE, offsetof(LineVertex, color)}});
        glBindVertexArray(0);
        for (GlProgram* p : {&program, &picture_program}) {
            p->use();
            p->set("u_texture", 0);
        }
        glGenTextures(1, &picture_texture);
        make_picture_texture();
        ImGui::SetCurrentContext(previous ? previous : context);
    }

    // A vertex array over a vertex and an index buffer of its own, its attributes at
    // locations 0, 1, ... (bytes are colours, read as 0 to 1).
    struct Attribute {
        GLint size;
        GLenum type;
        std::size_t offset;
    };
    static void make_vertex_array(GLuint& vao, GLuint& vbo, GLuint& ebo, std::size_t stride,
                                  std::initializer_list<Attribute> attributes)
    {
        glGenVertexArrays(1, &vao);
        glGenBuffers(1, &vbo);
        glGenBuffers(1, &ebo);
        glBindVertexArray(vao);
        glBindBuffer(GL_ARRAY_BUFFER, vbo);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ebo);
        GLuint location = 0;
        for (const Attribute& a : attributes) {
            glEnableVertexAttribArray(location);
            glVertexAttribPointer(location++, a.size, a.type, a.type == GL_UNSIGNED_BYTE, static_cast<GLsizei>(stride),
                                  reinterpret_cast<void*>(a.offset));
        }
    }

    ~Impl()
    {
        glDeleteTextures(1, &font_texture);
        glDeleteBuffers(1, &vbo);
        glDeleteBuffers(1, &ebo);
        glDeleteVertexArrays(1, &vao);
        glDeleteBuffers(1, &line_vbo);
        glDeleteBuffers(1, &line_ebo);
        glDeleteVertexArrays(1, &line_vao);
        glDeleteBuffers(1, &quad_vbo);
        glDeleteBuffers(1, &quad_ebo);
        glDeleteVertexArrays(1, &quad_vao);
        glDeleteTextures(1, &picture_texture);
        ImGuiContext* previous = ImGui::GetCurrentContext();
        ImGui::DestroyContext(context);
        if (previous != context)
            ImGui::SetCurrentContext(previous);
    }

    // The boxes' pictures' texture, at kept_pictures' size; each picture is drawn a
    // texel a pixel.
    void make_picture_texture()
    {
        glBindTexture(GL_TEXTURE_2D, picture_texture);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kept_pictures.size(), kept_pictures.size(), 0, GL_BGRA, GL_UNSIGNED_BYTE,
                     nullptr);
    }

    void load_fonts(ImGuiIO& io)
    {
        io.Fonts->TexDesiredWidth = 2048;
        const std::string regular_file = find_font("DejaVuSans.ttf");
        const std::string bold_file = find_font("DejaVuSans-Bold.ttf");
        ImFontConfig config;
        config.OversampleH = 2;
        config.OversampleV = 1;
        if (regular_file.empty()) {
            // Dear ImGui's own font covers Latin-1, which Portuguese needs; it has one size.
            ImFont* f = io.Fonts->AddFontDefault();
            regular.push_back(f);
            bold.push_back(f);
            return;
        }
        font_file = regular_file;
        for (float size : regular_sizes)
            regular.push_back(io.Fonts->AddFontFromFileTTF(regular_file.c_str(), size, &config, glyph_ranges));
        for (float size : bold_sizes)
            bold.push_back(io.Fonts->AddFontFromFileTTF((bold_file.empty() ? regular_file : bold_file).c_str(), size,
                                                        &config, glyph_ranges));
    }

    ImFont* font_for(float size, bool strong) const
    {
        const auto& fonts = strong ? bold : regular;
        for (ImFont* f : fonts)
            if (f->FontSize >= size * 0.92f)
                return f;
        return fonts.back();
    }

    // --- drawing ---

    ImDrawList* list = nullptr;
    std::vector<ImVec2> points; // a drawing's path in window pixels, kept between paths
    std::vector<ImVec2> ends;   // its separate lines' ends, joined where they go on straight

    // What the frame paints, in runs of triangles drawn alike: Dear ImGui's (plain
    // fills, glyphs) in its list, the straight lines in their own, and rectangles in
    // theirs: plain fills, and pictures of boxes and of texts' lines. Mesa's software
    // rasterizer draws a 64 x 64 tile of the window that only rectangles touch (two
    // triangles each, in draws of whole rectangles, a plain colour or a texture and
    // nothing else that differs over them) on a path of its own: a plain one for some
    // six instructions a pixel, one from a texture for some thirty, where a triangle's
    // 4 x 4 blocks cost some fifty.
    enum class Kind : std::uint8_t { plain, glyphs, lines, fills, pictures };
    static bool in_quads(Kind k) { return k == Kind::fills || k == Kind::pictures; }
    struct Run {
        Kind kind;
        ImVec4 clip;
        unsigned vertex_offset; // added to Dear ImGui's indices
        unsigned first, count;  // indices of Dear ImGui's list, or lines or rectangles
    };
    std::vector<Run> runs;
    std::vector<UiRun> placed; // each run's state and screen area
    struct State {
        Kind kind;
        ImVec4 clip;
    };
    std::vector<State> states;
    unsigned painted = 0; // Dear ImGui's indices already in runs
    std::vector<LineVertex> line_vertices;
    std::vector<ImDrawVert> quads; // four corners a rectangle
    std::vector<std::uint32_t> list_indices, line_indices, quad_indices;
    // The frame's pictures of boxes and of texts' lines, whose rectangles take their
    // places and their texture's corners once the pictures are placed.
    struct FramePicture {
        unsigned quad;
        bool text;
        UiBoxStyle box;
        UiTextLine line;
        UiPicture place; // its place and size only
        std::string key; // what it depends on: the same key, the same pixels
    };
    std::vector<FramePicture> frame_pictures;
    std::vector<std::uint8_t> font_alpha; // the font texture's alpha, a byte a texel
    int font_width = 0, font_height = 0;

    // A rectangle from lo to hi, textured from uv_lo to uv_hi.
    void add_quad(ImVec2 lo, ImVec2 hi, ImVec2 uv_lo, ImVec2 uv_hi, ImU32 color)
    {
        for (const ImDrawVert& v : {ImDrawVert{lo, uv_lo, color}, ImDrawVert{ImVec2(hi.x, lo.y), ImVec2(uv_hi.x, uv_lo.y), color},
                                    ImDrawVert{hi, uv_hi, color}, ImDrawVert{ImVec2(lo.x, hi.y), ImVec2(uv_lo.x, uv_hi.y), color}})
            quads.push_back(v);
    }

    // A plain rectangle in its colour.
    void fill(ImVec2 lo, ImVec2 hi, ImU32 color)
    {
        if ((color & IM_COL32_A_MASK) == 0 || hi.x <= lo.x || hi.y <= lo.y)
            return;
        take_list(); // what was painted before it lies under it
        const unsigned first = static_cast<unsigned>(quads.size()) / 4;
        add_quad(lo, hi, ImVec2(0, 0), ImVec2(0, 0), color);
        add_run(Kind::fills, list->_CmdHeader.ClipRect, 0, first, 1, {lo.x, lo.y, hi.x, hi.y});
    }

    std::uint32_t state_of(Kind kind, const ImVec4& clip)
    {
        for (std::size_t i = 0; i < states.size(); ++i)
            if (states[i].kind == kind && states[i].clip.x == clip.x && states[i].clip.y == clip.y &&
                states[i].clip.z == clip.z && states[i].clip.w == clip.w)
                return static_cast<std::uint32_t>(i);
        states.push_back({kind, clip});
        return static_cast<std::uint32_t>(states.size() - 1);
    }

    void add_run(Kind kind, const ImVec4& clip, unsigned vertex_offset, unsigned first, unsigned count, UiArea area)
    {
        area = {std::max(area.x0, clip.x), std::max(area.y0, clip.y), std::min(area.x1, clip.z), std::min(area.y1, clip.w)};
        if (count == 0 || area.empty())
            return;
        runs.push_back({kind, clip, vertex_offset, first, count});
        placed.push_back({state_of(kind, clip), area});
    }

    // Takes what Dear ImGui's list gained since into runs: plain fills, which sample
    // only the atlas's white texel, apart from glyphs (drawn without the lookup, which
    // is some 40 % of the interface's cost on a software rasterizer, they look the same).
    void take_list()
    {
        const ImDrawList& l = *list;
        const unsigned end = static_cast<unsigned>(l.IdxBuffer.Size);
        const ImVec2 white = ImGui::GetIO().Fonts->TexUvWhitePixel;
        const ImTextureID atlas = ImGui::GetIO().Fonts->TexID;
        for (const ImDrawCmd& cmd : l.CmdBuffer) {
            const unsigned from = std::max(cmd.IdxOffset, painted), to = std::min(cmd.IdxOffset + cmd.ElemCount, end);
            if (from >= to || cmd.ClipRect.z <= cmd.ClipRect.x || cmd.ClipRect.w <= cmd.ClipRect.y)
                continue;
            const ImDrawIdx* idx = l.IdxBuffer.Data;
            const ImDrawVert* vtx = l.VtxBuffer.Data + cmd.VtxOffset;
            const auto plain = [&](unsigned triangle) {
                return cmd.GetTexID() == atlas && std::all_of(idx + triangle, idx + triangle + 3, [&](ImDrawIdx i) {
                           return vtx[i].uv.x == white.x && vtx[i].uv.y == white.y;
                       });
            };
            for (unsigned start = from; start < to;) {
                const bool run_plain = plain(start);
                UiArea area{FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX};
                unsigned stop = start;
                for (; stop < to && (stop == start || plain(stop) == run_plain); stop += 3)
                    for (unsigned k = stop; k < stop + 3; ++k) {
                        const ImVec2 p = vtx[idx[k]].pos;
                        area = {std::min(area.x0, p.x), std::min(area.y0, p.y), std::max(area.x1, p.x), std::max(area.y1, p.y)};
                    }
                add_run(run_plain ? Kind::plain : Kind::glyphs, cmd.ClipRect, cmd.VtxOffset, start, stop - start, area);
                start = stop;
            }
        }
        painted = end;
    }

    // Separate straight lines, each a rectangle that the line program smooths at its
    // edges; those wholly outside `bounds` are left out, each would cost the
    // rasterizer's setup for nothing (a map's streets run far past its edge).
    void lines(const std::vector<ImVec2>& at, Vec4 color, float width, const ScreenRect& bounds)
    {
        const ImU32 c = to_color(color);
        if ((c & IM_COL32_A_MASK) == 0)
            return;
        take_list();
        const float half_width = width * 0.5f, reach = half_width + 1.0f;
        const auto around = [&](ImVec2 a, ImVec2 b) {
            return UiArea{std::min(a.x, b.x) - reach, std::min(a.y, b.y) - reach, std::max(a.x, b.x) + reach,
                          std::max(a.y, b.y) + reach};
        };
        ends.clear();
        for (std::size_t i = 0; i + 1 < at.size(); i += 2)
            if (around(at[i], at[i + 1]).overlaps({bounds.x - 1.0f, bounds.y - 1.0f, bounds.x + bounds.width + 1.0f,
                                                   bounds.y + bounds.height + 1.0f}))
                ends.insert(ends.end(), {at[i], at[i + 1]});
        join_straight_on(ends);
        const unsigned first = static_cast<unsigned>(line_vertices.size());
        UiArea area{FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX};
        for (std::size_t i = 0; i < ends.size(); i += 2) {
            // Through pixels' centres as Dear ImGui draws a line.
            const ImVec2 a(ends[i].x + 0.5f, ends[i].y + 0.5f), b(ends[i + 1].x + 0.5f, ends[i + 1].y + 0.5f);
            const float length = std::hypot(b.x - a.x, b.y - a.y);
            if (length <= 0.0f)
                continue;
            const ImVec2 along((b.x - a.x) / length, (b.y - a.y) / length), across(-along.y, along.x);
            const ImVec2 centre((a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f);
            const float half_length = length * 0.5f;
            for (const auto& [u, v] : {std::pair(-1.0f, -1.0f), {1.0f, -1.0f}, {1.0f, 1.0f}, {-1.0f, 1.0f}}) {
                const float x = u * (half_length + 1.0f), y = v * reach;
                line_vertices.push_back({ImVec2(centre.x + along.x * x + across.x * y, centre.y + along.y * x + across.y * y),
                                         ImVec2(x, y), half_length, half_width, c});
            }
            const UiArea reached = around(a, b);
            area = {std::min(area.x0, reached.x0), std::min(area.y0, reached.y0), std::max(area.x1, reached.x1),
                    std::max(area.y1, reached.y1)};
        }
        const unsigned count = static_cast<unsigned>(line_vertices.size()) / 4 - first / 4;
        add_run(Kind::lines, list->_CmdHeader.ClipRect, 0, first / 4, count, area);
    }

    void box(const Box& b)
    {
        const float w = b.hi.x - b.lo.x, h = b.hi.y - b.lo.y;
        if (w <= 0.0f || h <= 0.0f)
            return;
        take_list(); // what was painted before it lies under it
        // As Dear ImGui rounds a rectangle: at most to a pixel short of half its side.
        const float radius = std::max(0.0f, std::min({b.rounding, w * 0.5f - 1.0f, h * 0.5f - 1.0f}));
        const UiBoxStyle style{b.lo.x, b.lo.y, b.hi.x, b.hi.y, radius, to_color(b.upper), to_color(b.lower),
                               b.drop, to_color({0, 0, 0, b.shadow}), b.outline_width, to_color(b.outline)};
        if (((style.upper | style.lower | style.shadow | style.outline) & IM_COL32_A_MASK) == 0)
            return;
        // Where its picture lies; it is painted, or found painted, when the frame is sent.
        FramePicture& picture = frame_picture(false, box_place(style));
        picture.box = style;
        // What it depends on: its style, its place cut to within a pixel.
        const float x = std::floor(style.x0), y = std::floor(style.y0);
        const UiBoxStyle within{style.x0 - x, style.y0 - y, style.x1 - x, style.y1 - y, style.radius, style.upper, style.lower,
                                style.drop, style.shadow, style.outline_width, style.outline};
        picture.key.assign(reinterpret_cast<const char*>(&within), sizeof within);
    }

    // A picture of the frame, the rectangles that show it: a box's edges from the
    // picture, above, below, left and right of its plain middle, and the middle's
    // halves plain; a text's line from its picture.
    FramePicture& frame_picture(bool text, UiPicture place)
    {
        const ImVec2 lo(static_cast<float>(place.x), static_cast<float>(place.y));
        const ImVec2 hi(lo.x + static_cast<float>(place.width), lo.y + static_cast<float>(place.height));
        const unsigned first = static_cast<unsigned>(quads.size()) / 4;
        for (int i = 0; i < (text ? 1 : 6); ++i)
            add_quad(lo, lo, ImVec2(0, 0), ImVec2(0, 0), IM_COL32_WHITE);
        const ImVec4 clip = list->_CmdHeader.ClipRect;
        add_run(Kind::pictures, clip, 0, first, text ? 1 : 4, {lo.x, lo.y, hi.x, hi.y});
        if (!text)
            add_run(Kind::fills, clip, 0, first + 4, 2, {lo.x, lo.y, hi.x, hi.y});
        frame_pictures.push_back({first, text, {}, {}, std::move(place), {}});
        return frame_pictures.back();
    }

    // Gives each of the frame's boxes its picture: found among those kept, or painted
    // and sent; when the texture is full it is emptied and the frame's boxes painted anew.
    void place_boxes()
    {
        bool emptied = false;
        for (bool again = true; again;) {
            again = false;
            for (FramePicture& picture : frame_pictures) {
                bool is_new = false;
                KeptPictures::Place* at = kept_pictures.find(picture.key, picture.place.width, picture.place.height, is_new);
                if (!at) {
                    // Emptied for this frame already, it is too small for the frame's boxes.
                    const int size = kept_pictures.size();
                    kept_pictures.clear(std::max({picture.place.width, picture.place.height, emptied ? 2 * size : 0}));
                    if (kept_pictures.size() != size)
                        make_picture_texture();
                    emptied = again = true;
                    break;
                }
                if (is_new) {
                    at->picture = picture.text ? paint_text_line(picture.line, {font_alpha.data(), font_width, font_height})
                                               : paint_box(picture.box);
                    const UiPicture& p = at->picture;
                    glBindTexture(GL_TEXTURE_2D, picture_texture);
                    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
                    glTexSubImage2D(GL_TEXTURE_2D, 0, at->x, at->y, p.width, p.height, GL_BGRA, GL_UNSIGNED_BYTE, p.bgra.data());
                    at->picture.bgra = {};
                }
                set_quads(picture, *at);
            }
        }
    }

    // Sets the corners of a picture's rectangles: from the picture on the texture the
    // rows above and below its plain middle and the columns left and right of it, and
    // the middle's two halves plain (a text's picture has no plain middle, and only
    // the first rectangle).
    void set_quads(const FramePicture& box, const KeptPictures::Place& at)
    {
        const UiPicture& p = at.picture;
        const float texel = 1.0f / static_cast<float>(kept_pictures.size());
        const auto piece = [&](unsigned quad, int x0, int y0, int x1, int y1) {
            ImDrawVert* corner = &quads[4 * quad];
            const ImVec2 lo(static_cast<float>(box.place.x + x0), static_cast<float>(box.place.y + y0));
            const ImVec2 hi(static_cast<float>(box.place.x + x1), static_cast<float>(box.place.y + y1));
            const ImVec2 uv_lo(static_cast<float>(at.x + x0) * texel, static_cast<float>(at.y + y0) * texel);
            const ImVec2 uv_hi(static_cast<float>(at.x + x1) * texel, static_cast<float>(at.y + y1) * texel);
            corner[0].pos = lo;
            corner[1].pos = ImVec2(hi.x, lo.y);
            corner[2].pos = hi;
            corner[3].pos = ImVec2(lo.x, hi.y);
            corner[0].uv = uv_lo;
            corner[1].uv = ImVec2(uv_hi.x, uv_lo.y);
            corner[2].uv = uv_hi;
            corner[3].uv = ImVec2(uv_lo.x, uv_hi.y);
        };
        const int w = p.width, h = p.height;
        const bool middle = p.inner_x0 < p.inner_x1;
        const int y0 = middle ? p.inner_y0 : h, y1 = middle ? p.inner_y1 : h;
        piece(box.quad, 0, 0, w, y0);
        if (box.text)
            return;
        piece(box.quad + 1, 0, y1, w, h);
        piece(box.quad + 2, 0, y0, p.inner_x0, y1);
        piece(box.quad + 3, p.inner_x1, y0, w, y1);
        piece(box.quad + 4, p.inner_x0, p.inner_y0, p.inner_x1, p.inner_middle);
        piece(box.quad + 5, p.inner_x0, p.inner_middle, p.inner_x1, p.inner_y1);
        for (unsigned k = 0; k < 4; ++k) {
            quads[4 * (box.quad + 4) + k].col = p.inner_upper;
            quads[4 * (box.quad + 5) + k].col = p.inner_lower;
        }
    }

    struct Line {
        const char* begin;
        const char* end;
        float width;
    };

    void text(const std::string& s, Vec4 color, float size, const ScreenRect& rect, bool fits,
              RectLayout::Alignment alignment, bool strong)
    {
        if (s.empty() || size < 1.0f || color.a <= 0.0f)
            return;
        ImFont* font = font_for(size, strong);
        const float scale = size / font->FontSize;
        std::vector<Line> lines;
        const char* p = s.data();
        const char* end = s.data() + s.size();
        while (p <= end) {
            const char* stop = std::find(p, end, '\n');
            const char* line_start = p;
            // Long lines wrap at word boundaries to the rectangle's width.
            while (!fits && rect.width > 0.0f && line_start < stop) {
                const char* wrap = font->CalcWordWrapPositionA(scale, line_start, stop, rect.width);
                if (wrap >= stop || wrap <= line_start)
                    break;
                lines.push_back({line_start, wrap, 0.0f});
                line_start = wrap;
                while (line_start < stop && *line_start == ' ')
                    ++line_start;
            }
            lines.push_back({line_start, stop, 0.0f});
            p = stop + 1;
        }
        float widest = 0.0f;
        for (Line& l : lines) {
            l.width = font->CalcTextSizeA(size, FLT_MAX, 0.0f, l.begin, l.end).x;
            widest = std::max(widest, l.width);
        }
        const float line_height = size;
        const float total = line_height * static_cast<float>(lines.size());
        const int a = static_cast<int>(alignment);
        const int column = fits ? 1 : a % 3; // 0 left, 1 centre, 2 right
        const int row = fits ? 1 : a / 3;    // 0 upper, 1 middle, 2 lower
        const float top = fits ? rect.y - total * 0.5f
                               : row == 0 ? rect.y : row == 1 ? rect.y + (rect.height - total) * 0.5f : rect.y + rect.height - total;
        // Light text gets a soft dark shadow, so that it reads over the 3D world too.
        const float luminance = 0.3f * color.r + 0.59f * color.g + 0.11f * color.b;
        const bool shadowed = luminance > 0.55f;
        const float drop = std::max(1.0f, size * 0.06f);
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const Line& l = lines[i];
            const float left = fits ? rect.x - l.width * 0.5f
                                    : column == 0 ? rect.x : column == 1 ? rect.x + (rect.width - l.width) * 0.5f : rect.x + rect.width - l.width;
            const ImVec2 at(std::round(left), std::round(top + line_height * static_cast<float>(i)));
            // The shadow half a drop to the right and a drop down, on whole pixels.
            glyph_line(font, size, at, color, l.begin, l.end,
                       shadowed ? ImVec2(std::floor(drop * 0.5f), std::floor(drop)) : ImVec2(0.0f, 0.0f));
        }
    }

    // A line of glyphs as Dear ImGui lays it out, at a whole pixel, each a rectangle of
    // the font's texture; with a shadow (`drop`, in whole pixels right and down, not
    // (0, 0)), the same rectangles under them first, black at half the text's alpha.
    void glyph_line(ImFont* font, float size, ImVec2 at, Vec4 color, const char* begin, const char* end, ImVec2 drop)
    {
        const ImU32 c = to_color(color);
        if ((c & IM_COL32_A_MASK) == 0)
            return;
        take_list();
        const ImVec4 clip = list->_CmdHeader.ClipRect;
        const float scale = size / font->FontSize;
        const bool shadowed = drop.x > 0.0f || drop.y > 0.0f;
        const ImU32 shadow = to_color({0.0f, 0.0f, 0.0f, color.a * 0.5f});
        float x = std::floor(at.x);
        const float y = std::floor(at.y);
        glyphs_of_line.clear();
        for (const char* s = begin; s < end;) {
            unsigned int ch = static_cast<unsigned char>(*s);
            if (ch < 0x80) {
                s += 1;
            } else {
                s += ImTextCharFromUtf8(&ch, s, end);
                if (ch == 0)
                    break;
            }
            if (ch < 32)
                continue;
            const ImFontGlyph* glyph = font->FindGlyph(static_cast<ImWchar>(ch));
            if (!glyph)
                continue;
            const ImVec2 lo(x + glyph->X0 * scale, y + glyph->Y0 * scale), hi(x + glyph->X1 * scale, y + glyph->Y1 * scale);
            x += glyph->AdvanceX * scale;
            if (!glyph->Visible || lo.x > clip.z || hi.x + drop.x < clip.x)
                continue;
            glyphs_of_line.push_back({glyph, lo, hi});
        }
        if (glyphs_of_line.empty())
            return;
        // Its picture, and what the picture depends on: the glyphs' places from its
        // first pixel, their texels, the colours and the drop.
        UiTextLine line;
        line.color = c;
        line.shadow = shadowed ? shadow : 0;
        line.drop_x = static_cast<int>(drop.x);
        line.drop_y = static_cast<int>(drop.y);
        for (const GlyphAt& g : glyphs_of_line)
            line.glyphs.push_back({g.lo.x, g.lo.y, g.hi.x, g.hi.y, g.glyph->U0, g.glyph->V0, g.glyph->U1, g.glyph->V1});
        FramePicture& picture = frame_picture(true, text_line_place(line));
        if (picture.place.width <= 0)
            return;
        std::string& key = picture.key;
        key.assign("text");
        const auto write = [&key](const auto& value) { key.append(reinterpret_cast<const char*>(&value), sizeof value); };
        write(line.color);
        write(line.shadow);
        write(line.drop_x);
        write(line.drop_y);
        for (UiGlyph g : line.glyphs) {
            g.x0 -= static_cast<float>(picture.place.x);
            g.x1 -= static_cast<float>(picture.place.x);
            g.y0 -= static_cast<float>(picture.place.y);
            g.y1 -= static_cast<float>(picture.place.y);
            write(g);
        }
        picture.line = std::move(line);
    }

    struct GlyphAt {
        const ImFontGlyph* glyph;
        ImVec2 lo, hi;
    };
    std::vector<GlyphAt> glyphs_of_line;

    void plain_image(const Image& image, const ScreenRect& r)
    {
        const ImU32 c = to_color(image.color);
        if (image.type != Image::Type::Filled) {
            fill(ImVec2(r.x, r.y), ImVec2(r.x + r.width, r.y + r.height), c);
            return;
        }
        const float f = image.fill_amount();
        if (f <= 0.0f)
            return;
        switch (image.fill_method) {
        case Image::FillMethod::Horizontal: {
            const float w = r.width * f;
            const float x0 = image.fill_origin == 1 ? r.x + r.width - w : r.x;
            fill(ImVec2(x0, r.y), ImVec2(x0 + w, r.y + r.height), c);
            break;
        }
        case Image::FillMethod::Vertical: {
            const float h = r.height * f;
            const float y0 = image.fill_origin == 1 ? r.y : r.y + r.height - h;
            fill(ImVec2(r.x, y0), ImVec2(r.x + r.width, y0 + h), c);
            break;
        }
        default: {
            // Radial fills sweep clockwise: a quarter from a corner, a half from the
            // bottom edge's middle, a whole turn from the top round the centre.
            Vec2 centre = r.center();
            float start = -pi * 0.5f, sweep = 2.0f * pi;
            if (image.fill_method == Image::FillMethod::Radial90) {
                centre = {r.x, r.y + r.height};
                sweep = pi * 0.5f;
            } else if (image.fill_method == Image::FillMethod::Radial180) {
                centre = {r.x + r.width * 0.5f, r.y + r.height};
                start = -pi;
                sweep = pi;
            }
            const float radius = std::hypot(r.width, r.height);
            list->PushClipRect(ImVec2(r.x, r.y), ImVec2(r.x + r.width, r.y + r.height), true);
            // The pieces meet edge to edge: smoothing their edges would show the seams.
            const ImDrawListFlags flags = list->Flags;
            list->Flags &= ~ImDrawListFlags_AntiAliasedFill;
            const int pieces = std::max(1, static_cast<int>(std::ceil(f * sweep / (pi * 0.25f))));
            for (int i = 0; i < pieces; ++i) {
                const float a0 = start + sweep * f * static_cast<float>(i) / static_cast<float>(pieces);
                const float a1 = start + sweep * f * static_cast<float>(i + 1) / static_cast<float>(pieces);
                list->PathLineTo(im(centre));
                list->PathArcTo(im(centre), radius, a0, a1, 8);
                list->PathFillConvex(c);
            }
            list->Flags = flags;
            list->PopClipRect();
        }
        }
    }

    void button(const Button& b, const Image& image, const ScreenRect& r, const UiInteraction& ui, float scale)
    {
        Vec4 c = image.color;
        if (!b.interactable)
            c = Vec4(glm::mix(Vec3(c), Vec3(0.5f), 0.55f), c.a * 0.7f);
        else if (contains(ui.pressed, &b))
            c = shade(c, 0.78f);
        else if (ui.hovered == &b)
            c = shade(c, 1.15f);
        // A lighter upper half reads as a raised face: white at 8 % of the face's alpha
        // over the face, drawn as one colour that blends to the same.
        const float white = 0.08f * c.a;
        const float upper_alpha = 1.0f - (1.0f - white) * (1.0f - c.a);
        const Vec4 upper = upper_alpha > 0.0f ? Vec4((Vec3(white) + (1.0f - white) * c.a * Vec3(c)) / upper_alpha, upper_alpha) : c;
        Box face{ImVec2(r.x, r.y), ImVec2(r.x + r.width, r.y + r.height), std::min(r.height * 0.3f, 14.0f * scale), upper, c};
        face.drop = std::max(1.0f, 3.0f * scale);
        face.shadow = 0.28f * c.a;
        face.outline_width = std::max(1.0f, scale);
        face.outline = Vec4(Vec3(shade(c, 0.7f)), c.a * 0.9f);
        box(face);
    }

    void slider(const Slider& s, const Image* image, const ScreenRect& r, const UiInteraction& ui, float scale)
    {
        const float range = s.max_value() - s.min_value();
        const float fraction = range != 0.0f ? (s.value() - s.min_value()) / range : 0.0f;
        const float radius = r.height * 0.5f;
        const float cy = r.y + r.height * 0.5f;
        const float thickness = std::max(4.0f * scale, r.height * 0.28f);
        const float x0 = r.x + radius, x1 = r.x + r.width - radius;
        const float hx = slider_handle_x(r, fraction);
        const Vec4 fill = image && image->enabled() ? image->color : accent;
        const ImVec2 track_lo(x0 - thickness * 0.5f, cy - thickness * 0.5f);
        const Vec4 track{0.0f, 0.0f, 0.0f, 0.4f};
        box({track_lo, ImVec2(x1 + thickness * 0.5f, cy + thickness * 0.5f), thickness, track, track});
        box({track_lo, ImVec2(hx, cy + thickness * 0.5f), thickness, fill, fill});
        const bool held = contains(ui.pressed, &s);
        const float knob = radius * (held ? 0.95f : 0.85f);
        const Vec4 face = held ? Vec4(0.88f, 0.9f, 0.93f, 1) : Vec4(1.0f);
        Box handle{ImVec2(hx - knob, cy - knob), ImVec2(hx + knob, cy + knob), knob, face, face};
        handle.drop = std::max(1.0f, 2.0f * scale);
        handle.shadow = 0.3f;
        handle.outline_width = std::max(1.5f, 2.0f * scale);
        handle.outline = fill;
        box(handle);
    }

    void input_field(const InputField& field, const Image* image, const Text* style, const ScreenRect& r,
                     const UiInteraction& ui, float scale, float seconds)
    {
        const bool focused = ui.focused == &field;
        const Vec4 background = image && image->enabled() ? image->color : Vec4(0.97f, 0.97f, 0.98f, 0.96f);
        Box frame{ImVec2(r.x, r.y), ImVec2(r.x + r.width, r.y + r.height), std::min(r.height * 0.25f, 10.0f * scale),
                  background, background};
        frame.outline_width = focused ? std::max(2.0f, 2.5f * scale) : std::max(1.0f, scale);
        frame.outline = focused ? accent : Vec4(0.0f, 0.0f, 0.0f, 0.3f);
        box(frame);
        const float size = (style ? style->font_size : 22.0f) * scale;
        const Vec4 color = style ? style->color : Vec4(0.1f, 0.1f, 0.12f, 1.0f);
        ImFont* font = font_for(size, false);
        const float pad = 12.0f * scale;
        const float inner_left = r.x + pad, inner_right = r.x + r.width - pad;
        const float width = font->CalcTextSizeA(size, FLT_MAX, 0.0f, field.text.c_str()).x;
        // The end of the text, where the caret is, stays in view.
        const float x = std::min(inner_left, inner_right - width - 2.0f * scale);
        const float y = std::round(r.y + (r.height - size) * 0.5f);
        list->PushClipRect(ImVec2(inner_left - 1.0f, r.y), ImVec2(inner_right + 2.0f * scale, r.y + r.height), true);
        list->AddText(font, size, ImVec2(std::round(x), y), to_color(color), field.text.c_str());
        // The caret blinks twice a second while the field has the keyboard.
        if (focused && ui.caret_visible && std::fmod(seconds, 1.0f) < 0.6f) {
            const float cx = std::round(x + width + 1.0f * scale);
            list->AddLine(ImVec2(cx, y + size * 0.05f), ImVec2(cx, y + size * 0.98f), to_color(color),
                          std::max(1.5f, 2.0f * scale));
        }
        list->PopClipRect();
    }

    void drawing(const Drawing& d, const ScreenRect& r, float scale)
    {
        list->PushClipRect(ImVec2(r.x, r.y), ImVec2(r.x + r.width, r.y + r.height), true);
        std::vector<ImVec2>& at = points;
        for (const Drawing::Path& path : d.paths) {
            at.resize(path.points.size());
            for (std::size_t i = 0; i < at.size(); ++i)
                at[i] = ImVec2(r.x + path.points[i].x * r.width, r.y + (1.0f - path.points[i].y) * r.height);
            const ImU32 c = to_color(path.color);
            const float width = std::max(1.0f, path.width * scale);
            const int n = static_cast<int>(at.size());
            switch (path.kind) {
            case Drawing::Path::Kind::Segments:
                lines(at, path.color, width, r);
                break;
            case Drawing::Path::Kind::Line:
                list->AddPolyline(at.data(), n, c, ImDrawFlags_None, width);
                break;
            case Drawing::Path::Kind::Shape: {
                // Dear ImGui smooths the edges of shapes that go round clockwise on screen.
                float area = 0.0f;
                for (int i = 0; i < n; ++i)
                    area += at[i].x * at[(i + 1) % n].y - at[(i + 1) % n].x * at[i].y;
                if (area < 0.0f)
                    std::reverse(at.begin(), at.end());
                fill_convex(*list, at.data(), n, c);
                break;
            }
                break;
            }
        }
        list->PopClipRect();
    }

    void element(const UiElement& e, const UiInteraction& ui, float seconds)
    {
        GameObject& o = *e.object;
        const Image* image = o.get_component<Image>();
        const Button* b = o.get_component<Button>();
        const Slider* s = o.get_component<Slider>();
        const InputField* field = o.get_component<InputField>();
        const Text* t = o.get_component<Text>();
        if (s && s->enabled()) {
            slider(*s, image, e.rect, ui, e.scale);
        } else if (field && field->enabled()) {
            input_field(*field, image, t, e.rect, ui, e.scale, seconds);
            return;
        } else if (image && image->enabled()) {
            if (b && b->enabled() && image->type != Image::Type::Filled)
                button(*b, *image, e.rect, ui, e.scale);
            else
                plain_image(*image, e.rect);
        }
        if (const Drawing* d = o.get_component<Drawing>(); d && d->enabled())
            drawing(*d, e.rect, e.scale);
        if (t && t->enabled()) {
            // Labels of buttons are bold.
            const GameObject* parent = o.parent();
            const bool strong = b || (parent && parent->get_component<Button>());
            text(t->text, t->color, t->font_size * e.scale, e.rect, e.fits_text, e.alignment, strong);
        }
    }

    // --- a frame like the last one ---

    // Everything element() draws from, written out: a frame whose writing is the last
    // one's draws the last frame's runs again, neither made nor sent anew (a HUD that
    // stands still costs only its draw calls).
    std::string inputs, last_inputs;
    bool drawn = false; // the runs of last_inputs are in the buffers

    template <class T> void write(const T& value) { inputs.append(reinterpret_cast<const char*>(&value), sizeof value); }
    void write(const std::string& text)
    {
        write(text.size());
        inputs += text;
    }
    void write_enabled(const Component* c) { write(static_cast<char>(c ? c->enabled() ? 2 : 1 : 0)); }

    void describe(const UiElement& e, const UiInteraction& ui, float seconds)
    {
        const GameObject& o = *e.object;
        write(&o);
        write(e.rect);
        write(e.scale);
        write(e.fits_text);
        write(e.alignment);
        if (const Image* image = o.get_component<Image>()) {
            write_enabled(image);
            write(image->color);
            write(image->type);
            write(image->fill_method);
            write(image->fill_origin);
            write(image->fill_amount());
        }
        const Button* b = o.get_component<Button>();
        write_enabled(b);
        if (b) {
            write(b->interactable);
            write(contains(ui.pressed, b));
            write(ui.hovered == b);
        }
        if (const Slider* s = o.get_component<Slider>()) {
            write_enabled(s);
            write(s->value());
            write(s->min_value());
            write(s->max_value());
            write(contains(ui.pressed, s));
        }
        if (const InputField* field = o.get_component<InputField>()) {
            write_enabled(field);
            write(field->text);
            write(ui.focused == field && ui.caret_visible && std::fmod(seconds, 1.0f) < 0.6f);
            write(ui.focused == field);
        }
        if (const Drawing* d = o.get_component<Drawing>()) {
            write_enabled(d);
            for (const Drawing::Path& path : d->paths) {
                write(path.kind);
                write(path.color);
                write(path.width);
                write(path.points.size());
                inputs.append(reinterpret_cast<const char*>(path.points.data()), path.points.size() * sizeof(Vec2));
            }
        }
        if (const Text* t = o.get_component<Text>()) {
            write_enabled(t);
            write(t->text);
            write(t->color);
            write(t->font_size);
            write(o.parent() && o.parent()->get_component<Button>());
        }
    }

    void begin()
    {
        runs.clear();
        placed.clear();
        states.clear();
        line_vertices.clear();
        quads.clear();
        frame_pictures.clear();
        painted = 0;
    }

    struct Draw {
        std::uint32_t state;
        unsigned first, count; // in the indices of the state's kind
    };
    std::vector<Draw> draws;

    // Puts the runs into draw calls, as few as their overlaps allow, and sends them.
    void prepare()
    {
        take_list();
        place_boxes();
        draws.clear();
        list_indices.clear();
        line_indices.clear();
        quad_indices.clear();
        for (const std::uint32_t i : ui_draw_order(placed)) {
            const Run& run = runs[i];
            std::vector<std::uint32_t>& indices = run.kind == Kind::lines ? line_indices : in_quads(run.kind) ? quad_indices : list_indices;
            const unsigned first = static_cast<unsigned>(indices.size());
            if (run.kind == Kind::lines || in_quads(run.kind))
                for (unsigned b = run.first; b < run.first + run.count; ++b)
                    for (unsigned corner : {0u, 1u, 2u, 0u, 2u, 3u})
                        indices.push_back(4 * b + corner);
            else
                for (unsigned k = run.first; k < run.first + run.count; ++k)
                    indices.push_back(run.vertex_offset + list->IdxBuffer[static_cast<int>(k)]);
            const unsigned count = static_cast<unsigned>(indices.size()) - first;
            if (!draws.empty() && draws.back().state == placed[i].state)
                draws.back().count += count;
            else
                draws.push_back({placed[i].state, first, count});
        }
        const auto upload = [](GLuint vao, GLuint vbo, const void* vertices, std::size_t vertex_bytes,
                               const std::vector<std::uint32_t>& indices) {
            glBindVertexArray(vao);
            glBindBuffer(GL_ARRAY_BUFFER, vbo);
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertex_bytes), vertices, GL_STREAM_DRAW);
            // The vertex array holds its index buffer.
            glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(std::uint32_t)),
                         indices.data(), GL_STREAM_DRAW);
        };
        upload(line_vao, line_vbo, line_vertices.data(), line_vertices.size() * sizeof(LineVertex), line_indices);
        upload(quad_vao, quad_vbo, quads.data(), quads.size() * sizeof(ImDrawVert), quad_indices);
        upload(vao, vbo, list->VtxBuffer.Data, static_cast<std::size_t>(list->VtxBuffer.Size) * sizeof(ImDrawVert),
               list_indices);
        glBindVertexArray(0);
    }

    // Draws what prepare() sent over the bound framebuffer.
    void render(int width, int height)
    {
        if (draws.empty())
            return;

        glEnable(GL_BLEND);
        glBlendEquation(GL_FUNC_ADD);
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glDisable(GL_CULL_FACE);
        glDisable(GL_DEPTH_TEST);
        glEnable(GL_SCISSOR_TEST);
        glViewport(0, 0, width, height);
        const float w = static_cast<float>(width), h = static_cast<float>(height);
        const Mat4 projection{{2.0f / w, 0, 0, 0}, {0, -2.0f / h, 0, 0}, {0, 0, -1, 0}, {-1, 1, 0, 1}};
        const GlProgram* bound = nullptr;
        for (GlProgram* p : {&program, &plain_program, &picture_program, &line_program}) {
            p->use();
            p->set("u_projection", projection);
            bound = p;
        }
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, font_texture);
        GLuint texture_bound = font_texture;
        glBindVertexArray(vao);
        GLuint vao_bound = vao;
        // What is drawn before the first draw of triangles other than rectangles (the
        // picture under the interface, and the rectangles of the first layers) is sent to
        // the rasterizer by itself, so that llvmpipe draws it on its path for rectangles
        // even in the tiles that such triangles touch afterwards.
        bool sent = false;
        for (const Draw& d : draws) {
            const State& state = states[d.state];
            const Kind kind = state.kind;
            if (!sent && !in_quads(kind)) {
                glFlush();
                sent = true;
            }
            const GlProgram* wanted = kind == Kind::lines                          ? &line_program
                                      : kind == Kind::plain || kind == Kind::fills  ? &plain_program
                                      : kind == Kind::pictures                      ? &picture_program
                                                                                    : &program;
            if (wanted != bound) {
                wanted->use();
                bound = wanted;
            }
            const GLuint wanted_vao = kind == Kind::lines ? line_vao : in_quads(kind) ? quad_vao : vao;
            if (wanted_vao != vao_bound) {
                glBindVertexArray(wanted_vao);
                vao_bound = wanted_vao;
            }
            const GLuint wanted_texture = kind == Kind::pictures ? picture_texture : font_texture;
            if (wanted_texture != texture_bound) {
                glBindTexture(GL_TEXTURE_2D, wanted_texture);
                texture_bound = wanted_texture;
            }
            const ImVec4 clip = state.clip;
            glScissor(static_cast<GLint>(clip.x), static_cast<GLint>(h - clip.w), static_cast<GLsizei>(clip.z - clip.x),
                      static_cast<GLsizei>(clip.w - clip.y));
            glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(d.count), GL_UNSIGNED_INT,
                           reinterpret_cast<void*>(static_cast<std::size_t>(d.first) * sizeof(std::uint32_t)));
        }
        glBindVertexArray(0);
        glDisable(GL_SCISSOR_TEST);
        glDisable(GL_BLEND);
    }
};

UiPainter::UiPainter() : m(std::make_unique<Impl>()) {}
UiPainter::~UiPainter() = default;

const std::string& UiPainter::font_file() const { return m->font_file; }

bool UiPainter::has_glyph(char32_t c) const
{
    return m->regular.front()->FindGlyphNoFallback(static_cast<ImWchar>(c)) != nullptr;
}

void UiPainter::paint(World& world, int width, int height, const UiInteraction& interaction, float seconds)
{
    if (width <= 0 || height <= 0)
        return;
    const std::vector<UiElement> elements = layout_ui(world, static_cast<float>(width), static_cast<float>(height));
    m->inputs.clear();
    m->write(width);
    m->write(height);
    for (const UiElement& e : elements)
        m->describe(e, interaction, seconds);
    if (!m->drawn || m->inputs != m->last_inputs) {
        ImGuiContext* previous = ImGui::GetCurrentContext();
        ImGui::SetCurrentContext(m->context);
        ImGuiIO& io = ImGui::GetIO();
        io.DisplaySize = ImVec2(static_cast<float>(width), static_cast<float>(height));
        io.DeltaTime = 1.0f / 60.0f;
        ImGui::NewFrame();
        m->list = ImGui::GetBackgroundDrawList();
        m->begin();
        for (const UiElement& e : elements)
            m->element(e, interaction, seconds);
        m->prepare();
        ImGui::Render();
        m->list = nullptr;
        ImGui::SetCurrentContext(previous);
        std::swap(m->inputs, m->last_inputs);
        m->drawn = true;
    }
    m->render(width, height);
}

}
