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

}
