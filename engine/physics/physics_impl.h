#pragma once
// Private to engine/physics: the records that tie colliders and bodies to their
// Bullet objects, and the state of the physics world between steps.
//
// Bullet objects:
//   - a body is one btRigidBody whose shape is a compound of its solid colliders
//     (an empty shape while it has none); its origin is the body object's origin;
//   - a static collider, and every trigger collider (on a body or not), is a
//     btCollisionObject of its own; a body's triggers follow the body's pose;
//   - a kinematic body of one box and no triggers stays out of Bullet's world,
//     and has no Bullet objects, while no free body or body's trigger is near
//     (parked_bodies.cpp).
// Which pairs the broadphase keeps is decided by the groups below, so kinematic
// bodies and static colliders never cost a pair unless a trigger or a free body is
// involved.
//
// Colliders and bodies join lazily: enabling queues them, and the queue is built
// into Bullet before the next step or query (flush). Leaving is immediate.
#include "engine/core/record_pool.h"
#include "engine/physics/box_overlap.h"
#include "engine/physics/collider.h"
#include "engine/physics/moving_grid.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/ray_grid.h"
#include "engine/physics/rigidbody.h"
#include "engine/physics/shared_shapes.h"
#include "engine/physics/step_world.h"
#include "engine/physics/trigger_boxes.h"

#include <BulletCollision/BroadphaseCollision/btDbvt.h>
#include <btBulletDynamicsCommon.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace av::detail {

class PartClock; // times the parts of a step (see physics_step.cpp)

inline btVector3 to_bt(const Vec3& v) { return {v.x, v.y, v.z}; }
inline btQuaternion to_bt(const Quat& q) { return {q.x, q.y, q.z, q.w}; }
inline Vec3 to_vec(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline Quat to_quat(const btQuaternion& q) { return Quat(q.w(), q.x(), q.y(), q.z()); }

inline btTransform world_pose(const GameObject& o)
{
    return btTransform(to_bt(o.transform.rotation()), to_bt(o.transform.position()));
}
inline btTransform collider_pose(const Collider& c)
{
    return btTransform(to_bt(c.transform().rotation()), to_bt(c.transform().transform_point(c.center())));
}
// Finite local values may still come out infinite down a chain (a place far out
// under a huge scale); a pose or scale that is not finite never reaches Bullet, whose tree and every pair it
// touches would be poisoned. The object keeps its last pose in the physics (or
// does not join) until its transform is finite again. The first refusal of a
// record is logged (refused keeps that), the next after it was finite once more.
bool refuse_pose(bool& refused, const GameObject& o, const btTransform& pose, const Vec3& scale);
bool finite_pose(const btTransform& pose, const Vec3& scale);

// Broadphase groups. A pair is kept when each one's group is in the other's mask.
enum Group : int {
    FreeGroup = 1 << 0,          // a free body's solids
    KinematicGroup = 1 << 1,     // a kinematic body's solids
    StaticGroup = 1 << 2,        // a solid collider without a body
    FreeTriggerGroup = 1 << 3,   // a trigger on a free body
    KinematicTriggerGroup = 1 << 4,
    StaticTriggerGroup = 1 << 5, // a trigger without a body
    TriggerGroups = FreeTriggerGroup | KinematicTriggerGroup | StaticTriggerGroup,
    SolidGroups = FreeGroup | KinematicGroup | StaticGroup,
    AllGroups = SolidGroups | TriggerGroups,
};
int group_mask(int group);

// What a Bullet object's user pointer points at.
enum Owner : int { OwnerCollider = 1, OwnerBody = 2 };

// How far ahead of a moving object its broadphase box reaches, in its half sizes.
inline constexpr float velocity_prediction = 0.5f;
// So many static colliders joining at once rebuild RayStatics' tree.
inline constexpr std::size_t optimise_threshold = 64;
// A collision starts when the shapes come this close (metres).
inline constexpr float contact_offset = 0.01f;
// A kinematic body moved faster than this (metres per second) between two steps
// was teleported: it takes the new pose without the velocity of the jump.
inline constexpr float teleport_speed = 100.0f;
// Likewise a turn of more than a radian in one step: the cosine of half of it.
inline constexpr float teleport_turn_cos_half = 0.87758256f;
// Whether a body turned by more than that between two of its poses.
bool turned_too_far(const btMatrix3x3& from, const btMatrix3x3& to);

// The local transforms from an object up to, not including, a stop object (the
// body's object, or null for the whole way to the root). Comparing them tells
// whether code moved the object, without computing a world pose.
class Chain {
public:
    bool matches(const GameObject& from, const GameObject* stop) const;
    void capture(const GameObject& from, const GameObject* stop);
    void invalidate() { m_valid = false; }

private:
    struct Link {
        const GameObject* object;
        Vec3 position;
        Quat rotation;
        Vec3 scale;
    };
    std::vector<Link> m_links;
    bool m_valid = false;
};

inline constexpr std::size_t no_index = static_cast<std::size_t>(-1);

enum class Home : std::uint8_t { Pending, Static, BodySolid, BodyTrigger };

struct BodyRecord;

struct ColliderRecord {
    AV_POOLED_ALLOCATION
    Collider* collider = nullptr;
    std::uint64_t serial = 0;
    bool alive = true;
    bool queued = false;   // in Impl::pending
    bool touched = false;  // in Impl::touched
    Home home = Home::Pending;
    bool trigger = false;  // as built
    ShapeParams params;    // as built
    Vec3 scale{1.0f};      // the object's scale as built
    BodyRecord* body = nullptr;
    int child = -1;        // BodySolid: index in the body's compound
    btTransform local = btTransform::getIdentity(); // in a body: relative to the body's object
    ShapePtr shape;
    std::unique_ptr<btCollisionObject> object; // Static, BodyTrigger
    Chain chain;
    int trigger_pairs = 0;
    std::size_t index = 0; // in Impl::colliders
    std::uint64_t joined = 0; // when its object last joined Bullet's broadphase, see Impl::next_joined
    std::uint32_t trigger_box = no_trigger_box; // Static triggers: in TriggerBoxes
    // Static: where ray casts find it (see RayStatics).
    bool refused = false; // see refuse_pose
    btDbvtNode* ray_leaf = nullptr;
    std::size_t ray_huge = no_index;
    GridCells grid_cells;
};

struct BodyRecord {
    AV_POOLED_ALLOCATION
    Rigidbody* rigidbody = nullptr;
    std::uint64_t serial = 0;
    bool in_world = false;
    bool rebuild = true;
    // As applied to Bullet.
    bool kinematic = false;
    float mass = 0.0f;
    float drag = 0.0f;
    float angular_drag = 0.0f;
    bool gravity = true;
    Vec3 scale{1.0f};
    std::unique_ptr<btRigidBody> body;
    std::unique_ptr<btCompoundShape> compound;
    std::vector<ColliderRecord*> solids;
    std::vector<ColliderRecord*> triggers;
    std::uint32_t stamp = 0; // the object's world stamp as last taken into Bullet
    btVector3 velocity_before{0, 0, 0};
    bool refused = false; // see refuse_pose
    std::size_t index = 0; // in Impl::bodies
    std::uint64_t joined = 0;     // as for a collider: when it was built last
    // A kinematic body whose only solid is a box and that has no triggers is kept
    // out of Bullet (parked) while nothing that Bullet must meet it with is near.
    // A parked body has no Bullet objects (a town's cars would each hold a rigid
    // body and a compound they never use): its pose and the pose it came from at the
    // last step, which Bullet would keep as its world and interpolation transforms,
    // are kept here, and the objects are made again from the record as it goes into
    // Bullet's world or is built again.
    bool parked = false;          // in Impl::parked, at parked_slot
    bool visiting = false;        // such a body let into Bullet, in Impl::visiting
    std::uint32_t parked_slot = 0;
    // Bullet steps counted by Impl::stepped: the one that its move was synced for
    // last, and the last before it was built.
    std::uint64_t moved_step = 0;
    std::uint64_t built_step = 0;
    btTransform pose, from;       // parked, and after it until it is built again
    btBroadphaseProxy ray_proxy;  // parked: what ray casts meet it as (see parked_proxy)
    bool built = false;           // once: its pose, kind and mass were taken in
};
// The unique id of a parked body's ray proxy, whose client object is the body's
// record, not a Bullet object; Bullet numbers its own proxies from one.
inline constexpr int parked_proxy = 0;

// A parked body's box as the sync left it, and its bounds (see parked_bodies.cpp),
// with what the overlaps weigh of its body's records, fixed while it stays parked
// (a change of solids or a rebuild takes it out first): read at every step for every
// body, they are kept beside the box rather than behind two more pointers.
struct ParkedBody {
    SideBox box;
    btVector3 min, max;
    BodyRecord* body;
    ColliderRecord* solid;
    std::uint64_t serial; // the solid's
    std::uint64_t joined; // the body's
    GridCells ray_cells;    // in ray_movers
    bool ray_moved = false; // since ray_movers last took its box
    // The trigger boxes it overlapped as its kept pairs were found (see
    // parked_overlaps): how many, and which (their places in TriggerBoxes) where
    // they are no more than most_kept; more than that are told apart no further,
    // and found again at every step.
    static constexpr std::size_t most_kept = 4;
    bool overlaps_moved = true; // its box changed since
    std::uint8_t kept_overlaps = 0;
    std::uint32_t overlaps[most_kept];
};

// Two colliders overlapping, lo the one with the smaller serial.
struct TriggerPair {
    std::uint64_t lo, hi;
    ColliderRecord* a; // lo
    ColliderRecord* b; // hi
    bool operator<(const TriggerPair& o) const { return lo != o.lo ? lo < o.lo : hi < o.hi; }
    bool same(const TriggerPair& o) const { return lo == o.lo && hi == o.hi; }
    bool operator==(const TriggerPair& o) const { return same(o); } // a serial names one record
};

// The objects that hear of one side of a pair: the collider's own and its body's.
struct Receivers {
    GameObject* objects[2] = {nullptr, nullptr};
};

// Of each side's hearers, the collider's own object is found from its record as the
// event is told; its body's object (null when there is none or it is the collider's
// own) is taken as the event is made, in case the body goes meanwhile. A step where
// every car meets a trigger queues an event a car.
struct TriggerEvent {
    bool enter;
    bool cancelled = false;
    ColliderRecord* first;  // the trigger side hears first
    ColliderRecord* second;
    GameObject* first_body;
    GameObject* second_body;
};

struct CollisionEvent {
    GameObject* receiver;
    Collision collision;
};

// A pair of parties (a body, or a static collider) with contact points in a step.
struct ContactNow {
    std::uint64_t lo, hi;
    bool touching;
    const btPersistentManifold* manifold;
    bool operator<(const ContactNow& o) const
    {
        if (lo != o.lo)
            return lo < o.lo;
        if (hi != o.hi)
            return hi < o.hi;
        return touching > o.touching; // a touching manifold first
    }
};

struct ContactKey {
    std::uint64_t lo, hi;
    bool operator<(const ContactKey& o) const { return lo != o.lo ? lo < o.lo : hi < o.hi; }
    bool operator==(const ContactKey&) const = default;
};

// The static colliders as ray casts see them. The broadphase's own tree of fixed
// objects holds the ground and the town's districts beside the small things, and
// every node above such a huge box is as large as the town: a short ray then
// descends through most of the tree. Here the huge boxes are kept apart in a list
// and the rest in a tree of their own; the bodies (and statics that the broadphase
// has not settled yet) are still found in the broadphase's tree of moving objects.
// Short rays find all of them in a grid instead (RayGrid), where a huge box is only
// one more collider in each cell it covers. Bounds are the broadphase's own, so a ray
// meets the same candidates.
struct RayStatics {
    btDbvt tree;                           // leaves' data: the ColliderRecord
    std::vector<ColliderRecord*> huge;
    RayGrid grid;                          // the tree's colliders and the huge ones
    std::size_t joined = 0;                // since the tree was last rebuilt whole

    void insert(ColliderRecord& c);
    void remove(ColliderRecord& c);
    void update(ColliderRecord& c) { remove(c); insert(c); }
};
// A static collider's bounds wider than this (metres) on any side keep it out of
// RayStatics' tree.
inline constexpr float huge_extent = 200.0f;

// Pairs with a trigger need only whether the shapes overlap, not where they touch:
// two boxes (a box collider, or a body whose only solid is a box) are tested for
// overlap by their separating axes. Such a pair is tested as the broadphase hands it
// over and, while the boxes overlap, goes straight into the step's list of trigger
// overlaps: no algorithm, no manifold, no contact point. A box that is one of a
// compound's several children meets the trigger inside Bullet's compound algorithm,
// which gets the same test as an algorithm that adds one point, at a negative
// distance, while they overlap. Any other pair goes to Bullet's own algorithm.
struct TriggerDispatcher final : btCollisionDispatcher {
    explicit TriggerDispatcher(btCollisionConfiguration* config);
    std::vector<TriggerPair> box_overlaps; // found in this step's pairs so far
};
struct TriggerCreateFunc final : btCollisionAlgorithmCreateFunc {
    btCollisionAlgorithmCreateFunc* bullet = nullptr; // Bullet's own for these shapes
    btCollisionAlgorithm* CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& info, const btCollisionObjectWrapper* a,
                                                   const btCollisionObjectWrapper* b) override;
};
struct TriggerCreateFuncs {
    TriggerCreateFunc box_box, box_compound, compound_box, compound_compound;
    void install(btCollisionConfiguration& config, btCollisionDispatcher& dispatcher);
};

// Keeps the pairs of one body's own colliders out of the broadphase.
struct PairFilter final : btOverlapFilterCallback {
    bool needBroadphaseCollision(btBroadphaseProxy* a, btBroadphaseProxy* b) const override;
};

}

namespace av {

struct PhysicsWorld::Impl {
    explicit Impl(World& w);
    ~Impl();

    World* world;
    btDefaultCollisionConfiguration config;
    detail::TriggerCreateFuncs trigger_funcs;
    detail::TriggerDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    detail::StepWorld dynamics{&dispatcher, &broadphase, &solver, &config};
    detail::PairFilter filter;
    btEmptyShape empty_shape;

    detail::RayStatics ray_statics;
    detail::MovingGrid ray_movers; // the broadphase's moving objects, bar statics not settled yet, and the parked bodies
    detail::TriggerBoxes trigger_boxes;
    std::vector<detail::ParkedBody> parked;
    std::vector<detail::BodyRecord*> visiting;
    std::vector<detail::BodyRecord*> partners; // in Bullet and met by a kinematic body: free, or with triggers
    std::vector<btVector3> partner_bounds;     // theirs and their triggers', min and max
    // The parked bodies' trigger overlaps, kept sorted from step to step, and what a
    // step changes of them (see parked_overlaps): the solids' serials whose kept
    // pairs are out of date, and the new pairs, found by runs of the bodies.
    std::vector<detail::TriggerPair> parked_pairs;
    std::uint64_t parked_pairs_changes = ~std::uint64_t{0}; // the trigger boxes' changes they were found at
    bool parked_pairs_changed = true; // in the last step
    std::vector<std::uint64_t> parked_gone;
    std::vector<detail::TriggerPair> parked_found;
    struct ParkedRun {
        std::vector<std::uint32_t> now; // a body's overlaps, as found
        std::vector<std::uint64_t> changed;
        std::vector<detail::TriggerPair> found;
    };
    std::vector<ParkedRun> parked_runs;
    // Bullet's trigger overlaps of this step and the last, sorted.
    std::vector<detail::TriggerPair> bullet_pairs, bullet_pairs_before;
    bool pairs_left = false; // trigger_pairs lost pairs between two steps (leave_pairs_of)
    std::uint64_t stepped = 0; // Bullet steps taken
    using StepTimes = PhysicsWorld::Stats::StepTimes;
    StepTimes step_times;
    // Bullet orders the two sides of a pair by when they joined its broadphase; the
    // same count, kept here, still says it for a body that joins late or never.
    std::uint64_t next_joined = 1;

    std::vector<std::unique_ptr<detail::ColliderRecord>> colliders;
    std::vector<std::unique_ptr<detail::BodyRecord>> bodies;
    std::vector<detail::ColliderRecord*> pending;
    std::vector<detail::ColliderRecord*> unposed; // refused by materialise, tried again each step
    bool bodies_unposed = false;                  // a body's rebuild was refused
    std::vector<Collider*> retrigger; // colliders whose is_trigger changed, rebuilt after the sync
    std::vector<detail::ColliderRecord*> touched; // colliders whose setters were called since the last sync
    std::vector<ObjectId> moved;                  // the sync's scratch lists
    std::vector<detail::ColliderRecord*> due;
    // A run of bodies synced on one thread (see sync_bodies): how many moves reached
    // Bullet, the bodies left to the pass in the bodies' order (to sync there, or only
    // to list as partners) and their colliders that may have changed.
    static constexpr std::size_t body_run = 64;
    struct BodyRun {
        std::size_t synced = 0;
        std::vector<std::pair<detail::BodyRecord*, bool>> later; // the body, whether it is still to sync
        std::vector<detail::ColliderRecord*> due;
    };
    std::vector<BodyRun> body_runs;
    std::vector<detail::BodyRecord*> free_bodies; // see list_free_bodies
    bool bodies_dirty = false;
    std::uint64_t next_serial = 1;
    float step_delta = 0.02f;
    std::size_t synced = 0;

    std::vector<detail::TriggerPair> trigger_pairs;
    std::vector<detail::TriggerPair> trigger_now;
    std::vector<detail::ContactKey> contacts;
    std::vector<detail::ContactKey> contacts_next;
    std::vector<detail::ContactNow> contacts_now;

    std::vector<detail::TriggerEvent> trigger_events;
    std::vector<std::uint32_t> entered; // the step's new pairs, in trigger_pairs
    std::vector<detail::CollisionEvent> collision_events;
    std::size_t next_trigger = 0;
    std::size_t next_collision = 0;
    bool dispatching = false;
    // Records that left while events may still name them; freed when delivery ends.
    std::vector<std::unique_ptr<detail::ColliderRecord>> retired;

    // --- membership (physics_membership.cpp) ---
    void add_collider(Collider& c);
    void remove_collider(Collider& c);
    void add_body(Rigidbody& rb);
    void remove_body(Rigidbody& rb);
    detail::BodyRecord* nearest_body(const Collider& c) const;
    void queue(detail::ColliderRecord& c);
    void detach(detail::ColliderRecord& c);
    void mark_rebuild(detail::BodyRecord& b);
    void take_out(detail::BodyRecord& b);
    void flush();
    void prepare_queries();
    void build_ray_movers();
    bool materialise(detail::ColliderRecord& c);
    bool rebuild(detail::BodyRecord& b);
    void make_bullet_body(detail::BodyRecord& b);
    void add_trigger_object(detail::ColliderRecord& c);

    // --- parked bodies (parked_bodies.cpp) ---
    static bool parkable(const detail::BodyRecord& b);
    void park(detail::BodyRecord& b);
    void unpark(detail::BodyRecord& b);
    void update_parked(detail::BodyRecord& b);
    static bool is_partner(const detail::BodyRecord& b);
    void add_partner(detail::BodyRecord& b);
    void place_parked();
    void parked_overlaps(const std::function<void()>& alongside);
    Vec3 velocity(const detail::BodyRecord& b, bool angular) const;

    // --- the step (physics_step.cpp) ---
    void step(float dt);
    void sync_scene(detail::PartClock& clock);
    void sync_bodies();
    enum class BodySync { Unmoved, Moved, Later };
    BodySync sync_body(detail::BodyRecord& b, bool alone);
    static bool collider_unchanged(const detail::ColliderRecord& c);
    void sync_collider(detail::ColliderRecord& c);
    void list_free_bodies();
    void write_back();
    void collect_events(detail::PartClock& clock);
    void collect_collision(const detail::ContactNow& now);

    // --- events (physics_events.cpp) ---
    GameObject* body_hearer(const detail::ColliderRecord& c) const;
    void leave_pairs_of(detail::ColliderRecord& c);
    void dispatch();
    void deliver(const detail::TriggerEvent& e);
    void deliver(const detail::CollisionEvent& e);
};

}
