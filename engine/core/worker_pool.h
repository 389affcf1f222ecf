#pragma once
// A fixed set of threads that share out the items of a loop. The thread that asks
// works on the items too, so a pool of one thread is a plain loop and starts no
// thread at all. Each thread of a loop has a block of the items, the same share of
// every loop, which it takes from the front in small runs; one that is done with
// its own takes runs from the backs of the others' blocks. A frame's loops over
// the same cars then mostly give each car to the same thread, whose caches still
// hold what the loop before left of it, while uneven work is still shared out.
// Which thread does which item varies from run to run, so the work on an item must
// not depend on the others; whoever asked puts the results together in item order.
//
// A frame asks for several loops in a row, a few hundred microseconds apart: a
// worker that finished one waits for the next awake for a while before it sleeps,
// since waking a sleeping thread takes longer than many a loop's items. A loop
// takes only as many threads as it has grains of work (a caller's items may be
// too small to be worth a thread each), always the first workers: the others sleep
// on, so that a small world on a machine of many cores does not keep them all
// awake for nothing. Each worker is woken on its own, so no wake-up meant for one
// is taken by another; once the items are all handed out, the asker takes the seats
// back from workers that have not woken yet, rather than wait for them to find
// nothing left.
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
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
    // a thread; returns once all are done. Given `alongside`, the asking thread does
    // that first, while the others start on the items, then joins them: serial work
    // that the items neither read nor write hides behind the loop.
    void run(std::size_t count, const std::function<void(std::size_t)>& work, std::size_t grain = 1,
             const std::function<void()>& alongside = {});

    // The machine's cores, as the default number of threads.
    static int machine_threads();

private:
    struct Worker {
        std::thread thread;
        std::mutex mutex;
        std::condition_variable wake;
        std::atomic<bool> seat{false}; // given a seat on the current loop, not yet taken
        std::size_t block = 0;         // its block of a loop's items
    };
    // The items of a block not handed out yet: the first in the low half, the end in
    // the high half, changed together so that its owner and a thread taking from its
    // back never both take an item.
    struct alignas(64) Block {
        std::atomic<std::uint64_t> left{0};
    };
    void serve(Worker& w);
    void give(Worker& w);
    void take_items(std::size_t own_block);
    bool take_run(Block& b, bool front, std::size_t& begin, std::size_t& end) const;

    std::vector<std::unique_ptr<Worker>> m_workers;
    const std::function<void(std::size_t)>* m_work = nullptr;
    std::size_t m_run = 1; // items taken at a time
    std::unique_ptr<Block[]> m_blocks; // the asker's first, then each worker's
    std::size_t m_parts = 1;           // blocks of the current loop
    std::atomic<int> m_busy{0}; // seats of the current loop not yet given up
    std::mutex m_mutex;         // for m_done
    std::condition_variable m_done;
    std::atomic<bool> m_stopping{false};
};

}
