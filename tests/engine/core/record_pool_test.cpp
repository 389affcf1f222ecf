#include "engine/core/record_pool.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <vector>

namespace {

// The sanitizer build takes every block from the general allocator.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define GENERAL_ALLOCATION 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define GENERAL_ALLOCATION 1
#endif

// A class that needs 16-byte alignment, allocated as components are.
struct alignas(16) Wide {
    AV_POOLED_ALLOCATION
    virtual ~Wide() = default;
    unsigned char bytes[40];
};
struct Wider final : Wide {
    long extra[5];
};

TEST(RecordPool, BlocksAreApartAlignedAndTakenAgainAfterTheyAreGiven)
{
    // Sizes of every kind: below a grain, odd, multiples of 16 and of 8 only, the
    // largest pooled size and beyond it.
    const std::vector<std::size_t> sizes{1, 7, 8, 24, 40, 48, 72, 136, 512, 513, 4096};
    std::vector<std::pair<unsigned char*, std::size_t>> taken;
    for (int round = 0; round < 300; ++round)
        for (std::size_t size : sizes) {
            auto* b = static_cast<unsigned char*>(av::record_pool::take(size));
            std::memset(b, static_cast<int>(taken.size() & 0xff), size);
            const std::uintptr_t at = reinterpret_cast<std::uintptr_t>(b);
            EXPECT_EQ(at % (size % 16 == 0 ? 16 : 8), 0u) << size;
            taken.emplace_back(b, size);
        }
    // No two blocks overlap: each still holds what was written into it.
    for (std::size_t i = 0; i < taken.size(); ++i)
        for (std::size_t k = 0; k < taken[i].second; ++k)
            ASSERT_EQ(taken[i].first[k], static_cast<unsigned char>(i & 0xff)) << i;

    std::set<unsigned char*> given;
    for (auto [b, size] : taken) {
        av::record_pool::give(b, size);
        if (size == 40)
            given.insert(b);
    }
#ifndef GENERAL_ALLOCATION
    // A block given back is taken again for its size.
    EXPECT_TRUE(given.count(static_cast<unsigned char*>(av::record_pool::take(40))));
#endif
}

TEST(RecordPool, AClassDeletedThroughItsBaseGivesItsOwnSizeBack)
{
    std::vector<Wide*> made;
    for (int i = 0; i < 100; ++i) {
        made.push_back(i % 2 ? new Wider : new Wide);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(made.back()) % 16, 0u);
    }
    for (Wide* w : made)
        delete w;
    // Made again in the blocks given back, none overlaps another.
    made.clear();
    for (int i = 0; i < 100; ++i) {
        made.push_back(i % 3 ? new Wider : new Wide);
        std::memset(made.back()->bytes, i, sizeof(made.back()->bytes));
    }
    for (int i = 0; i < 100; ++i) {
        for (unsigned char c : made[static_cast<std::size_t>(i)]->bytes)
            ASSERT_EQ(c, i);
        delete made[static_cast<std::size_t>(i)];
    }
}

}
