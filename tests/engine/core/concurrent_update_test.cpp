// Updates of a class that declares them concurrent, shared out over the world's
// threads: the same frame, the same log and the same failures at every count.
#include "engine/core/worker_pool.h"
#include "tests/support/world_fixture.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace av::test {
namespace {

// Moves its own object by a step that depends on where it is, logs every third
// frame's line and fails (after moving) where its number says so.
class Walker : public Component {
    AV_COMPONENT(Walker)
public:
    static constexpr bool concurrent_update = true;
    static inline std::atomic<int> running{0}, most_at_once{0};
    int number = 0;

    void update() override
    {
        const int now = ++running;
        for (int seen = most_at_once; now > seen && !most_at_once.compare_exchange_weak(seen, now);)
            ;
        Vec3 p = transform().position();
        for (int i = 0; i < 2000; ++i) // enough work that the threads overlap
            p.x = p.x * 0.999f + static_cast<float>(number % 7) * 0.001f;
        transform().set_position(p + Vec3(0.0f, 1.0f, 0.0f));
        if ((number + frames++) % 3 == 0)
            log::write("walker " + std::to_string(number) + " at " + std::to_string(p.y));
        --running;
        if (number % 50 == 7)
            fail("walker " + std::to_string(number) + " stumbled");
    }

private:
    int frames = 0;
};

// Not concurrent: it splits the walkers' run in two and sees the first half moved.
class Counter : public Component {
    AV_COMPONENT(Counter)
public:
    void update() override { log::write("counter sees " + std::to_string(static_cast<int>(watched->transform.position().y))); }
    GameObject* watched = nullptr;
};

struct Outcome {
    std::vector<std::string> log;
    std::vector<Vec3> positions;
};

Outcome run_with(int threads)
{
    log::clear_captured();
    World world;
    world.set_threads(threads);
    std::vector<GameObject*> walkers;
    for (int i = 0; i < 200; ++i) {
        if (i == 120) {
            GameObject& o = world.create_object("counter");
            o.add_component<Counter>().watched = walkers.front();
            world.bring_to_life(o);
        }
        GameObject& o = world.create_object("walker" + std::to_string(i));
        o.transform.set_position({static_cast<float>(i), 0.0f, 0.0f});
        o.add_component<Walker>().number = i;
        world.bring_to_life(o);
        walkers.push_back(&o);
    }
    for (int f = 0; f < 5; ++f)
        world.frame(1.0f / 60.0f);
    Outcome r{log::captured(), {}};
    for (GameObject* o : walkers)
        r.positions.push_back(o->transform.position());
    return r;
}

TEST(ConcurrentUpdateTest, TheFrameTheLogAndTheFailuresAreTheSameAtEveryThreadCount)
{
    const Outcome one = run_with(1);
    ASSERT_FALSE(one.log.empty());
    EXPECT_EQ(std::count(one.log.begin(), one.log.end(), "counter sees 5"), 1) << "the counter runs after the first walkers";
    EXPECT_NE(std::find(one.log.begin(), one.log.end(), "Walker.update failed: walker 57 stumbled (walker57)"), one.log.end());
    Walker::most_at_once = 0;
    for (int threads : {2, 4, 8}) {
        const Outcome many = run_with(threads);
        EXPECT_EQ(many.log, one.log) << threads << " threads";
        EXPECT_EQ(many.positions, one.positions) << threads << " threads";
    }
    if (std::thread::hardware_concurrency() > 1) {
        EXPECT_GT(Walker::most_at_once, 1) << "the walkers' updates ran side by side";
    }
}

// Also loops that take only some of the threads (a grain of several items), one
// right after another, as a frame asks for them, and with the threads asleep between.
TEST(ConcurrentUpdateTest, APoolCallsEveryItemOnceWhateverThreadsALoopTakes)
{
    int loops = 0;
    for (int threads : {1, 3, 8}) {
        WorkerPool pool(threads);
        for (int round = 0; round < 200; ++round) {
            if (round % 50 == 49)
                std::this_thread::sleep_for(std::chrono::milliseconds(2)); // the workers go to sleep
            for (std::size_t count : {0u, 1u, 15u, 17u, 1000u})
                for (std::size_t grain : {1u, 4u, 300u}) {
                    std::vector<std::atomic<int>> calls(count);
                    std::atomic<int> threads_seen{0};
                    thread_local int last_loop = -1;
                    const int loop = ++loops;
                    pool.run(count, [&](std::size_t i) {
                        ++calls[i];
                        if (last_loop != loop) {
                            last_loop = loop;
                            ++threads_seen;
                        }
                    }, grain);
                    for (std::size_t i = 0; i < count; ++i)
                        ASSERT_EQ(calls[i], 1) << threads << " threads, item " << i << " of " << count;
                    ASSERT_LE(static_cast<std::size_t>(threads_seen.load()), std::max<std::size_t>(1, (count + grain - 1) / grain))
                        << "no more threads than grains of work";
                }
        }
    }
}

// Loops of a few items in quick succession, each wanting a different number of
// the workers, with pauses long enough for them to fall asleep between: every loop
// ends. A pool that loses a worker's wake-up hangs here, most runs; the watchdog
// turns the hang into a failure.
TEST(ConcurrentUpdateTest, APoolEndsEveryLoopWhileItsWorkersSleepAndWake)
{
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    std::thread watchdog([&] {
        std::unique_lock lock(mutex);
        if (!finished.wait_for(lock, std::chrono::seconds(60), [&] { return done; })) {
            std::fprintf(stderr, "a loop of the pool never ended\n");
            std::abort();
        }
    });
    for (int threads : {4, 8}) {
        WorkerPool pool(threads);
        std::atomic<std::size_t> sum{0};
        std::size_t expected = 0;
        for (int loop = 0; loop < 20000; ++loop) {
            const std::size_t count = 1 + static_cast<std::size_t>(loop * 7 % 9);
            pool.run(count, [&](std::size_t i) { sum += i + 1; });
            expected += count * (count + 1) / 2;
            if (loop % 31 == 0)
                std::this_thread::sleep_for(std::chrono::microseconds(300));
        }
        EXPECT_EQ(sum, expected) << threads << " threads";
    }
    {
        std::lock_guard lock(mutex);
        done = true;
    }
    finished.notify_one();
    watchdog.join();
}

// The asking thread's own work beside a loop: done once, on that thread, while the
// other threads already take the items.
TEST(ConcurrentUpdateTest, APoolRunsTheAskersOwnWorkBesideALoop)
{
    const bool cores = std::thread::hardware_concurrency() > 1;
    for (int threads : {1, 4})
        for (std::size_t count : {0u, 1u, 100u}) {
            WorkerPool pool(threads);
            std::vector<std::atomic<int>> calls(count);
            std::atomic<int> called{0};
            int alongside = 0;
            bool others_went_on = false;
            const std::thread::id asker = std::this_thread::get_id();
            pool.run(count, [&](std::size_t i) {
                ++calls[i];
                ++called;
            }, 1, [&] {
                ++alongside;
                EXPECT_EQ(std::this_thread::get_id(), asker);
                if (threads == 1) {
                    EXPECT_EQ(called, 0) << "alone, the asker does its own work first";
                }
                if (threads > 1 && count > 0 && cores) {
                    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
                    while (called == 0 && std::chrono::steady_clock::now() < until)
                        std::this_thread::yield();
                    others_went_on = called > 0;
                }
            });
            EXPECT_EQ(alongside, 1) << threads << " threads, " << count << " items";
            for (std::size_t i = 0; i < count; ++i)
                ASSERT_EQ(calls[i], 1) << threads << " threads, item " << i << " of " << count;
            if (threads > 1 && count > 0 && cores) {
                EXPECT_TRUE(others_went_on) << count << " items";
            }
        }
}

}
}
