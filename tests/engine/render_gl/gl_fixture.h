/*
 * Keeps one hidden window and one renderer for all the test classes built on it, and turns a small
 * scene into a picture a test can measure. The suite's setup opens them once; each test's setup
 * then makes the context current and resets the quality settings, or skips with the stored reason.
 * A test adds objects through the building helpers, calls render, and samples or compares the
 * pictures it gets back. on_screen joins the two halves: it projects a world point through the
 * main camera to the pixel where the picture should show it.
 */
#pragma once
// A world drawn by the OpenGL renderer off screen (SDL's offscreen driver, Mesa's
// llvmpipe where there is no GPU), with helpers that build small scenes and read
// the picture back. One context serves the whole test program; a test skips, with
// the reason, only where no OpenGL 3.3 context can be made at all.
//
// AVENIDA_TEST_PICTURES=DIR writes each rendered picture to DIR/<test>.png.
#include "engine/app/window.h"
#include "engine/render/light.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/opengl/camera.h"
#include "engine/render/opengl/gl_renderer.h"
#include "engine/render/opengl/mesh.h"
#include "engine/render/quality_settings.h"
#include "tests/support/world_fixture.h"

#include <cstdlib>
#include <filesystem>
#include <glm/gtc/matrix_transform.hpp>
#include <memory>
#include <string>

namespace av::test {

class GlTest : public WorldTest {
protected:
    // Runs once for each test class derived from this one, so it returns early after the first
    // try: a renderer means it worked, a reason that it failed, and a failure is not tried again.
    static void SetUpTestSuite()
    {
        if (s_renderer || !s_reason.empty())
            return;
        if (!std::getenv("XDG_RUNTIME_DIR")) {
            static const std::string dir = (std::filesystem::temp_directory_path() / "avenida-xdg").string();
            std::filesystem::create_directories(dir);
            // The runtime folder must belong to its user alone. It has to exist before its
            // permissions can be set, so the order matters.
            std::filesystem::permissions(dir, std::filesystem::perms::owner_all);
            setenv("XDG_RUNTIME_DIR", dir.c_str(), 0);
        }
        // The window is there for its context; 64 x 64 does not limit the pictures, whose size is
        // given to render. The renderer needs that context, so it is made only once the window is
        // open.
        s_window = Window::open(WindowOptions::hidden(64, 64), s_reason);
        if (s_window)
            s_renderer = std::make_unique<GlRenderer>();
    }

    void SetUp() override
    {
        if (!s_renderer)
            GTEST_SKIP() << "no OpenGL 3.3 context: " << s_reason;
        // Another window opened since the last test may have left its own context current.
        s_window->make_current();
        // The settings are shared by the whole program, so they are reset both before and after a
        // test, and a change made by one cannot reach the next.
        QualitySettings::reset();
    }
    void TearDown() override { QualitySettings::reset(); }

    GlRenderer& renderer() { return *s_renderer; }

    Picture render(int width = 320, int height = 180)
    {
        Picture p = s_renderer->render_picture(world, width, height);
        if (const char* dir = std::getenv("AVENIDA_TEST_PICTURES"); dir && *dir) {
            const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
            // The count tells apart several pictures of one test and starts again at 0 with the
            // next, since each test gets a new fixture: Suite.Test-0.png, Suite.Test-1.png.
            std::string name = std::string(info->test_suite_name()) + "." + info->name() + "-" + std::to_string(m_pictures++);
            for (char& c : name)
                if (c == '/')
                    c = '_';
            p.write_png(std::filesystem::path(dir) / (name + ".png"));
        }
        return p;
    }

    // --- building ---

    GameObject& camera(Vec3 position, Vec3 euler_degrees, Vec4 sky = Vec4(0.45f, 0.66f, 0.9f, 1.0f))
    {
        GameObject& o = make("Camera");
        o.transform.set_local_position(position);
        o.transform.set_local_rotation(euler(euler_degrees));
        o.add_component<Camera>().background = sky;
        live(o);
        return o;
    }

    // A camera at `position` looking at `target`.
    GameObject& camera_looking(Vec3 position, Vec3 target)
    {
        GameObject& o = camera(position, Vec3(0.0f));
        // Replaces the zero rotation passed above. The target must differ from the position, as
        // their difference is the direction to look in.
        o.transform.set_local_rotation(look_rotation(target - position));
        return o;
    }

    GameObject& sun(Vec3 euler_degrees, Light::Shadows shadows = Light::Shadows::Soft)
    {
        GameObject& o = make("Sol");
        o.transform.set_local_rotation(euler(euler_degrees));
        o.add_component<Light>().shadows = shadows;
        live(o);
        return o;
    }

    GameObject& shape(const std::string& name, Mesh::Shape mesh, Vec3 position, Vec3 scale, Vec4 color,
                      GameObject* parent = nullptr)
    {
        GameObject& o = make(name, parent);
        o.transform.set_local_position(position);
        o.transform.set_local_scale(scale);
        o.add_component<MeshFilter>().mesh = mesh;
        o.add_component<MeshRenderer>().set_shared_material(material(color));
        // A child is left to go live with its parent, so the caller brings the parent to life
        // after adding the children. Position and scale are then in the parent's space.
        if (!parent)
            live(o);
        return o;
    }

    static std::shared_ptr<Material> material(Vec4 color)
    {
        // A new material on every call, so changing one shape's colour leaves the others alone.
        auto m = std::make_shared<Material>();
        m->color = color;
        return m;
    }

    // Where a world point lands in a picture of this size, from the top left.
    Vec2 on_screen(Vec3 point, int width, int height)
    {
        // Needs a live main camera, and a point in front of it, since the division by w means
        // nothing for one behind.
        Camera* cam = Camera::main(world);
        const float aspect = static_cast<float>(width) / static_cast<float>(height);
        const Vec4 clip = cam->projection(aspect, cam->far_clip) * cam->view() * Vec4(point, 1.0f);
        const Vec2 ndc = Vec2(clip) / clip.w;
        // Normalised y runs up and picture rows run down, hence the flipped sign: in 320 x 180,
        // (0, 0) lands on (160, 90) and y = 1 on row 0.
        return {(ndc.x * 0.5f + 0.5f) * static_cast<float>(width), (0.5f - ndc.y * 0.5f) * static_cast<float>(height)};
    }

    // --- reading pictures ---

    static Vec3 rgb(const Picture& p, Vec2 at)
    {
        // Fractions are cut off, so (160.7, 90.2) reads pixel (160, 90).
        const glm::u8vec4 c = p.at(static_cast<int>(at.x), static_cast<int>(at.y));
        return Vec3(c) / 255.0f;
    }
    static float brightness(const Picture& p, Vec2 at)
    {
        const Vec3 c = rgb(p, at);
        // A plain mean of the channels, not weighted for the eye: pure green gives a third.
        return (c.r + c.g + c.b) / 3.0f;
    }
    // Pixels whose colour differs by more than `tolerance` (0 to 255) in some channel.
    static int differing_pixels(const Picture& a, const Picture& b, int tolerance = 8)
    {
        int n = 0;
        for (std::size_t i = 0; i + 3 < a.rgba.size() && i + 3 < b.rgba.size(); i += 4)
            for (std::size_t c = 0; c < 3; ++c)
                if (std::abs(static_cast<int>(a.rgba[i + c]) - static_cast<int>(b.rgba[i + c])) > tolerance) {
                    ++n;
                    // Counts a pixel once however many channels differ. Alpha is not compared, and
                    // a difference equal to the tolerance does not count: at 8, it takes 9.
                    break;
                }
        return n;
    }

private:
    // Declared before the renderer so that it is destroyed after it, while the context still
    // exists.
    static inline std::unique_ptr<Window> s_window;
    static inline std::unique_ptr<GlRenderer> s_renderer;
    static inline std::string s_reason;
    int m_pictures = 0;
};

}
