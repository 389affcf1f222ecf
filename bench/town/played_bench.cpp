// The game as played: the shipped town as the player finds it after the dealer's
// start button (the driving HUD on), a hundred AI cars on the streets nearest the
// player, where the traffic lives, and the headless runner's null renderer. Measures
// the world's frame (1/60 s) in three rounds of 300 frames after a warm-up, and
// prints the fastest and the median round (the machine may be busy with other work).
//
//   bench_town_played [--cars N] [--frames F]
//                     N cars instead of 100; F frames a round instead of 300 (a
//                     short run for an instruction counter)
//
// The timed frames run in timed_frames(), so that a profiler's inclusive cost of it
// is the world's frame.
#include "bench/town/town_traffic.h"
#include "engine/core/random.h"
#include "engine/core/world.h"
#include "engine/physics/physics_world.h"
#include "engine/render/opengl/renderer.h"
#include "engine/scene/scene_manager.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;
constexpr float frame_seconds = 1.0f / 60.0f;
constexpr int warm_up_frames = 120;

[[gnu::noinline]] void timed_frames(av::World& world, int frames)
{
    for (int i = 0; i < frames; ++i)
        world.frame(frame_seconds);
}

}

int main(int argc, char** argv)
{
    int cars = 100, frames = 300;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string flag = argv[i];
        if (flag == "--cars")
            cars = std::atoi(argv[i + 1]);
        else if (flag == "--frames")
            frames = std::atoi(argv[i + 1]);
        else
            cars = 0;
    }
    if (argc % 2 == 0 || cars < 1 || frames < 1) {
        std::fprintf(stderr, "usage: bench_town_played [--cars N] [--frames F]\n");
        return 2;
    }

    av::random::seed(1);
    av::World world;
    av::SceneManager scenes(world);
    av::PhysicsWorld physics(world);
    av::NullRenderer renderer;
    world.add_system(renderer);
    if (const std::string error = bench::load_town(world, scenes); !error.empty()) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    const av::GameObject* player = world.find_with_tag("Player");
    const av::Vec3 around = player ? player->transform.position() : av::Vec3(0.0f);
    // Streets enough for about four cars each.
    const auto streets = bench::nearest(bench::streets(world), around, static_cast<std::size_t>((cars + 3) / 4));
    bench::place_cars(world, scenes, streets, cars);
    for (int i = 0; i < warm_up_frames; ++i)
        world.frame(frame_seconds);

    double rounds[3];
    for (double& round : rounds) {
        const auto t0 = Clock::now();
        timed_frames(world, frames);
        round = std::chrono::duration<double>(Clock::now() - t0).count() / frames;
    }
    std::sort(std::begin(rounds), std::end(rounds));
    std::printf("town as played, %d cars, HUD on, null renderer: world's frame %.3f ms (fastest round), %.3f ms "
                "(median)\n",
                cars, rounds[0] * 1e3, rounds[1] * 1e3);
    world.remove_system(renderer);
    return 0;
}
