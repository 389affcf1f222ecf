#pragma once
// Storage for the records a scene has by the ten thousand (its objects, their
// components and the lists of them, the physics' records of its colliders and
// bodies): blocks of a few sizes carved from slabs, one free list a size. The
// general allocator puts a header before each block and rounds it up to 16 bytes,
// which costs a town's cars some 8 to 16 bytes on each of their fifty-odd records. A block of a size that is a multiple of 16 is aligned to 16, as
// an allocation must be for a type that needs it (whose size is such a multiple);
// others are aligned to 8. Blocks larger than the largest size, and every block in
// a build with the address sanitizer (whose checks see each allocation), come from
// the general allocator. Safe to call from any thread.
#include <cstddef>

namespace av::record_pool {

void* take(std::size_t size);
void give(void* block, std::size_t size) noexcept;

}

// The class-specific allocation functions of a class whose instances come from the
// pool. A class that is deleted through a base (a component) needs a virtual
// destructor there, so that the size given back is the derived class's.
#define AV_POOLED_ALLOCATION                                                                     \
    static void* operator new(std::size_t size) { return ::av::record_pool::take(size); }      \
    static void operator delete(void* block, std::size_t size) noexcept { ::av::record_pool::give(block, size); }
