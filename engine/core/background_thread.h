#pragma once
// One thread that runs jobs off the frame, one after another in the order they were
// given (an image's decode). A job touches only what it holds itself; whoever gave it
// learns that it ran from something the job sets. The thread starts with the first
// job and ends with the object: the job under way runs to its end, the ones not
// started are dropped.
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace av {

class BackgroundThread {
public:
    BackgroundThread() = default;
    ~BackgroundThread();
    BackgroundThread(const BackgroundThread&) = delete;
    BackgroundThread& operator=(const BackgroundThread&) = delete;

    void post(std::function<void()> job);
    // Returns once every job given so far has run.
    void wait_idle();
    bool idle();

private:
    void serve();

    std::mutex m_mutex;
    std::condition_variable m_wake, m_idle;
    std::deque<std::function<void()>> m_jobs;
    bool m_busy = false;
    bool m_stopping = false;
    std::thread m_thread;
};

}
