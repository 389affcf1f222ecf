#include "engine/core/worker_pool.h"

#include <algorithm>
#include <chrono>

namespace av {

namespace {
// Items handed out at a time: few enough to share uneven work out, many enough
// that a block is not fought over. A loop of few items (each a run of work
// of its own, often) gets runs short enough for every thread to take some.
constexpr std::size_t longest_run = 16;
constexpr std::size_t runs_a_thread = 4;
// How long a thread stays awake waiting for a loop, or for the others to finish one.
constexpr auto awake_wait = std::chrono::microseconds(200);

// Spins until done() or the awake wait is over; whether done() became true. Past
// its first spins a waiting thread offers its core to any other thread the system
// has waiting for one: on a machine with more threads than cores, that may be
// the very worker whose last items this one waits for.
template <class Done> bool wait_awake(Done&& done)
{
    constexpr int spins_before_yielding = 256;
    const auto until = std::chrono::steady_clock::now() + awake_wait;
    for (int i = 0;; ++i) {
        if (done())
            return true;
        if (i % 64 == 63 && std::chrono::steady_clock::now() > until)
            return false;
        if (i >= spins_before_yielding) {
            std::this_thread::yield();
            continue;
        }
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#endif
    }
}
}

WorkerPool::WorkerPool(int threads)
{
    for (int i = 1; i < threads; ++i) {
        m_workers.push_back(std::make_unique<Worker>());
        m_workers.back()->block = static_cast<std::size_t>(i);
    }
    m_blocks = std::make_unique<Block[]>(m_workers.size() + 1);
    for (auto& w : m_workers)
        w->thread = std::thread([this, &w = *w] { serve(w); });
}

WorkerPool::~WorkerPool()
{
    m_stopping = true;
    for (auto& w : m_workers)
        give(*w);
    for (auto& w : m_workers)
        w->thread.join();
}

int WorkerPool::machine_threads() { return std::max(1, static_cast<int>(std::thread::hardware_concurrency())); }

void WorkerPool::run(std::size_t count, const std::function<void(std::size_t)>& work, std::size_t grain,
                     const std::function<void()>& alongside)
{
    const std::size_t grains = (count + std::max<std::size_t>(grain, 1) - 1) / std::max<std::size_t>(grain, 1);
    // The asking thread takes a grain itself, unless it is busy with its own work first.
    const std::size_t others = alongside ? grains : grains > 0 ? grains - 1 : 0;
    const int helpers = static_cast<int>(std::min(m_workers.size(), others));
    // A block's ends take 32 bits each; a loop longer than that (none in a game) is
    // a plain loop.
    if (helpers == 0 || count > 0xffffffff) {
        if (alongside)
            alongside();
        for (std::size_t i = 0; i < count; ++i)
            work(i);
        return;
    }
    // The loop's fields reach the workers with their seats.
    m_work = &work;
    m_parts = static_cast<std::size_t>(helpers) + 1;
    m_run = std::clamp<std::size_t>(count / (runs_a_thread * m_parts), 1, longest_run);
    for (std::size_t p = 0; p < m_parts; ++p) {
        const std::uint64_t begin = count * p / m_parts, end = count * (p + 1) / m_parts;
        m_blocks[p].left.store(begin | end << 32, std::memory_order_relaxed);
    }
    m_busy.store(helpers, std::memory_order_relaxed);
    for (int i = 0; i < helpers; ++i)
        give(*m_workers[static_cast<std::size_t>(i)]);
    if (alongside)
        alongside();
    take_items(0);
    for (int i = 0; i < helpers; ++i)
        if (m_workers[static_cast<std::size_t>(i)]->seat.exchange(false, std::memory_order_acq_rel))
            m_busy.fetch_sub(1, std::memory_order_relaxed);
    if (!wait_awake([&] { return m_busy.load(std::memory_order_acquire) == 0; })) {
        std::unique_lock lock(m_mutex);
        m_done.wait(lock, [&] { return m_busy.load(std::memory_order_acquire) == 0; });
    }
    m_work = nullptr;
}

void WorkerPool::give(Worker& w)
{
    {
        // Under the worker's lock, so that the wake-up cannot fall between its look
        // at its seat and its sleep.
        std::lock_guard lock(w.mutex);
        w.seat.store(true, std::memory_order_release);
    }
    w.wake.notify_one();
}

// A run of a block's items, from its front (its owner's) or its back (another's);
// false once the block has none left.
bool WorkerPool::take_run(Block& b, bool front, std::size_t& begin, std::size_t& end) const
{
    std::uint64_t left = b.left.load(std::memory_order_relaxed);
    for (;;) {
        const std::uint64_t first = left & 0xffffffff, last = left >> 32;
        if (first >= last)
            return false;
        const std::uint64_t n = std::min<std::uint64_t>(m_run, last - first);
        const std::uint64_t rest = front ? (first + n) | last << 32 : first | (last - n) << 32;
        if (b.left.compare_exchange_weak(left, rest, std::memory_order_relaxed)) {
            begin = front ? first : last - n;
            end = begin + n;
            return true;
        }
    }
}

// The thread's own block, then what is left of the others', each from the block
// after its own on. No block gains items during a loop, so one pass over them
// finds every item handed out.
void WorkerPool::take_items(std::size_t own_block)
{
    for (std::size_t k = 0; k < m_parts; ++k) {
        Block& b = m_blocks[(own_block + k) % m_parts];
        for (std::size_t begin = 0, end = 0; take_run(b, k == 0, begin, end);)
            for (std::size_t i = begin; i < end; ++i)
                (*m_work)(i);
    }
}

void WorkerPool::serve(Worker& w)
{
    for (bool worked = false;;) {
        const auto given = [&] { return w.seat.load(std::memory_order_relaxed); };
        // Only a thread that has just worked waits awake: a loop soon after is likely
        // to want it again.
        if (!worked || !wait_awake(given)) {
            std::unique_lock lock(w.mutex);
            w.wake.wait(lock, given);
        }
        // The seat is the worker's unless the asker took it back first.
        worked = w.seat.exchange(false, std::memory_order_acq_rel);
        if (m_stopping.load(std::memory_order_acquire))
            return;
        if (!worked)
            continue;
        take_items(w.block);
        if (m_busy.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            std::lock_guard lock(m_mutex);
            m_done.notify_one();
        }
    }
}

}
