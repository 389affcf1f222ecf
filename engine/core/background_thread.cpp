/*
 * Jobs pass through one queue, whose mutex also guards the busy and stopping flags. post() appends
 * and wakes serve(), which runs each job with the mutex released, so a job may post more. A job
 * must not call wait_idle(): m_busy stays true until that job returns.
 */
#include "engine/core/background_thread.h"

namespace av {

BackgroundThread::~BackgroundThread()
{
    {
        std::lock_guard lock(m_mutex);
        // Set under the mutex, so serve() can't miss it between testing its condition and going to
        // sleep.
        m_stopping = true;
        m_jobs.clear();
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void BackgroundThread::post(std::function<void()> job)
{
    {
        std::lock_guard lock(m_mutex);
        m_jobs.push_back(std::move(job));
        if (!m_thread.joinable())
            m_thread = std::thread([this] { serve(); });
    }
    m_wake.notify_one();
}

void BackgroundThread::wait_idle()
{
    std::unique_lock lock(m_mutex);
    m_idle.wait(lock, [this] { return m_jobs.empty() && !m_busy; });
}

bool BackgroundThread::idle()
{
    std::lock_guard lock(m_mutex);
    return m_jobs.empty() && !m_busy;
}

void BackgroundThread::serve()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
        if (m_stopping)
            return;
        std::function<void()> job = std::move(m_jobs.front());
        m_jobs.pop_front();
        // Set before unlocking, or an empty queue would read as idle while its last job still
        // runs.
        m_busy = true;
        lock.unlock();
        job();
        job = nullptr; // what it held goes on this thread, before the next one is told it is idle
        lock.lock();
        m_busy = false;
        if (m_jobs.empty())
            m_idle.notify_all();
    }
}

}
