// The box test's shortcuts for a box on the world's axes (a district's volume) or
// turned about up (a street's) and an upright box (a car) must give the answers of
// the test that weighs every axis in full, to the rounding: a trigger's enter or
// leave may not move by one step.
#include "engine/physics/box_overlap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace av::test {
namespace {

using detail::SideBox;

SideBox box(const btMatrix3x3& basis, const btVector3& centre, const btVector3& half)
{
    SideBox b;
    b.pose = btTransform(basis, centre);
    b.half = half;
    b.classify();
    return b;
}

// Turned about up by an angle, as a car's pose has it: its middle row and column
// those of the world, exactly.
btMatrix3x3 turned(float radians) { return btMatrix3x3(btQuaternion(btVector3(0, 1, 0), radians)); }

TEST(BoxOverlap, ShortcutsAnswerAsTheFullTestNearEveryFaceAndEdge)
{
    std::mt19937 random(11);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    const btMatrix3x3 level = btMatrix3x3::getIdentity();
    // A thin district slab and a car's box, as in the town, and plainer shapes.
    const btVector3 slabs[] = {{333.333f, 0.2f, 333.333f}, {4.0f, 4.0f, 4.0f}, {50.0f, 1.0f, 2.0f}};
    const btVector3 cars[] = {{0.9f, 0.45f, 2.1f}, {0.95f, 0.9f, 2.5f}, {1.0f, 1.0f, 1.0f}};
    // Exact right angles, a hair off them, and any angle; a basis off upright by a
    // hair and one turned about another axis take the general paths.
    const auto basis = [&](int kind) {
        const float any = 3.14159265f * unit(random);
        switch (kind) {
        case 0: return turned(1.5707964f * static_cast<float>(static_cast<int>(4.0f * std::fabs(unit(random)))));
        case 1: return turned(1.5707964f * std::round(2.0f * unit(random)) + 1e-7f * unit(random));
        case 2: return turned(any);
        case 3: return btMatrix3x3(btQuaternion(btVector3(1e-4f * unit(random), 1, 0), any));
        default: return btMatrix3x3(btQuaternion(btVector3(unit(random), unit(random), unit(random)), any));
        }
    };
    int overlaps = 0, apart = 0;
    for (int n = 0; n < 300000; ++n) {
        const btVector3& ha = slabs[n % 3];
        const btVector3& hb = cars[(n / 3) % 3];
        // Every fourth slab turned with its street.
        const btMatrix3x3 slab = n % 4 == 3 ? turned(3.14159265f * unit(random)) : level;
        const SideBox a = box(slab, btVector3(10.0f * unit(random), 1.2f, 10.0f * unit(random)), ha);
        // The car's centre near a face, an edge or a corner of the slab's reach.
        btVector3 offset;
        for (int k = 0; k < 3; ++k) {
            const float reach = ha[k] + hb.length();
            offset[k] = (n & (1 << k)) ? reach * unit(random) : std::copysign(ha[k] + hb[k] * unit(random), unit(random));
        }
        const SideBox b = box(basis((n / 9) % 5), a.pose * offset, hb);
        const bool full = detail::boxes_overlap_by_all_axes(a, b);
        ASSERT_EQ(detail::boxes_overlap(a, b), full) << "case " << n;
        ASSERT_EQ(detail::boxes_overlap(b, a), detail::boxes_overlap_by_all_axes(b, a)) << "case " << n;
        (full ? overlaps : apart)++;
    }
    // Both answers were met often, so that the cases tell the paths apart.
    EXPECT_GT(overlaps, 30000);
    EXPECT_GT(apart, 30000);
}

// Where the shortcut for a car deep in a district's volume says they overlap, every
// path of the test says so too, in either order: cars placed at random about a
// slab's sides and height, many of them a hair within the shortcut's reach.
TEST(BoxOverlap, ACarDeepInALevelVolumeOverlapsItOnEveryPath)
{
    std::mt19937 random(5);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    constexpr float pad = 0.05f;
    const btVector3 slabs[] = {{333.333f, 0.2f, 333.333f}, {4.0f, 4.0f, 4.0f}, {2.0f, 0.2f, 2.0f}};
    const btVector3 cars[] = {{0.9f, 0.45f, 2.1f}, {0.95f, 0.9f, 2.5f}};
    int deep = 0;
    for (int n = 0; n < 200000; ++n) {
        const btVector3& ha = slabs[n % 3];
        const btVector3& hb = cars[(n / 3) % 2];
        const SideBox a = box(n % 7 == 6 ? turned(0.3f) : btMatrix3x3::getIdentity(), btVector3(500.0f * unit(random), 1.2f, 500.0f * unit(random)), ha);
        const btMatrix3x3 basis = n % 11 == 10 ? btMatrix3x3(btQuaternion(btVector3(1e-3f, 1, 0), 3.0f * unit(random)))
                                               : turned(3.14159265f * unit(random));
        // The car's reach over the ground, and its centre about the slab's edges and height.
        const btVector3 reach(basis[0].absolute().dot(hb), basis[1].absolute().dot(hb), basis[2].absolute().dot(hb));
        btVector3 offset;
        for (int k = 0; k < 3; k += 2)
            offset[k] = (ha[k] - reach[k] - pad) * (n & 8 ? unit(random) : std::copysign(1.0f - 1e-6f * std::fabs(unit(random)), unit(random)));
        offset[1] = n & 16 ? (ha[1] + reach[1] + 0.5f) * unit(random)
                           : std::copysign(ha[1] + reach[1] - pad * (1.0f + 1e-3f * std::fabs(unit(random))), unit(random));
        const SideBox b = box(basis, a.pose.getOrigin() + offset, hb);
        const btVector3 p(pad, pad, pad);
        const btVector3 min = b.pose.getOrigin() - reach - p, max = b.pose.getOrigin() + reach + p;
        if (!detail::deep_in_level_box(a, b, min, max, pad))
            continue;
        ++deep;
        ASSERT_TRUE(detail::boxes_overlap(a, b) && detail::boxes_overlap(b, a)) << "case " << n;
        ASSERT_TRUE(detail::boxes_overlap_by_all_axes(a, b) && detail::boxes_overlap_by_all_axes(b, a)) << "case " << n;
        ASSERT_TRUE(a.level && b.upright) << "case " << n;
    }
    EXPECT_GT(deep, 20000);
}

TEST(BoxOverlap, ABoxTouchingAFaceMeetsTheSameRoundingOnEveryPath)
{
    // Centres exactly at the sum of the halves along one axis: the gap is zero, which
    // is no overlap, whichever path weighs it.
    const btMatrix3x3 level = btMatrix3x3::getIdentity();
    const SideBox a = box(level, btVector3(0, 0, 0), btVector3(2, 2, 2));
    for (const float angle : {0.0f, 1.5707964f, 3.1415927f}) {
        for (int k = 0; k < 3; ++k) {
            btVector3 at(0, 0, 0);
            at[k] = 3.0f;
            const SideBox b = box(turned(angle), at, btVector3(1, 1, 1));
            EXPECT_EQ(detail::boxes_overlap(a, b), detail::boxes_overlap_by_all_axes(a, b)) << angle << " " << k;
        }
    }
}

}
}
