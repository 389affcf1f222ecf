#include "engine/core/worker_pool.h"

#include <algorithm>

namespace av {

namespace {
// Items handed out at a time: few enough to share uneven work out, many enough
// that the counter is not fought over.
constexpr std::size_t run_length = 16;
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

void WorkerPool::run(std::size_t count, const std::function<void(std::size_t)>& work)
{
    if (m_workers.empty() || count <= run_length) {
        for (std::size_t i = 0; i < count; ++i)
            work(i);
        return;
    }
    {
        std::lock_guard lock(m_mutex);
        m_work = &work;
        m_count = count;
        m_next = 0;
        m_busy = static_cast<int>(m_workers.size());
        ++m_generation;
    }
    m_wake.notify_all();
    take_items();
    std::unique_lock lock(m_mutex);
    m_done.wait(lock, [&] { return m_busy == 0; });
    m_work = nullptr;
}

void WorkerPool::take_items()
{
    for (;;) {
        const std::size_t begin = m_next.fetch_add(run_length, std::memory_order_relaxed);
        if (begin >= m_count)
            return;
        for (std::size_t i = begin, end = std::min(begin + run_length, m_count); i < end; ++i)
            (*m_work)(i);
    }
}

void WorkerPool::serve()
{
    unsigned long seen = 0;
    for (;;) {
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [&] { return m_stopping || m_generation != seen; });
            if (m_stopping)
                return;
            seen = m_generation;
        }
        take_items();
        std::lock_guard lock(m_mutex);
        if (--m_busy == 0)
            m_done.notify_one();
    }
}

}
