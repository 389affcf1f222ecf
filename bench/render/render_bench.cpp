// Frames per second of the OpenGL renderer at each quality level, 1280 x 720 off
// screen (Mesa's llvmpipe where there is no GPU), in the shipped town "cidade" with
// 100 AI cars driving on the streets round the player's car (bench/town), seen from
// behind the car, the sun's shadows and the HUD; and the CPU cost of the same frame
// without rendering, the baseline the levels are set against. Each level's frame is
// also set against a floor measured in the same run: the same picture's triangles
// merged beforehand into one vertex buffer per material and drawn with the same
// shaders, with nothing gathered or culled (floor_ratio: the frame's time over the
// floor's).
//
//   build/bench/render/render_bench --benchmark_counters_tabular=true
//   AVENIDA_BENCH_PICTURES=DIR render_bench ...   also writes DIR/town-0.png ... as each level draws it
//   AVENIDA_BENCH_REFERENCE=DIR render_bench ...  and tells how far they are from DIR's pictures (made
//                                                 by an earlier build, with AVENIDA_BENCH_PICTURES)
//
// The rasterizer's work counted in instructions, the same however busy the machine is:
//   LP_NUM_THREADS=0 valgrind --tool=callgrind --collect-atstart=no render_bench --benchmark_filter=Low/
// collects only the frames' drawing (the renderer's calls and the wait, with the rasterizer on
// the main thread), or the interface's with --benchmark_filter=InterfaceWork/1; one benchmark a
// run, with --benchmark_min_time=0, and each runs a single iteration (a level's frame takes
// longer than its 2 s under valgrind).
#include "bench/town/town_traffic.h"
#include "engine/app/window.h"
#include "engine/core/world.h"
#include "engine/physics/physics_world.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/opengl/camera.h"
#include "engine/render/opengl/gl.h"
#include "engine/render/opengl/gl_renderer.h"
#include "engine/render/opengl/renderer.h"
#include "engine/render/quality_settings.h"
#include "engine/scene/scene_manager.h"
#include "engine/ui/widgets.h"

#include <benchmark/benchmark.h>
#include <stb_image.h>
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_TOGGLE_COLLECT
#endif

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <optional>
#include <vector>

namespace {

using namespace av;

constexpr int width = 1280, height = 720;
constexpr int cars = 100;
constexpr float frame_seconds = 1.0f / 60.0f;

// The town running as the game runs it, its cars driving on the streets nearest
// the town's middle, seen from a camera over the start of the nearest street, as a
// player driving into it would see it (above any camera of the town's own).
struct Town {
    World world;
    SceneManager scenes{world};
    PhysicsWorld physics{world};
    std::string error;

    // From over the start of the nearest street, or high above it, looking across the town.
    explicit Town(bool from_above = false)
    {
        error = bench::load_town(world, scenes);
        if (!error.empty())
            return;
        const std::vector<bench::Street> near = bench::nearest(bench::streets(world), Vec3(0.0f), cars / 4);
        if (near.empty()) {
            error = "the town has no streets";
            return;
        }
        bench::place_cars(world, scenes, near, cars);
        const Vec3 from = near[0].from->transform.position(), to = near[0].to->transform.position();
        const Vec3 along = glm::normalize(to - from);
        GameObject& camera = world.create_object("Camera");
        camera.transform.set_local_position(from - along * 10.0f + Vec3(0, from_above ? 60.0f : 4.0f, 0));
        camera.transform.set_local_rotation(look_rotation(along) * euler(from_above ? 25.0f : 12.0f, 0, 0));
        camera.add_component<Camera>().depth = 100;
        world.bring_to_life(camera);
        for (int i = 0; i < 60; ++i) // the cars under way
            world.frame(frame_seconds);
        constexpr int ui_layer = 5;
        world.for_each_object([&](GameObject& o) {
            if (!o.parent() && o.layer == ui_layer && o.active_self())
                hud.push_back(&o);
        });
    }

    // The interface as the player driving sees it: the roots on the scenes' "UI" layer
    // that the dealer's start button left on (the driving HUD, not the dealer's own).
    void show_hud(bool on)
    {
        for (GameObject* o : hud)
            o->set_active(on);
    }

private:
    std::vector<GameObject*> hud;
};

using Clock = std::chrono::steady_clock;
double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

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
        window = Window::open(WindowOptions::hidden(64, 64), error);
        if (!window)
            return;
        renderer = std::make_unique<GlRenderer>();
        // Stored blue first, as a window's pixels are (X11's and Wayland's): Mesa's software
        // rasterizer draws plain and textured rectangles into such a picture much more
        // cheaply than into one stored red first, so a picture of the other order would
        // not cost what the game's window costs. (An unsized format takes the order of
        // the pixels given; GL_RGBA8 would be stored red first.)
        glGenFramebuffers(1, &fbo);
        glGenTextures(1, &color);
        glBindTexture(GL_TEXTURE_2D, color);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color, 0);
    }
};

Gl& gl()
{
    static Gl g;
    return g;
}

// Whether the benchmark can run: an OpenGL context is there and the town loaded; if
// not it is skipped with the reason.
bool has_context(benchmark::State& state, const Gl& g)
{
    if (!g.renderer)
        state.SkipWithError(("no OpenGL context: " + g.error).c_str());
    return g.renderer != nullptr;
}

bool loaded(benchmark::State& state, const Town& town)
{
    if (!town.error.empty())
        state.SkipWithError(town.error.c_str());
    return town.error.empty();
}

// A whole frame: the world's frame, the picture, and the wait for it to be drawn.
void Frame(benchmark::State& state, int level, ShadowSetting shadows, bool with_hud)
{
    Gl& g = gl();
    if (!has_context(state, g))
        return;
    QualitySettings::reset();
    QualitySettings::set_level(level);
    QualitySettings::set_shadows(shadows);
    Town town;
    if (!loaded(state, town))
        return;
    town.show_hud(with_hud);
    World& world = town.world;
    world.add_system(*g.renderer);
    for (int i = 0; i < 3; ++i) { // uploads
        world.frame(frame_seconds);
        g.renderer->render_into(world, width, height, g.fbo);
    }
    glFinish();
    // Where a frame's time goes: the world's frame; the renderer's calls (gathering,
    // culling, the GL calls, and the driver's waits in them: a picture read back to be
    // scaled up waits for its drawing); and the wait for the rest of the picture.
    double world_s = 0.0, submit_s = 0.0, finish_s = 0.0;
    const double cpu_before = process_cpu_seconds();
    for (auto _ : state) {
        const auto t0 = Clock::now();
        world.frame(frame_seconds);
        const auto t1 = Clock::now();
        CALLGRIND_TOGGLE_COLLECT;
        g.renderer->render_into(world, width, height, g.fbo);
        const auto t2 = Clock::now();
        glFinish();
        CALLGRIND_TOGGLE_COLLECT;
        const auto t3 = Clock::now();
        world_s += seconds(t1 - t0);
        submit_s += seconds(t2 - t1);
        finish_s += seconds(t3 - t2);
    }
    const double cpu = process_cpu_seconds() - cpu_before;
    const double frame_s = world_s + submit_s + finish_s;
    const auto per_frame_ms = [&](double total) { return total * 1000.0 / static_cast<double>(state.iterations()); };
    const SceneStats& s = g.renderer->scene().stats();
    state.counters["drawn"] = s.drawn;
    state.counters["draws"] = s.batches + s.shadow_batches;
    state.counters["casters"] = s.shadow_casters;

    // The floor: as many frames again, the last picture's triangles merged and drawn
    // as they are.
    g.renderer->scene().freeze_merged();
    double floor_s = 0.0;
    const double floor_cpu_before = process_cpu_seconds();
    for (benchmark::IterationCount i = 0; i < state.iterations(); ++i) {
        const auto t0 = Clock::now();
        world.frame(frame_seconds);
        g.renderer->render_into(world, width, height, g.fbo);
        glFinish();
        floor_s += seconds(Clock::now() - t0);
    }
    const double floor_cpu = process_cpu_seconds() - floor_cpu_before;
    g.renderer->scene().thaw();
    state.counters["floor_ms"] = per_frame_ms(floor_s);
    state.counters["floor_ratio"] = frame_s / floor_s;
    state.counters["floor_cpu_ratio"] = cpu / floor_cpu;
    state.counters["world_ms"] = per_frame_ms(world_s);
    state.counters["submit_ms"] = per_frame_ms(submit_s);
    state.counters["finish_ms"] = per_frame_ms(finish_s);
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    // The work of every thread (the rasterizer's too): what a frame costs whatever else
    // the machine is doing.
    state.counters["cpu_ms_all_threads"] = per_frame_ms(cpu);
    int ai = 0;
    world.for_each_object([&](GameObject& o) { ai += o.active_in_hierarchy() && o.compare_tag("AI"); });
    state.counters["ai_cars"] = ai;
    QualitySettings::reset();
}

void Low(benchmark::State& s) { Frame(s, 0, ShadowSetting::Disable, true); }
void Medium(benchmark::State& s) { Frame(s, 1, ShadowSetting::HardOnly, true); }
void High(benchmark::State& s) { Frame(s, 2, ShadowSetting::All, true); }
// Where the time goes: the levels without the HUD, the high level without its shadows.
void LowWithoutHud(benchmark::State& s) { Frame(s, 0, ShadowSetting::Disable, false); }
void HighWithoutShadows(benchmark::State& s) { Frame(s, 2, ShadowSetting::Disable, true); }
void HighWithoutHud(benchmark::State& s) { Frame(s, 2, ShadowSetting::All, false); }
// The low level's shadow setting at 2, as a scene that writes it every frame would have it.
void LowWithSoftShadows(benchmark::State& s) { Frame(s, 0, ShadowSetting::All, true); }
BENCHMARK(Low)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(Medium)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(High)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(LowWithoutHud)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(HighWithoutShadows)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(HighWithoutHud)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(LowWithSoftShadows)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

// The same frame without rendering: the world's frame alone, with the renderer that
// draws nothing, as the headless runner has it.
void WorldFrameWithoutRendering(benchmark::State& state)
{
    NullRenderer none;
    Town town;
    if (!loaded(state, town))
        return;
    town.world.add_system(none);
    for (auto _ : state)
        town.world.frame(frame_seconds);
}
BENCHMARK(WorldFrameWithoutRendering)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

// The renderer's own CPU work of a frame at a level: gathering, culling, batching
// (no GL calls), the world's frame run between them untimed.
void RendererCpuWork(benchmark::State& state)
{
    Gl& g = gl();
    if (!has_context(state, g))
        return;
    Town town;
    if (!loaded(state, town))
        return;
    const QualityPreset& level = QualitySettings::presets()[static_cast<std::size_t>(state.range(0))];
    for (auto _ : state) {
        state.PauseTiming(); // the cars drive on between the renderer's frames
        town.world.frame(frame_seconds);
        state.ResumeTiming();
        g.renderer->scene().prepare(town.world, width, height, level, ShadowSetting::All);
    }
    const SceneStats& s = g.renderer->scene().stats();
    state.counters["renderers"] = s.renderers;
    state.counters["still"] = s.still;
}
BENCHMARK(RendererCpuWork)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// The same after a block of the town was switched off or on, as the town's distance
// switches do while the car drives (its decorations, a block at a time).
void RendererCpuWorkAfterAToggle(benchmark::State& state)
{
    Gl& g = gl();
    if (!has_context(state, g))
        return;
    Town town;
    if (!loaded(state, town))
        return;
    GameObject* block = nullptr;
    town.world.for_each_object([&](GameObject& o) {
        if (!block && !o.parent() && o.name == "Enfeites" && !o.children().empty())
            block = o.children().front().get();
    });
    if (!block) {
        state.SkipWithError("the town has no blocks of decorations");
        return;
    }
    const QualityPreset& level = QualitySettings::presets()[0];
    g.renderer->scene().prepare(town.world, width, height, level, ShadowSetting::All);
    for (auto _ : state) {
        state.PauseTiming();
        block->set_active(!block->active_self());
        state.ResumeTiming();
        g.renderer->scene().prepare(town.world, width, height, level, ShadowSetting::All);
    }
    int objects = 0;
    auto count = [&](auto& self, const GameObject& o) -> void {
        ++objects;
        for (const auto& child : o.children())
            self(self, *child);
    };
    count(count, *block);
    state.counters["objects_switched"] = objects;
}
BENCHMARK(RendererCpuWorkAfterAToggle)->Unit(benchmark::kMicrosecond);

// The interface alone, drawn over the last picture at the window's resolution: its
// layout, Dear ImGui's lists, and their drawing; standing still (/0), or with the
// speedometer changing every frame as it does while the car drives (/1).
void InterfaceWork(benchmark::State& state)
{
    Gl& g = gl();
    if (!has_context(state, g))
        return;
    Town town;
    if (!loaded(state, town))
        return;
    Text* speed = nullptr;
    town.world.for_each_object([&](GameObject& o) {
        if (o.name == "Velocimetro" && o.active_in_hierarchy())
            speed = o.get_component<Text>();
    });
    if (!speed) {
        state.SkipWithError("the HUD has no speedometer");
        return;
    }
    const bool changing = state.range(0) != 0;
    glBindFramebuffer(GL_FRAMEBUFFER, g.fbo);
    g.renderer->ui().paint(town.world, width, height, UiInteraction{}, 0.0f); // its programs compiled
    glFinish();
    double finish_s = 0.0;
    int km_h = 0;
    for (auto _ : state) {
        if (changing)
            speed->text = std::to_string(++km_h % 200) + " km/h";
        CALLGRIND_TOGGLE_COLLECT;
        g.renderer->ui().paint(town.world, width, height, UiInteraction{}, 0.0f);
        const auto t0 = Clock::now();
        glFinish();
        CALLGRIND_TOGGLE_COLLECT;
        finish_s += seconds(Clock::now() - t0);
    }
    state.counters["finish_ms"] = finish_s * 1000.0 / static_cast<double>(state.iterations());
}
BENCHMARK(InterfaceWork)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->UseRealTime();

}

// The town's fixed views at each level: over the street with the HUD and without it,
// and from high above.
std::vector<std::pair<std::string, Picture>> fixed_views()
{
    struct View {
        const char* name;
        bool from_above, hud;
    };
    constexpr View fixed[] = {{"town-", false, true}, {"town-street-", false, false}, {"town-above-", true, false}};
    std::vector<std::pair<std::string, Picture>> views;
    Gl& g = gl();
    if (!g.renderer)
        return views;
    for (int level = 0; level < QualitySettings::level_count; ++level)
        for (const View& view : fixed) {
            QualitySettings::reset();
            QualitySettings::set_level(level);
            Town town(view.from_above);
            if (!town.error.empty()) {
                std::cerr << town.error << "\n";
                return views;
            }
            town.show_hud(view.hud);
            views.emplace_back(view.name + std::to_string(level) + ".png",
                               g.renderer->render_picture(town.world, width, height));
        }
    QualitySettings::reset();
    return views;
}

// How far a picture is from the reference picture: the share of its pixels that
// differ by more than 8 levels in some channel, and the largest difference; none if
// there is no reference of the same size.
struct Difference {
    double share = 0.0;
    int largest = 0;
};

std::optional<Difference> difference(const Picture& picture, const std::filesystem::path& reference)
{
    int w = 0, h = 0, channels = 0;
    stbi_uc* ref = stbi_load(reference.c_str(), &w, &h, &channels, 4);
    if (!ref)
        return std::nullopt;
    if (w != picture.width || h != picture.height) {
        stbi_image_free(ref);
        return std::nullopt;
    }
    std::size_t differing = 0;
    int largest = 0;
    for (std::size_t p = 0; p < picture.rgba.size(); p += 4) {
        int most = 0;
        for (std::size_t c = 0; c < 3; ++c)
            most = std::max(most, std::abs(int(picture.rgba[p + c]) - int(ref[p + c])));
        differing += most > 8;
        largest = std::max(largest, most);
    }
    stbi_image_free(ref);
    return Difference{static_cast<double>(differing) / (static_cast<double>(w) * h), largest};
}

void write_and_compare_pictures(const char* out_dir, const char* reference_dir)
{
    for (const auto& [name, picture] : fixed_views()) {
        if (out_dir)
            picture.write_png(std::filesystem::path(out_dir) / name);
        if (reference_dir) {
            const std::optional<Difference> d = difference(picture, std::filesystem::path(reference_dir) / name);
            if (!d)
                std::cout << name << ": no reference picture of " << width << " x " << height << "\n";
            else
                std::cout << name << ": " << d->share * 100.0 << " % of pixels differ by more than 8 levels, by "
                          << d->largest << " at most\n";
        }
    }
}

int main(int argc, char** argv)
{
    if (!std::getenv("XDG_RUNTIME_DIR"))
        setenv("XDG_RUNTIME_DIR", std::filesystem::temp_directory_path().c_str(), 0);
    const char* pictures = std::getenv("AVENIDA_BENCH_PICTURES");
    const char* reference = std::getenv("AVENIDA_BENCH_REFERENCE");
    if (pictures || reference)
        write_and_compare_pictures(pictures, reference);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
