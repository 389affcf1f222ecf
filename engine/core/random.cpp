/*
 * Draws repeatable numbers from one generator whose state is shared by all callers. Each draw
 * moves that state on, so a result depends on the seed and on how many draws came before it,
 * whoever made them. Nothing locks the state, so calls must not overlap between threads.
 */
#include "engine/core/random.h"

namespace av::random {
namespace {

// xoshiro256** seeded through splitmix64: fast, small, and well distributed.
struct Generator {
    std::uint64_t s[4];

    static std::uint64_t splitmix(std::uint64_t& x)
    {
        std::uint64_t z = (x += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    void seed(std::uint64_t x)
    {
        // Successive steps give four different words, so even seed 0 avoids the all-zero state,
        // which next() could never leave.
        for (auto& word : s)
            word = splitmix(x);
    }
    static std::uint64_t rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
    std::uint64_t next()
    {
        const std::uint64_t result = rotl(s[1] * 5, 7) * 9;
        const std::uint64_t t = s[1] << 17;
        s[2] ^= s[0];
        s[3] ^= s[1];
        s[1] ^= s[2];
        s[0] ^= s[3];
        s[2] ^= t;
        s[3] = rotl(s[3], 45);
        return result;
    }
};

Generator& generator()
{
    static Generator g = [] {
        Generator x{};
        x.seed(0x5EED);
        return x;
    }();
    return g;
}

}

void seed(std::uint64_t value) { generator().seed(value); }

int range_int(int min, int max_exclusive)
{
    // An empty range uses up no draw, so the sequence stays where it was.
    if (max_exclusive <= min)
        return min;
    const std::uint64_t span = static_cast<std::uint64_t>(static_cast<std::int64_t>(max_exclusive) - min);
    // Lemire's multiply-shift, with rejection so that every value is equally likely.
    for (;;) {
        const std::uint64_t x = generator().next() >> 32;
        // Both factors fit 32 bits, so the product fits 64 and its high half is the offset from
        // min. With span 6 a low half under 4 is redrawn: x = 2^31 gives low 0 and is rejected, x
        // = 2^31 + 1 gives low 6 and offset 3.
        const std::uint64_t m = x * span;
        const std::uint64_t low = m & 0xFFFFFFFFull;
        if (low >= (0x100000000ull - span) % span || low >= span)
            return static_cast<int>(min + static_cast<std::int64_t>(m >> 32));
    }
}

float value()
{
    // 24 random bits over 2^24 - 1 steps: 0 and 1 are both reachable.
    const std::uint32_t bits = static_cast<std::uint32_t>(generator().next() >> 40);
    return static_cast<float>(bits) / 16777215.0f;
}

float range_float(float min, float max_inclusive) { return min + (max_inclusive - min) * value(); }

}
