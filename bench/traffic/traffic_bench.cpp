// The town with N AI cars driving: the shipped scene "cidade" with spawning off and
// the cars placed on the waypoint chains, evenly over every street (bench/town). For
// each N the cost of a frame (1/60 s) is measured in three rounds of 300 frames,
// the fastest round counting (the machine may be busy with other work), split into
// the physics world's fixed steps and the rest (the cars' components, the engine's
// frame), and set against the floor: in the same physics world, the same ray casts
// (the first, then the second only where the first missed, then the third) of the
// same lengths from the same origins, plus the same transform updates, done in a
// plain loop, also the fastest of three rounds.
//
//   bench_traffic                          each N in a process of its own: 100, 1000, 5000
//   bench_traffic --cars N [--frames F] [--threads T] [--dump FILE]
//                                          one N; F frames a round instead of 300 (a
//                                          short run for an instruction counter); the
//                                          world's frame on T threads instead of one;
//                                          the state dump after the timed frames into
//                                          FILE (scripts/traffic-dumps.sh compares them)
//
// The timed frames run in timed_frames() and the floor in floor_frames(), so that a
// profiler's inclusive costs of the two give the same split.
//
// Below, the physics steps' time split into their parts, also of the fastest round.
//
// The peak memory is the process's peak resident set (getrusage), the town and the
// cars included.
#include "bench/town/town_traffic.h"
#include "engine/core/random.h"
#include "engine/core/world.h"
#include "engine/physics/physics.h"
#include "engine/physics/physics_world.h"
#include "engine/scene/scene_manager.h"
#include "engine/scene/state_dump.h"
#include "traffic/ai_vehicle.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr float frame_seconds = 1.0f / 60.0f;
constexpr int warm_up_frames = 120;
constexpr int rounds = 3;
int round_frames = 300;

// Adds up the time spent in the systems' fixed steps that run between its two halves.
struct StepTimer {
    double seconds = 0.0;
    Clock::time_point began;
};
class StepStart final : public av::System {
public:
    explicit StepStart(StepTimer& t) : m_t(t) {}
    void fixed_step(float) override { m_t.began = Clock::now(); }

private:
    StepTimer& m_t;
};
class StepEnd final : public av::System {
public:
    explicit StepEnd(StepTimer& t) : m_t(t) {}
    void fixed_step(float) override
    {
        m_t.seconds += std::chrono::duration<double>(Clock::now() - m_t.began).count();
    }

private:
    StepTimer& m_t;
};

long peak_rss_kb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

// Frames of the town, as the game runs them.
[[gnu::noinline]] void timed_frames(av::World& world, int frames)
{
    for (int i = 0; i < frames; ++i)
        world.frame(frame_seconds);
}

// The floor's frames: the same rays and transform updates in a plain loop. Returns
// the number of rays cast.
[[gnu::noinline]] long floor_frames(const std::vector<AIVehicle*>& vehicles, int frames)
{
    long rays = 0;
    for (int i = 0; i < frames; ++i) {
        for (AIVehicle* v : vehicles) {
            av::Transform& t = v->transform();
            const av::Vec3 position = t.position();
            const av::Quat rotation = t.rotation();
            const av::Vec3 origin = v->sensorStartPosition->transform.position();
            const av::Vec3 f = rotation * av::world_forward, u = rotation * av::world_up;
            ++rays;
            if (!av::physics::raycast(origin, f, v->length)) {
                ++rays;
                if (!av::physics::raycast(origin, av::angle_axis(22.0f, u) * f, v->length)) {
                    ++rays;
                    av::physics::raycast(origin, av::angle_axis(-22.0f, u) * f, v->length);
                }
            }
            t.set_position(position);
            t.set_rotation(rotation);
            for (std::size_t w = 0; w < v->wheels.size(); ++w)
                v->wheels[w]->transform.rotate(av::world_right, 0.0f);
        }
    }
    return rays;
}

int run(int cars, int threads, const char* dump)
{
    av::random::seed(1);
    av::World world;
    world.set_threads(threads);
    av::SceneManager scenes(world);
    StepTimer timer;
    StepStart start(timer);
    world.add_system(start);
    av::PhysicsWorld physics(world);
    StepEnd end(timer);
    world.add_system(end);

    if (const std::string error = bench::load_town(world, scenes); !error.empty()) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    const std::vector<AIVehicle*> vehicles = bench::place_cars(world, scenes, bench::streets(world), cars);
    for (int i = 0; i < warm_up_frames; ++i)
        world.frame(frame_seconds);

    double frame_total = 1e9, physics_step = 0.0;
    av::PhysicsWorld::Stats::StepTimes parts;
    for (int round = 0; round < rounds; ++round) {
        timer.seconds = 0.0;
        const auto before = physics.stats().step_times;
        const auto t0 = Clock::now();
        timed_frames(world, round_frames);
        const double total = std::chrono::duration<double>(Clock::now() - t0).count() / round_frames;
        if (total < frame_total) {
            frame_total = total;
            physics_step = timer.seconds / round_frames;
            const auto after = physics.stats().step_times;
            parts = {after.sync_bodies - before.sync_bodies, after.sync_rest - before.sync_rest,
                     after.park - before.park,           after.step - before.step,
                     after.merge - before.merge,         after.events - before.events,
                     after.dispatch - before.dispatch};
        }
    }
    if (dump)
        std::ofstream(dump, std::ios::binary) << av::dump_text(av::dump_state(world));
    int moving = 0;
    for (AIVehicle* v : vehicles)
        moving += v->velocity > 1.0f;

    // The floor, in the same physics world and from the same poses.
    long rays = 0;
    double floor = 1e9;
    for (int round = 0; round < rounds; ++round) {
        const auto f0 = Clock::now();
        rays = floor_frames(vehicles, round_frames);
        floor = std::min(floor, std::chrono::duration<double>(Clock::now() - f0).count() / round_frames);
    }

    const double components = frame_total - physics_step;
    const auto us = [&](double s) { return s * 1e6 / cars; };
    std::printf("%6d cars, %d threads: frame %8.3f ms (%6.2f us/car) = components %6.2f us/car + physics %6.2f us/car | "
                "floor %6.2f us/car (%.2f rays/car) | frame/floor %.2f, components/floor %.2f | moving %d%% | "
                "peak RSS %ld MB\n",
                cars, threads, frame_total * 1e3, us(frame_total), us(components), us(physics_step), us(floor),
                static_cast<double>(rays) / round_frames / cars, frame_total / floor, components / floor,
                100 * moving / cars, peak_rss_kb() / 1024);
    const auto part = [&](double s) { return s / round_frames * 1e6 / cars; };
    std::printf("  physics us/car: sync bodies %.3f, sync rest %.3f, park %.3f, step and overlaps %.3f, merge %.3f, "
                "events %.3f, dispatch %.3f\n",
                part(parts.sync_bodies), part(parts.sync_rest), part(parts.park), part(parts.step), part(parts.merge),
                part(parts.events), part(parts.dispatch));
    return 0;
}

}

int main(int argc, char** argv)
{
    const auto usage = [] {
        std::fprintf(stderr, "usage: bench_traffic [--cars N [--frames F] [--threads T] [--dump FILE]]\n");
        return 2;
    };
    if (argc > 1) {
        int cars = 0, threads = 1;
        const char* dump = nullptr;
        for (int i = 1; i + 1 < argc; i += 2) {
            const std::string flag = argv[i];
            if (flag == "--cars")
                cars = std::atoi(argv[i + 1]);
            else if (flag == "--frames")
                round_frames = std::atoi(argv[i + 1]);
            else if (flag == "--threads")
                threads = std::atoi(argv[i + 1]);
            else if (flag == "--dump")
                dump = argv[i + 1];
            else
                return usage();
        }
        if (argc % 2 == 0 || cars < 1 || round_frames < 1 || threads < 1)
            return usage();
        return run(cars, threads, dump);
    }
    // Each size in a fresh process of its own, so that each peak memory is its own.
    for (const char* cars : {"100", "1000", "5000"}) {
        std::fflush(stdout);
        const pid_t child = fork();
        if (child == 0) {
            char flag[] = "--cars";
            char* args[] = {argv[0], flag, const_cast<char*>(cars), nullptr};
            execv("/proc/self/exe", args);
            _exit(127);
        }
        int status = 0;
        waitpid(child, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            return 1;
    }
    return 0;
}
