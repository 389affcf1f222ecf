#include "engine/core/worker_pool.h"

#include <algorithm>
#include <chrono>

namespace av {

namespace {
// Items handed out at a time: few enough to share uneven work out, many enough
// that the counter is not fought over. A loop of few items (each a run of work
// of its own, often) gets runs short enough for every thread to take some.
constexpr std::size_t longest_run = 16;
constexpr std::size_t runs_a_thread = 4;
// How long a thread stays awake waiting for a loop, or for the others to finish one.
constexpr auto awake_wait = std::chrono::microseconds(200);

// Spins until done() or the awake wait is over; whether done() became true.
template <class Done> bool wait_awake(Done&& done)
{
    const auto until = std::chrono::steady_clock::now() + awake_wait;
    for (int i = 0;; ++i) {
        if (done())
            return true;
        if (i % 64 == 63 && std::chrono::steady_clock::now() > until)
            return false;
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#endif
    }
}
}

WorkerPool::WorkerPool(int threads)
{
    for (int i = 1; i < threads; ++i)
        m_workers.emplace_back([this] { serve(); });
}

WorkerPool::~WorkerPool()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    for (std::thread& t : m_workers)
        t.join();
}

int WorkerPool::machine_threads() { return std::max(1, static_cast<int>(std::thread::hardware_concurrency())); }

void WorkerPool::run(std::size_t count, const std::function<void(std::size_t)>& work, std::size_t grain)
{
    const std::size_t grains = (count + std::max<std::size_t>(grain, 1) - 1) / std::max<std::size_t>(grain, 1);
    const int helpers = static_cast<int>(std::min(m_workers.size(), grains > 0 ? grains - 1 : 0));
    if (helpers == 0) {
        for (std::size_t i = 0; i < count; ++i)
            work(i);
        return;
    }
    {
        std::lock_guard lock(m_mutex);
        m_work = &work;
        m_count = count;
        m_run = std::clamp<std::size_t>(count / (runs_a_thread * static_cast<std::size_t>(helpers + 1)), 1, longest_run);
        m_next = 0;
        m_seats = helpers;
        m_busy = helpers;
        m_generation.fetch_add(1, std::memory_order_release);
    }
    if (helpers == static_cast<int>(m_workers.size()))
        m_wake.notify_all();
    else
        for (int i = 0; i < helpers; ++i)
            m_wake.notify_one();
    take_items();
    if (!wait_awake([&] { return m_busy.load(std::memory_order_acquire) == 0; })) {
        std::unique_lock lock(m_mutex);
        m_done.wait(lock, [&] { return m_busy.load(std::memory_order_acquire) == 0; });
    }
    m_work = nullptr;
}

void WorkerPool::take_items()
{
    for (;;) {
        const std::size_t begin = m_next.fetch_add(m_run, std::memory_order_relaxed);
        if (begin >= m_count)
            return;
        for (std::size_t i = begin, end = std::min(begin + m_run, m_count); i < end; ++i)
            (*m_work)(i);
    }
}

void WorkerPool::serve()
{
    unsigned long seen = 0;
    bool took_last = false; // whether this thread worked on the last loop it saw
    for (;;) {
        const auto ready = [&] { return m_stopping || m_generation.load(std::memory_order_acquire) != seen; };
        // Only a thread that has just worked waits awake: a loop soon after is likely
        // to want it again.
        if (!took_last || !wait_awake(ready)) {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, ready);
        }
        if (m_stopping)
            return;
        {
            // The loop's fields were written under the lock.
            std::lock_guard lock(m_mutex);
            seen = m_generation.load(std::memory_order_relaxed);
        }
        // A loop with fewer seats than threads: the first to come take them. The
        // seats always fill: every thread not on a loop is awake for the next or was
        // woken for it, once a seat.
        took_last = m_seats.fetch_sub(1, std::memory_order_acq_rel) > 0;
        if (!took_last)
            continue;
        take_items();
        if (m_busy.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            std::lock_guard lock(m_mutex);
            m_done.notify_one();
        }
    }
}

}
