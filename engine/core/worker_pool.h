#pragma once
// A fixed set of threads that share out the items of a loop. The thread that asks
// works on the items too, so a pool of one thread is a plain loop and starts no
// thread at all. Items are handed out in small runs from a shared counter: which
// thread does which item varies from run to run, so the work on an item must not
// depend on the others; whoever asked puts the results together in item order.
//
// A frame asks for several loops in a row, a few hundred microseconds apart: a
// worker that finished one waits for the next awake for a while before it sleeps,
// since waking a sleeping thread takes longer than many a loop's items. A loop
// takes only as many threads as it has grains of work (a caller's items may be
// too small to be worth a thread each): the others sleep on, so that a small world
// on a machine of many cores does not keep them all awake for nothing.
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace av {

class WorkerPool {
public:
    explicit WorkerPool(int threads); // in all, the asking thread included; at least 1
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    int threads() const { return static_cast<int>(m_workers.size()) + 1; }
    // Calls work(i) for each i in [0, count) over the threads, at least `grain` items
    // a thread; returns once all are done.
    void run(std::size_t count, const std::function<void(std::size_t)>& work, std::size_t grain = 1);

    // The machine's cores, as the default number of threads.
    static int machine_threads();

private:
    void serve();
    void take_items();

    std::vector<std::thread> m_workers;
    std::mutex m_mutex;
    std::condition_variable m_wake, m_done;
    const std::function<void(std::size_t)>* m_work = nullptr;
    std::size_t m_count = 0;
    std::size_t m_run = 1; // items taken at a time
    std::atomic<std::size_t> m_next{0};
    std::atomic<int> m_seats{0};                // workers the current loop may still take
    std::atomic<int> m_busy{0};                 // workers it took or may take, still on it
    std::atomic<unsigned long> m_generation{0}; // of loops, so that a worker takes each loop once
    std::atomic<bool> m_stopping{false};
};

}
