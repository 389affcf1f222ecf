#pragma once
#include <cstdint>

// The game's one random generator. Seeded, every draw is repeatable on every
// machine: the generator and both draws are our own, not the standard library's
// implementation-defined distributions.
namespace av::random {

void seed(std::uint64_t seed);
int range_int(int min, int max_exclusive);        // uniform integer in [min, max); min when the range is empty
float range_float(float min, float max_inclusive); // uniform float in [min, max], both ends included
float value();                                     // uniform float in [0, 1]

}
