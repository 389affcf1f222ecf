#pragma once
// Bullet shapes as colliders hold them. A box is shared by every collider of the
// same size and margin (a town's cars of one model all have the same): Bullet keeps
// nothing of a collider's own in a shape, so a shared one gives the same results,
// and each car is spared a shape's hundred-odd bytes. The other kinds are each
// collider's own.
#include <btBulletCollisionCommon.h>

#include <memory>

namespace av::detail {

struct ShapeRelease {
    void operator()(btCollisionShape* shape) const noexcept;
};
using ShapePtr = std::unique_ptr<btCollisionShape, ShapeRelease>;

// A box of these half extents (margin included, as Bullet's box takes them).
ShapePtr shared_box(const btVector3& half, btScalar margin);
// A shape of the caller's own.
inline ShapePtr own_shape(btCollisionShape* shape) { return ShapePtr(shape); }

}
