#include "engine/render/opengl/gl_renderer.h"
#include "engine/render/opengl/shaders.h"

#include <cmath>
#include <cstring>
#include <stdexcept>

namespace av {

GlRenderer::GlRenderer() : m_scale_up(shaders::scale_up_vertex, shaders::scale_up_fragment, "scale up")
{
    glGetIntegerv(GL_MAX_SAMPLES, &m_max_samples);
    glGenVertexArrays(1, &m_scale_up_vao);
    m_scale_up.use();
    m_scale_up.set("u_picture", 0);
}

GlRenderer::~GlRenderer()
{
    glDeleteVertexArrays(1, &m_scale_up_vao);
    release(m_draw);
    release(m_resolve);
    release(m_picture);
}

void GlRenderer::release(Target& t)
{
    if (t.fbo)
        glDeleteFramebuffers(1, &t.fbo);
    if (t.color && t.samples > 0)
        glDeleteRenderbuffers(1, &t.color);
    else if (t.color)
        glDeleteTextures(1, &t.color);
    if (t.depth)
        glDeleteRenderbuffers(1, &t.depth);
    t = Target{};
}

void GlRenderer::ensure(Target& t, int width, int height, int samples, bool with_depth)
{
    if (t.fbo && t.width == width && t.height == height && t.samples == samples && t.with_depth == with_depth)
        return;
    release(t);
    t.width = width;
    t.height = height;
    t.samples = samples;
    t.with_depth = with_depth;
    glGenFramebuffers(1, &t.fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, t.fbo);
    if (samples > 0) {
        glGenRenderbuffers(1, &t.color);
        glBindRenderbuffer(GL_RENDERBUFFER, t.color);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, width, height);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, t.color);
    } else {
        glGenTextures(1, &t.color);
        glBindTexture(GL_TEXTURE_2D, t.color);
        // Stored blue first, as a window's pixels are (an unsized format keeps the order
        // of the pixels given): Mesa's software rasterizer scales such a picture up into
        // the window on a path of its own for tiles that only rectangles touch, cheaper.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.color, 0);
    }
    if (with_depth) {
        glGenRenderbuffers(1, &t.depth);
        glBindRenderbuffer(GL_RENDERBUFFER, t.depth);
        // Float depths: a software renderer tests them as they are stored, where it
        // unpacks 24-bit ones first.
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH_COMPONENT32F, width, height);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, t.depth);
    }
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
        throw std::runtime_error("the renderer's framebuffer of " + std::to_string(width) + " x " +
                                 std::to_string(height) + " is incomplete");
}

int GlRenderer::supported_samples(int wanted)
{
    wanted = std::clamp(wanted, 0, m_max_samples);
    if (wanted == 0)
        return 0;
    auto known = m_samples_given.find(wanted);
    if (known == m_samples_given.end()) {
        GLuint probe = 0;
        glGenRenderbuffers(1, &probe);
        glBindRenderbuffer(GL_RENDERBUFFER, probe);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, wanted, GL_RGBA8, 16, 16);
        GLint given = 0;
        glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_SAMPLES, &given);
        glDeleteRenderbuffers(1, &probe);
        known = m_samples_given.emplace(wanted, given).first;
    }
    // A driver that rounds the samples up (Mesa's software renderer has only 4) would
    // make a level cost what the next one does: that level goes without.
    return known->second == wanted ? wanted : 0;
}

void GlRenderer::set_interaction(UiInteraction interaction, float seconds)
{
    m_interaction = std::move(interaction);
    m_seconds = seconds;
}

void GlRenderer::render(World& world, int width, int height) { render_into(world, width, height, 0); }

void GlRenderer::render_into(World& world, int width, int height, GLuint framebuffer)
{
    if (width <= 0 || height <= 0)
        return;
    const QualityPreset& preset = QualitySettings::current();
    // The 3D picture is drawn at the level's share of the window and scaled up to it;
    // the interface keeps the window's full resolution.
    const float scale = clamp(preset.resolution_scale, 0.25f, 1.0f);
    const int w = std::max(1, static_cast<int>(std::lround(static_cast<float>(width) * scale)));
    const int h = std::max(1, static_cast<int>(std::lround(static_cast<float>(height) * scale)));
    const int samples = supported_samples(preset.anti_aliasing);
    ensure(m_draw, w, h, samples, true);
    m_scene.draw(world, w, h, m_draw.fbo, preset, QualitySettings::shadows());

    if (w == width && h == height) {
        // Copied into the window as it is, its samples resolved on the way: a picture
        // resolved by itself first would be one more pass over every pixel.
        glBindFramebuffer(GL_READ_FRAMEBUFFER, m_draw.fbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer);
        glBlitFramebuffer(0, 0, w, h, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    } else {
        const Target* picture = &m_draw;
        if (samples > 0) {
            ensure(m_resolve, w, h, 0, false);
            glBindFramebuffer(GL_READ_FRAMEBUFFER, m_draw.fbo);
            glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m_resolve.fbo);
            glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
            picture = &m_resolve;
        }
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glViewport(0, 0, width, height);
        scale_up(*picture);
    }
    m_ui.paint(world, width, height, m_interaction, m_seconds);
}

// Drawn as a rectangle with a sampling shader rather than by glBlitFramebuffer: on
// Mesa's software rasterizer the driver's own blit costs a quarter more for the same
// bilinear pixels.
void GlRenderer::scale_up(const Target& picture)
{
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glDisable(GL_SCISSOR_TEST);
    m_scale_up.use();
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, picture.color);
    glBindVertexArray(m_scale_up_vao);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glBindVertexArray(0);
}

Picture GlRenderer::render_picture(World& world, int width, int height)
{
    Picture picture;
    if (width <= 0 || height <= 0)
        return picture;
    ensure(m_picture, width, height, 0, false);
    render_into(world, width, height, m_picture.fbo);
    picture.width = width;
    picture.height = height;
    picture.rgba.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    std::vector<std::uint8_t> rows(picture.rgba.size());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m_picture.fbo);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
    // OpenGL reads from the bottom row up.
    const std::size_t row = static_cast<std::size_t>(width) * 4;
    for (int y = 0; y < height; ++y)
        std::memcpy(&picture.rgba[static_cast<std::size_t>(y) * row],
                    &rows[static_cast<std::size_t>(height - 1 - y) * row], row);
    for (std::size_t i = 3; i < picture.rgba.size(); i += 4)
        picture.rgba[i] = 255;
    return picture;
}

}
