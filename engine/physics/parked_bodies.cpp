// Kinematic bodies kept out of Bullet's step. A town's cars are kinematic bodies of
// one box each, and Bullet would update each one's bounds in its tree and test it
// against every trigger it passes, at every step. A kinematic body meets nothing in
// Bullet but free bodies and triggers (see group_mask), so while none of those is
// near, such a body is parked: it stays out of Bullet, and its overlaps with the
// static triggers are found here, with the same box test, the boxes in the same
// order, over the same bounds; ray casts meet it in the moving objects' grid. Once
// a free body or a trigger that follows a body comes near, it visits Bullet, which
// then finds its contacts and overlaps as it always did.
#include "engine/physics/physics_impl.h"

#include <LinearMath/btTransformUtil.h>

#include <algorithm>

namespace av {

using namespace detail;

namespace {
// A parked body visits Bullet once a partner's bounds come this close to its box
// (metres), long before the shapes touch (contacts begin a few centimetres apart),
// and parks again only once they are further apart than leave_reach, so that one
// at the edge does not come and go at every step.
constexpr float join_reach = 1.0f;
constexpr float leave_reach = 2.0f;
// A parked box's bounds reach this far past the box (metres): further than any
// rounding of the box test, so that the bounds never leave out an overlap it finds.
constexpr float bounds_pad = 0.05f;

void box_bounds(const SideBox& box, btVector3& min, btVector3& max)
{
    const btMatrix3x3& r = box.pose.getBasis();
    const btVector3 extent(r[0].absolute().dot(box.half), r[1].absolute().dot(box.half), r[2].absolute().dot(box.half));
    const btVector3 pad(bounds_pad, bounds_pad, bounds_pad);
    min = box.pose.getOrigin() - extent - pad;
    max = box.pose.getOrigin() + extent + pad;
}

// The box of a parked body's only solid, as its compound would place it.
void parked_box(const BodyRecord& b, SideBox& out)
{
    const ColliderRecord& solid = *b.solids[0];
    out.pose = b.pose * solid.local;
    out.half = static_cast<const btBoxShape&>(*solid.shape).getHalfExtentsWithMargin();
    out.child = 0;
    out.classify();
}
}

bool PhysicsWorld::Impl::parkable(const BodyRecord& b)
{
    return b.kinematic && b.triggers.empty() && b.solids.size() == 1 && b.solids[0]->shape->getShapeType() == BOX_SHAPE_PROXYTYPE;
}

// Parks a body out of Bullet's world: its poses go into its record and its Bullet
// objects are let go.
void PhysicsWorld::Impl::park(BodyRecord& b)
{
    b.pose = b.body->getWorldTransform();
    b.from = b.body->getInterpolationWorldTransform();
    b.body.reset();
    b.compound.reset();
    ParkedBody p;
    parked_box(b, p.box);
    box_bounds(p.box, p.min, p.max);
    p.body = &b;
    p.solid = b.solids[0];
    p.serial = p.solid->serial;
    p.joined = b.joined;
    b.parked = true;
    b.parked_slot = static_cast<std::uint32_t>(parked.size());
    parked.push_back(p);
    b.ray_proxy.m_clientObject = &b;
    b.ray_proxy.m_uniqueId = parked_proxy;
    b.ray_proxy.m_collisionFilterGroup = KinematicGroup;
    b.ray_proxy.m_collisionFilterMask = group_mask(KinematicGroup);
    ray_movers.insert(&b.ray_proxy, p.min, p.max, parked.back().ray_cells);
}

void PhysicsWorld::Impl::unpark(BodyRecord& b)
{
    const std::uint32_t i = b.parked_slot;
    ray_movers.remove(&b.ray_proxy, parked[i].ray_cells);
    if (parked[i].kept_overlaps > 0)
        parked_gone.push_back(parked[i].serial);
    if (i + 1 != parked.size()) {
        parked[i] = parked.back();
        parked[i].body->parked_slot = i;
    }
    parked.pop_back();
    b.parked = false;
}

void PhysicsWorld::Impl::update_parked(BodyRecord& b)
{
    ParkedBody& p = parked[b.parked_slot];
    parked_box(b, p.box);
    box_bounds(p.box, p.min, p.max);
    p.ray_moved = true; // into the moving objects' grid as the step lays them out
    p.overlaps_moved = true;
}

bool PhysicsWorld::Impl::is_partner(const BodyRecord& b) { return b.in_world && (!b.kinematic || !b.triggers.empty()); }

void PhysicsWorld::Impl::add_partner(BodyRecord& b)
{
    if (is_partner(b))
        partners.push_back(&b);
}

void PhysicsWorld::Impl::place_parked()
{
    const auto enter = [&](BodyRecord& b) {
        // As Bullet left it at its last step: the pose it came from, unless it moved since.
        if (b.moved_step != stepped + 1)
            b.from = b.pose;
        unpark(b);
        // Its Bullet objects as they were when it parked: a kinematic body's velocities
        // are worked out afresh from its two poses as Bullet steps.
        make_bullet_body(b);
        b.body->forceActivationState(DISABLE_DEACTIVATION);
        dynamics.addRigidBody(b.body.get(), KinematicGroup, group_mask(KinematicGroup));
        b.in_world = true;
        b.visiting = true;
        visiting.push_back(&b);
    };
    // Bullet meets a kinematic body with a static trigger of another shape itself.
    if (!trigger_boxes.only_boxes()) {
        while (!parked.empty())
            enter(*parked.back().body);
        return;
    }

    partner_bounds.clear();
    const auto add_bounds = [&](const btCollisionObject& o) {
        btVector3 min, max;
        o.getCollisionShape()->getAabb(o.getWorldTransform(), min, max);
        partner_bounds.push_back(min);
        partner_bounds.push_back(max);
    };
    for (const BodyRecord* b : partners) {
        if (!b->in_world)
            continue;
        if (!b->kinematic)
            add_bounds(*b->body);
        for (const ColliderRecord* t : b->triggers)
            if (t->object && t->object->getBroadphaseHandle())
                add_bounds(*t->object);
    }
    const auto near = [&](const btVector3& min, const btVector3& max, float reach) {
        const btVector3 r(reach, reach, reach);
        for (std::size_t i = 0; i < partner_bounds.size(); i += 2)
            if (bounds_overlap(min - r, max + r, partner_bounds[i], partner_bounds[i + 1]))
                return true;
        return false;
    };

    for (std::size_t i = visiting.size(); i-- > 0;) {
        BodyRecord& b = *visiting[i];
        SideBox box;
        btVector3 min, max;
        single_box(b.body->getCollisionShape(), b.body->getWorldTransform(), box);
        box_bounds(box, min, max);
        if (near(min, max, leave_reach))
            continue;
        dynamics.removeRigidBody(b.body.get());
        b.in_world = false;
        b.visiting = false;
        visiting[i] = visiting.back();
        visiting.pop_back();
        park(b);
    }
    if (partner_bounds.empty())
        return;
    for (std::size_t i = 0; i < parked.size();) {
        if (near(parked[i].min, parked[i].max, join_reach))
            enter(*parked[i].body); // the last one takes its place
        else
            ++i;
    }
}

// As Bullet's pairs would give them: a box overlaps a trigger's box if the test,
// with the box of the one that joined the broadphase first first, says so.
//
// A parked body overlaps the same triggers as at the step before while neither its
// box nor any trigger box changed, and most moving cars too stay in the triggers
// they were in: the parked bodies' pairs are kept from step to step, sorted, and
// each step finds again only the overlaps of the bodies that moved (all of them
// once a trigger box joined or left), then takes out the kept pairs of those whose
// triggers changed or that left the parked list, and merges in their new ones.
// The bodies are shared out over the world's threads in runs of this many, each
// run listing its bodies' changes. Neither reads nor writes Bullet's objects, so
// the calling thread may step Bullet meanwhile (alongside).
void PhysicsWorld::Impl::parked_overlaps(const std::function<void()>& alongside)
{
    constexpr std::size_t run = 256;
    trigger_boxes.prepare();
    const bool afresh = trigger_boxes.changes() != parked_pairs_changes;
    parked_pairs_changes = trigger_boxes.changes();
    const std::size_t runs = (parked.size() + run - 1) / run;
    if (parked_runs.size() < runs)
        parked_runs.resize(runs);
    world->share_out(runs, [&](std::size_t r) {
        ParkedRun& out = parked_runs[r];
        out.found.clear();
        out.changed.clear();
        for (std::size_t i = r * run, end = std::min(parked.size(), i + run); i < end; ++i) {
            ParkedBody& p = parked[i];
            if (!afresh && !p.overlaps_moved)
                continue;
            p.overlaps_moved = false;
            out.now.clear();
            trigger_boxes.near(p.min, p.max, [&](const TriggerBoxes::Entry& e) {
                if (deep_in_level_box(e.box, p.box, p.min, p.max, bounds_pad) ||
                    (p.joined < e.joined ? boxes_overlap(p.box, e.box) : boxes_overlap(e.box, p.box)))
                    out.now.push_back(trigger_boxes.index(e));
            });
            const std::size_t n = out.now.size();
            if (!afresh && p.kept_overlaps == n && n <= ParkedBody::most_kept &&
                std::all_of(out.now.begin(), out.now.end(), [&](std::uint32_t t) {
                    return std::find(p.overlaps, p.overlaps + n, t) != p.overlaps + n;
                }))
                continue;
            if (p.kept_overlaps > 0)
                out.changed.push_back(p.serial);
            p.kept_overlaps = static_cast<std::uint8_t>(std::min(n, ParkedBody::most_kept + 1));
            std::copy_n(out.now.begin(), std::min(n, ParkedBody::most_kept), p.overlaps);
            for (const std::uint32_t t : out.now) {
                const TriggerBoxes::Entry& e = trigger_boxes.entry(t);
                if (p.serial < e.serial)
                    out.found.push_back({p.serial, e.serial, p.solid, e.collider});
                else
                    out.found.push_back({e.serial, p.serial, e.collider, p.solid});
            }
        }
    }, alongside);

    // The kept pairs of the bodies whose overlaps changed or that left, out (a
    // body's solid is one side of each of its pairs); the new ones in.
    for (std::size_t r = 0; r < runs; ++r)
        parked_gone.insert(parked_gone.end(), parked_runs[r].changed.begin(), parked_runs[r].changed.end());
    parked_found.clear();
    for (std::size_t r = 0; r < runs; ++r)
        parked_found.insert(parked_found.end(), parked_runs[r].found.begin(), parked_runs[r].found.end());
    parked_pairs_changed = afresh || !parked_gone.empty() || !parked_found.empty();
    if (afresh) {
        parked_pairs.clear();
    } else if (!parked_gone.empty()) {
        std::sort(parked_gone.begin(), parked_gone.end());
        const auto gone = [&](std::uint64_t serial) { return std::binary_search(parked_gone.begin(), parked_gone.end(), serial); };
        std::erase_if(parked_pairs, [&](const TriggerPair& p) { return gone(p.lo) || gone(p.hi); });
    }
    parked_gone.clear();
    if (!parked_found.empty()) {
        std::sort(parked_found.begin(), parked_found.end());
        const std::size_t kept = parked_pairs.size();
        parked_pairs.insert(parked_pairs.end(), parked_found.begin(), parked_found.end());
        std::inplace_merge(parked_pairs.begin(), parked_pairs.begin() + static_cast<std::ptrdiff_t>(kept), parked_pairs.end());
    }
}

// Bullet works a kinematic body's velocity out at each step, from the pose it had at
// the step before to the one it has; a parked body's is worked out the same way when
// asked: nothing since it was built, its last move if that was synced for the last
// step, else none (from its pose to itself, which Bullet's rounding may leave a hair
// off zero when turning).
Vec3 PhysicsWorld::Impl::velocity(const BodyRecord& b, bool angular) const
{
    if (!b.parked) // a body that left the parked list to be built again has none until then
        return b.body ? to_vec(angular ? b.body->getAngularVelocity() : b.body->getLinearVelocity()) : Vec3(0.0f);
    if (b.built_step == stepped)
        return Vec3(0.0f);
    const btTransform& to = b.pose;
    const btTransform& from = b.moved_step == stepped ? b.from : to;
    btVector3 linear, turn;
    btTransformUtil::calculateVelocity(from, to, step_delta, linear, turn);
    return to_vec(angular ? turn : linear);
}

}
