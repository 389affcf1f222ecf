#pragma once
// The OpenGL 3.3 renderer: the world's 3D objects through its main camera at the
// quality level's resolution, anti-aliasing, shadows and draw distance, scaled to
// the window, then the interface on top at the window's own resolution. Needs a
// current OpenGL 3.3 core context for its whole life.
#include "engine/render/opengl/gl_program.h"
#include "engine/render/opengl/picture.h"
#include "engine/render/opengl/renderer.h"
#include "engine/render/opengl/scene_renderer.h"
#include "engine/render/opengl/ui_painter.h"

#include <map>

namespace av {

class GlRenderer final : public Renderer {
public:
    GlRenderer();
    ~GlRenderer() override;

    // Draws into the window's framebuffer.
    void render(World& world, int width, int height) override;
    void render_into(World& world, int width, int height, GLuint framebuffer);
    // Draws into a picture of its own, whatever the window's size.
    Picture render_picture(World& world, int width, int height);

    // What the interface shows of the player's use of it, and the clock the caret blinks by.
    void set_interaction(UiInteraction interaction, float seconds);

    SceneRenderer& scene() { return m_scene; }
    UiPainter& ui() { return m_ui; }

private:
    // A picture without samples is drawn into a texture, which the scaling up samples.
    struct Target {
        GLuint fbo = 0, color = 0, depth = 0;
        int width = 0, height = 0, samples = 0;
        bool with_depth = false;
    };
    void ensure(Target& t, int width, int height, int samples, bool with_depth);
    static void release(Target& t);
    // Fills the bound framebuffer's viewport with the picture, scaled.
    void scale_up(const Target& picture);
    // The anti-aliasing samples to draw with for the level's wish.
    int supported_samples(int wanted);

    SceneRenderer m_scene;
    UiPainter m_ui;
    GlProgram m_scale_up;
    GLuint m_scale_up_vao = 0;
    Target m_draw, m_resolve, m_picture;
    int m_max_samples = 0;
    std::map<int, int> m_samples_given; // samples asked for, samples the driver gives
    UiInteraction m_interaction;
    float m_seconds = 0.0f;
};

}
