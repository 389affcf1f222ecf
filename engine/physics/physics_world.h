#pragma once
// The physics of a world, on Bullet. Made once beside the World, it takes part in
// the frame as a system; colliders and bodies join it as they are enabled on
// active objects and leave it as they are disabled, deactivated or destroyed.
//
// Each fixed step, in this order:
//   1. object moves made by code reach Bullet: the transforms of kinematic bodies
//      and static colliders that changed since the last step (and of free bodies,
//      which teleports them), and changed collider sizes and body settings;
//   2. Bullet steps once, by exactly the fixed step;
//   3. free bodies' poses are written back to their transforms;
//   4. the events: trigger leaves, trigger enters, then collision starts.
//
// Trigger events go to every component of the trigger collider's object and of the
// other collider's object, and where a collider belongs to a body on an ancestor,
// also to the body's object; the argument is the other collider. They need a body
// (free or kinematic) on at least one side. Overlap is exact, by shape, not by
// bounding box. Collision starts go to both parties' body objects (a static
// collider's own object) and need a free body on at least one side; a collision
// starts when the shapes come within 1 cm and ends once they are apart again.
//
// Events reach every component of an active object, also disabled ones (they may
// enable themselves in response), each under the engine's catch; inactive objects
// get nothing.
#include "engine/core/world.h"
#include "engine/math/math.h"
#include "engine/physics/physics.h"

#include <cstddef>
#include <memory>

namespace av {

class Collider;
class Rigidbody;
enum class ForceMode;

class PhysicsWorld final : public System {
public:
    // Joins the world's frame and takes in the colliders and bodies already live.
    explicit PhysicsWorld(World& world);
    ~PhysicsWorld() override;
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    static PhysicsWorld& current(); // fails when none is running
    static PhysicsWorld* find();    // null when none is running

    Vec3 gravity() const;
    void set_gravity(const Vec3& gravity);

    // physics::raycast, plus: the colliders of `ignore` are not hit, and whether
    // trigger volumes are is given here rather than by the global setting.
    bool raycast(const Vec3& origin, const Vec3& direction, float max_distance, physics::RaycastHit* hit,
                 const Rigidbody* ignore, bool hit_triggers);

    void fixed_step(float fixed_delta) override;
    // Ray casts from several threads only read: what they need is built beforehand.
    void before_concurrent_updates() override;

    struct Stats {
        std::size_t bodies = 0;
        std::size_t colliders = 0;       // with a shape in Bullet
        std::size_t trigger_pairs = 0;   // collider pairs overlapping now
        std::size_t contacts = 0;        // party pairs in collision now
        std::size_t synced_last_step = 0; // bodies and colliders whose moves reached Bullet
        std::size_t parked = 0;           // kinematic bodies kept out of Bullet's step
        // Seconds spent in the fixed steps so far, part by part, in the order they run.
        struct StepTimes {
            double sync_bodies = 0; // the bodies' moves (over the threads)
            double sync_rest = 0;   // the colliders' moves, joins and leaves
            double park = 0;        // bodies parked and unparked, the free bodies listed
            double step = 0;        // Bullet's step beside the parked bodies' overlaps
            double merge = 0;       // the overlaps merged into one list
            double events = 0;      // write-back, trigger and collision events found
            double dispatch = 0;    // the events delivered
        } step_times;
    };
    Stats stats() const;

    // --- used by the components ---
    void add_collider(Collider& collider);
    void remove_collider(Collider& collider);
    void collider_changed(Collider& collider);
    void add_body(Rigidbody& body);
    void remove_body(Rigidbody& body);
    void body_changed(Rigidbody& body);
    Vec3 body_velocity(const Rigidbody& body, bool angular);
    void set_body_velocity(Rigidbody& body, const Vec3& velocity, bool angular);
    void add_body_force(Rigidbody& body, const Vec3& force, const Vec3* world_point, ForceMode mode);

    struct Impl;

private:
    friend struct BulletAccess;
    std::unique_ptr<Impl> m;
};

}
