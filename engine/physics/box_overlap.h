#pragma once
// Pairs with a trigger need only whether two boxes overlap, not where they touch.
#include <BulletCollision/CollisionShapes/btCollisionShape.h>
#include <LinearMath/btTransform.h>

namespace av::detail {

// The box of a side of a pair, in the world, with the compound child it is, and what
// the overlap test's shortcuts need to know of it, worked out once by classify()
// after the pose and half-extents are set (an unclassified box takes the full test).
struct SideBox {
    btTransform pose;
    btVector3 half;
    int child = -1;
    bool finite = false;  // the pose and the half-extents, every value
    bool upright = false; // a basis turned about the world's up only, as a car's on level ground
    bool level = false;   // a basis that is the world's axes, as a district's volume has it

    void classify();
};

// The box that a shape is (a box, or a compound of one box) at a pose, classified;
// false for any other shape.
bool single_box(const btCollisionShape* shape, const btTransform& world, SideBox& out);

// Whether two boxes overlap: no separating axis among the boxes' faces and the
// crossings of their edges, as Bullet's box-box test weighs them. The first axis
// that separates them decides, so the order of the two can matter at a touch.
bool boxes_overlap(const SideBox& a, const SideBox& b);
// The same test weighing every axis in full. boxes_overlap gives its answer, to the
// rounding, with fewer products where a is on the world's axes, as a district's
// volume is, and fewer still where the other box stands upright, as a car does,
// whichever of the two comes first.
bool boxes_overlap_by_all_axes(const SideBox& a, const SideBox& b);

// Whether an upright box b, within bounds min..max that reach pad past it on every
// side, lies so deep in a box a on the world's axes that the two overlap by a few
// centimetres every way: b's bounds within a's sides, and reaching into a's height
// by more than twice the pad. No rounding of the box test, on any path and in
// either order, then tells them apart, and its answer is known without it. A car
// in a district's volume is such a box (the volume a slab lower than the car).
inline bool deep_in_level_box(const SideBox& a, const SideBox& b, const btVector3& min, const btVector3& max, btScalar pad)
{
    if (!(a.level && a.finite && b.upright && b.finite))
        return false;
    // The part of b in a's height is b's upright cross-section over at least a pad
    // of height, all of it at least a pad within a's sides: it holds a ball of half a
    // pad, and every axis sees the boxes overlap by that much.
    const btVector3 lo = a.pose.getOrigin() - a.half, hi = a.pose.getOrigin() + a.half;
    return min.x() > lo.x() && max.x() < hi.x() && min.z() > lo.z() && max.z() < hi.z() && max.y() > lo.y() + 2 * pad &&
           min.y() < hi.y() - 2 * pad;
}

}
