// A kinematic body's move is a jump when it turned by more than a radian since the
// last step. The test by the matrices' trace must say so exactly where the
// quaternions do, near the limit above all: a jump takes the velocity out of the
// move, and the free bodies it pushes.
#include "engine/physics/physics_impl.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace av::test {
namespace {

bool quaternions_say(const btMatrix3x3& from, const btMatrix3x3& to)
{
    btQuaternion a, b;
    from.getRotation(a);
    to.getRotation(b);
    return std::abs(a.dot(b)) < detail::teleport_turn_cos_half;
}

TEST(BodyTurn, TheTraceTellsAJumpWhereTheQuaternionsDo)
{
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    // Turns about random axes from random orientations: of every size, and many
    // within a thousandth of a radian of the limit.
    const float angles[] = {0.0f, 0.3f, 0.999f, 0.9999f, 1.0f, 1.0001f, 1.001f, 2.0f, 3.14159f};
    int jumps = 0, cases = 0;
    for (int i = 0; i < 4000; ++i) {
        const btVector3 axis = btVector3(unit(rng), unit(rng), unit(rng)).normalized();
        const btQuaternion start(btVector3(unit(rng), unit(rng), unit(rng)).normalized(), 3.0f * unit(rng));
        const float angle = i % 2 ? angles[i / 2 % std::size(angles)] : 1.0f + 0.01f * unit(rng);
        const btMatrix3x3 from(start), to(btQuaternion(axis, angle) * start);
        EXPECT_EQ(detail::turned_too_far(from, to), quaternions_say(from, to)) << "angle " << angle;
        jumps += quaternions_say(from, to);
        ++cases;
    }
    // Both answers came up, near the limit as well.
    EXPECT_GT(jumps, cases / 8);
    EXPECT_LT(jumps, cases * 7 / 8);
}

}
}
