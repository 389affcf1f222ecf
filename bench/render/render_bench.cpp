// Frames per second of the OpenGL renderer at each quality level, 1280 x 720 off
// screen (Mesa's llvmpipe where there is no GPU), in a town of about 60 buildings
// with 100 cars driving through it, the sun's shadows and a HUD; and the CPU cost
// of the same frame without rendering.
//
//   build/bench/render/render_bench --benchmark_counters_tabular=true
#include "engine/app/window.h"
#include "engine/core/world.h"
#include "engine/render/light.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/opengl/camera.h"
#include "engine/render/opengl/gl.h"
#include "engine/render/opengl/gl_renderer.h"
#include "engine/render/opengl/mesh.h"
#include "engine/render/quality_settings.h"
#include "engine/ui/rect_layout.h"
#include "engine/ui/widgets.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <iostream>

namespace {

using namespace av;

constexpr int width = 1280, height = 720;

// Drives round a loop of the town's streets, as the traffic would.
class Driving : public Component {
    AV_COMPONENT(Driving)
public:
    float angle = 0.0f;
    float radius = 40.0f;
    float speed = 0.2f; // radians a second
    void update() override
    {
        angle += speed * time().delta;
        transform().local_position = Vec3(std::cos(angle) * radius, 0.0f, std::sin(angle) * radius + 60.0f);
        transform().local_rotation = angle_axis(-glm::degrees(angle), world_up);
    }
};

std::shared_ptr<Material> paint(Vec4 color)
{
    auto m = std::make_shared<Material>();
    m->color = color;
    return m;
}

GameObject& part(World& world, GameObject* parent, Mesh::Shape mesh, Vec3 position, Vec3 scale,
                 std::shared_ptr<Material> material)
{
    GameObject& o = world.create_object("Parte", parent);
    o.transform.local_position = position;
    o.transform.local_scale = scale;
    o.add_component<MeshFilter>().mesh = mesh;
    o.add_component<MeshRenderer>().set_shared_material(std::move(material));
    return o;
}

void build_town(World& world, bool with_hud)
{
    GameObject& camera = world.create_object("Camera");
    camera.transform.local_position = Vec3(0, 12, -30);
    camera.transform.local_rotation = euler(16, 0, 0);
    camera.add_component<Camera>();
    world.bring_to_life(camera);
    GameObject& sun = world.create_object("Sol");
    sun.transform.local_rotation = euler(50, -30, 0);
    sun.add_component<Light>().shadows = Light::Shadows::Soft;
    world.bring_to_life(sun);

    GameObject& town = world.create_object("Cidade");
    part(world, &town, Mesh::Shape::Plane, {0, 0, 60}, {500, 1, 500}, paint({0.45f, 0.5f, 0.42f, 1}));
    auto asphalt = paint({0.22f, 0.22f, 0.24f, 1});
    for (int i = -2; i <= 2; ++i) {
        part(world, &town, Mesh::Shape::Box, {i * 40.0f, 0.01f, 60}, {10, 0.02f, 300}, asphalt);
        part(world, &town, Mesh::Shape::Box, {0, 0.012f, 60 + i * 40.0f}, {300, 0.02f, 10}, asphalt);
    }
    const Vec4 walls[] = {{0.8f, 0.75f, 0.65f, 1}, {0.65f, 0.7f, 0.78f, 1}, {0.85f, 0.6f, 0.5f, 1}};
    int b = 0;
    for (int x = -2; x < 2; ++x)
        for (int z = -2; z < 2; ++z)
            for (int k = 0; k < 4; ++k, ++b) {
                const float h = 6.0f + static_cast<float>((b * 7) % 5) * 4.0f;
                const Vec3 at(x * 40.0f + 20.0f + (k % 2 ? 8.0f : -8.0f), h * 0.5f, 60 + z * 40.0f + 20.0f + (k / 2 ? 8.0f : -8.0f));
                part(world, &town, Mesh::Shape::Box, at, {12, h, 12}, paint(walls[b % 3]));
            }
    world.bring_to_life(town);

    const Vec4 colours[] = {{0.8f, 0.1f, 0.1f, 1}, {0.1f, 0.3f, 0.8f, 1}, {0.9f, 0.9f, 0.9f, 1}, {0.1f, 0.1f, 0.1f, 1}};
    auto wheel = paint(Vec4(1.0f));
    for (int i = 0; i < 100; ++i) {
        GameObject& car = world.create_object("Carro" + std::to_string(i));
        car.tag = "AI";
        auto& d = car.add_component<Driving>();
        d.angle = static_cast<float>(i) * 0.0628f * 2.0f;
        d.radius = 20.0f + static_cast<float>(i % 4) * 20.0f;
        part(world, &car, Mesh::Shape::CarBody, {0, 0.85f, 0}, {1.8f, 1.3f, 4.2f}, paint(colours[i % 4]));
        for (float sx : {-0.85f, 0.85f})
            for (float sz : {-1.35f, 1.35f})
                part(world, &car, Mesh::Shape::Wheel, {sx, 0.35f, sz}, {0.3f, 0.7f, 0.7f}, wheel);
        world.bring_to_life(car);
    }

    if (!with_hud)
        return;
    GameObject& hud = world.create_object("HUD");
    hud.layer = 5;
    GameObject& money = world.create_object("Dinheiro", &hud);
    auto& r = money.add_component<RectLayout>();
    r.anchor_min = r.anchor_max = r.pivot = Vec2(0, 1);
    r.size = Vec2(400, 60);
    r.offset = Vec2(24, -20);
    r.text_alignment = RectLayout::Alignment::MiddleLeft;
    money.add_component<Text>().text = "R$ 1.035.000";
    for (int i = 0; i < 6; ++i) {
        GameObject& button = world.create_object("Botao", &hud);
        button.transform.local_position = Vec3(-500.0f + i * 200.0f, -300.0f, 0.0f);
        button.add_component<Image>().color = Vec4(0.15f, 0.35f, 0.75f, 1);
        button.add_component<Button>();
        world.create_object("Rotulo", &button).add_component<Text>().text = "Porta " + std::to_string(i);
    }
    GameObject& slider = world.create_object("Suspensao", &hud);
    slider.transform.local_position = Vec3(480, 0, 0);
    slider.add_component<Slider>().set_value(0.4f);
    world.bring_to_life(hud);
}

double process_cpu_seconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// One offscreen context for the whole run.
struct Gl {
    std::unique_ptr<Window> window;
    std::unique_ptr<GlRenderer> renderer;
    GLuint fbo = 0, color = 0;
    std::string error;

    Gl()
    {
        WindowOptions o;
        o.visible = false;
        o.offscreen = true;
        o.vsync = false;
        o.width = 64;
        o.height = 64;
        window = Window::open(o, error);
        if (!window)
            return;
        renderer = std::make_unique<GlRenderer>();
        glGenFramebuffers(1, &fbo);
        glGenRenderbuffers(1, &color);
        glBindRenderbuffer(GL_RENDERBUFFER, color);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
    }
};

Gl& gl()
{
    static Gl g;
    return g;
}

// A whole frame: the world's frame, the picture, and the wait for it to be drawn.
void Frame(benchmark::State& state, int level, ShadowSetting shadows, bool with_hud)
{
    Gl& g = gl();
    if (!g.renderer) {
        state.SkipWithError(("no OpenGL context: " + g.error).c_str());
        return;
    }
    QualitySettings::reset();
    QualitySettings::set_level(level);
    QualitySettings::set_shadows(shadows);
    World world;
    build_town(world, with_hud);
    for (int i = 0; i < 3; ++i) { // start steps, uploads
        world.frame(1.0f / 60.0f);
        g.renderer->render_into(world, width, height, g.fbo);
    }
    glFinish();
    const double cpu_before = process_cpu_seconds();
    for (auto _ : state) {
        world.frame(1.0f / 60.0f);
        g.renderer->render_into(world, width, height, g.fbo);
        glFinish();
    }
    const double cpu = process_cpu_seconds() - cpu_before;
    const SceneStats& s = g.renderer->scene().stats();
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    // The work of every thread (the rasterizer's too): what a frame costs whatever else
    // the machine is doing.
    state.counters["cpu_ms_all_threads"] = cpu * 1000.0 / static_cast<double>(state.iterations());
    state.counters["drawn"] = s.drawn;
    state.counters["draws"] = s.batches + s.shadow_batches;
    state.counters["casters"] = s.shadow_casters;
    QualitySettings::reset();
}

void Low(benchmark::State& s) { Frame(s, 0, ShadowSetting::Disable, true); }
void Medium(benchmark::State& s) { Frame(s, 1, ShadowSetting::HardOnly, true); }
void High(benchmark::State& s) { Frame(s, 2, ShadowSetting::All, true); }
// Where the time goes: the high level without its shadows, and without the HUD.
void HighWithoutShadows(benchmark::State& s) { Frame(s, 2, ShadowSetting::Disable, true); }
void HighWithoutHud(benchmark::State& s) { Frame(s, 2, ShadowSetting::All, false); }
// The low level's shadow setting at 2, as a scene that writes it every frame would have it.
void LowWithSoftShadows(benchmark::State& s) { Frame(s, 0, ShadowSetting::All, true); }
BENCHMARK(Low)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(Medium)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(High)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(HighWithoutShadows)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(HighWithoutHud)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(LowWithSoftShadows)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

// The same frame without rendering: the world's frame alone.
void WorldFrameWithoutRendering(benchmark::State& state)
{
    World world;
    build_town(world, true);
    world.frame(1.0f / 60.0f);
    for (auto _ : state)
        world.frame(1.0f / 60.0f);
}
BENCHMARK(WorldFrameWithoutRendering)->Unit(benchmark::kMicrosecond);

// The renderer's own CPU work of a frame: gathering, culling, batching (no GL calls).
void RendererCpuWork(benchmark::State& state)
{
    Gl& g = gl();
    if (!g.renderer) {
        state.SkipWithError(("no OpenGL context: " + g.error).c_str());
        return;
    }
    World world;
    build_town(world, true);
    world.frame(1.0f / 60.0f);
    const QualityPreset& high = QualitySettings::presets()[2];
    for (auto _ : state)
        g.renderer->scene().prepare(world, width, height, high, ShadowSetting::All);
}
BENCHMARK(RendererCpuWork)->Unit(benchmark::kMicrosecond);

}

// AVENIDA_BENCH_PICTURES=DIR writes the town as each level draws it: DIR/town-0.png ...
void write_pictures(const char* dir)
{
    Gl& g = gl();
    if (!g.renderer)
        return;
    for (int level = 0; level < 3; ++level) {
        QualitySettings::reset();
        QualitySettings::set_level(level);
        World world;
        build_town(world, true);
        for (int i = 0; i < 3; ++i)
            world.frame(1.0f / 60.0f);
        g.renderer->render_picture(world, width, height)
            .write_png(std::string(dir) + "/town-" + std::to_string(level) + ".png");
    }
    QualitySettings::reset();
}

int main(int argc, char** argv)
{
    if (!std::getenv("XDG_RUNTIME_DIR"))
        setenv("XDG_RUNTIME_DIR", std::filesystem::temp_directory_path().c_str(), 0);
    if (const char* dir = std::getenv("AVENIDA_BENCH_PICTURES"))
        write_pictures(dir);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
