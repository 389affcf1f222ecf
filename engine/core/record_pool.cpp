/*
 * Serves small records from a free list per block size, cutting new blocks from slabs when a list
 * is empty, and passes larger requests to operator new. Blocks carry no header, so give() must get
 * the size that take() was asked for. Slabs are kept for reuse by their own size. Under the
 * address sanitizer every request goes to operator new.
 */
#include "engine/core/record_pool.h"

#include <mutex>
#include <new>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define AV_GENERAL_ALLOCATION 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define AV_GENERAL_ALLOCATION 1
#endif

namespace av::record_pool {

#ifndef AV_GENERAL_ALLOCATION
namespace {
constexpr std::size_t grain = 8;
constexpr std::size_t largest = 512;
constexpr std::size_t slab_bytes = 64 * 1024;

struct Free {
    Free* next;
};
struct Size {
    Free* free = nullptr;
    char* next = nullptr; // the rest of the size's current slab
    char* end = nullptr;
};
struct Pool {
    std::mutex lock;
    Size sizes[largest / grain + 1];
};
// Never destroyed: objects may be freed as the program's statics go.
Pool& pool()
{
    static Pool* p = new Pool;
    return *p;
}
}
#endif

void* take(std::size_t size)
{
#ifndef AV_GENERAL_ALLOCATION
    if (size <= largest) {
        // A request for 20 bytes becomes a block of 24 and uses entry 3; give() rounds the same
        // way to reach the same list.
        const std::size_t block = (size + grain - 1) / grain * grain;
        Pool& p = pool();
        const std::lock_guard hold(p.lock);
        Size& s = p.sizes[block / grain];
        if (Free* f = s.free) {
            s.free = f->next;
            return f;
        }
        // A size's first request also lands here, as both pointers are null. Any tail too short
        // for a block is abandoned: 24-byte blocks leave 16 bytes.
        if (static_cast<std::size_t>(s.end - s.next) < block) {
            s.next = static_cast<char*>(::operator new(slab_bytes)); // aligned to 16
            s.end = s.next + slab_bytes;
        }
        void* b = s.next;
        s.next += block;
        return b;
    }
#endif
    return ::operator new(size);
}

void give(void* block, [[maybe_unused]] std::size_t size) noexcept
{
    if (!block)
        return;
#ifndef AV_GENERAL_ALLOCATION
    if (size <= largest) {
        Pool& p = pool();
        const std::lock_guard hold(p.lock);
        Size& s = p.sizes[(size + grain - 1) / grain];
        // The link is written into the freed block itself, so the old contents are overwritten.
        s.free = new (block) Free{s.free};
        return;
    }
#endif
    ::operator delete(block);
}

}
