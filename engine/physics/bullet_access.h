#pragma once
// For engine parts that drive Bullet themselves (the vehicle): the Bullet object
// behind a Rigidbody. Game code never reaches Bullet.
class btRigidBody;

namespace av {

class Rigidbody;

struct BulletAccess {
    // The body's Bullet object, with the colliders and bodies waiting to join the
    // world built first; null while the body takes no part in a running physics
    // world. The pointer stays the same while the body is in the world (also when
    // its colliders or its kind change) and is freed when the body leaves it, so
    // ask again before each use.
    static btRigidBody* body(Rigidbody& rigidbody);
};

}
