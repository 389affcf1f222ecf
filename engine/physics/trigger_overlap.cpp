// Which pairs the broadphase keeps, and the overlap test that pairs with a trigger
// get instead of Bullet's contact algorithms.
#include "engine/physics/physics_impl.h"

#include <cmath>
#include <initializer_list>

namespace av {

using namespace detail;

int detail::group_mask(int group)
{
    switch (group) {
    case FreeGroup: return AllGroups;
    case KinematicGroup: return FreeGroup | TriggerGroups;
    case StaticGroup: return FreeGroup | FreeTriggerGroup | KinematicTriggerGroup;
    case FreeTriggerGroup: return AllGroups;
    case KinematicTriggerGroup: return AllGroups;
    case StaticTriggerGroup: return FreeGroup | KinematicGroup | FreeTriggerGroup | KinematicTriggerGroup;
    default: return 0;
    }
}

bool PairFilter::needBroadphaseCollision(btBroadphaseProxy* a, btBroadphaseProxy* b) const
{
    if (!(a->m_collisionFilterGroup & b->m_collisionFilterMask) || !(b->m_collisionFilterGroup & a->m_collisionFilterMask))
        return false;
    // A body's own colliders never meet each other.
    auto owner = [](btBroadphaseProxy* p) -> const BodyRecord* {
        auto* o = static_cast<const btCollisionObject*>(p->m_clientObject);
        if (o->getUserIndex() == OwnerBody)
            return static_cast<const BodyRecord*>(o->getUserPointer());
        return static_cast<const ColliderRecord*>(o->getUserPointer())->body;
    };
    const BodyRecord* oa = owner(a);
    return !oa || oa != owner(b);
}

namespace {
bool is_trigger(const btCollisionObject* o) { return (o->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE) != 0; }
}

bool detail::single_box(const btCollisionShape* shape, const btTransform& world, SideBox& out)
{
    if (shape->getShapeType() == COMPOUND_SHAPE_PROXYTYPE) {
        const auto* compound = static_cast<const btCompoundShape*>(shape);
        if (compound->getNumChildShapes() != 1 || compound->getChildShape(0)->getShapeType() != BOX_SHAPE_PROXYTYPE)
            return false;
        out.pose = world * compound->getChildTransform(0);
        shape = compound->getChildShape(0);
        out.child = 0;
    } else if (shape->getShapeType() == BOX_SHAPE_PROXYTYPE) {
        out.pose = world;
    } else {
        return false;
    }
    out.half = static_cast<const btBoxShape*>(shape)->getHalfExtentsWithMargin();
    out.classify();
    return true;
}

namespace {
// The separating axes, from r[i][j], the cosine of a's axis i and b's axis j, and
// t, the centres' offset on a's axes; unrolled, for it runs for every car and
// trigger they stand in at every step. The first axis that separates them decides.
bool no_separating_axis(const btScalar (&r)[3][3], const btScalar (&t)[3], const btVector3& ha, const btVector3& hb)
{
    btScalar q[3][3], tb[3]; // tb: the offset on b's axes
#pragma GCC unroll 3
    for (int i = 0; i < 3; ++i)
#pragma GCC unroll 3
        for (int j = 0; j < 3; ++j)
            q[i][j] = btFabs(r[i][j]);
#pragma GCC unroll 3
    for (int i = 0; i < 3; ++i)
        tb[i] = t[0] * r[0][i] + t[1] * r[1][i] + t[2] * r[2][i];
#pragma GCC unroll 3
    for (int i = 0; i < 3; ++i) {
        if (!(btFabs(t[i]) - (ha[i] + hb[0] * q[i][0] + hb[1] * q[i][1] + hb[2] * q[i][2]) < 0))
            return false;
        if (!(btFabs(tb[i]) - (hb[i] + ha[0] * q[0][i] + ha[1] * q[1][i] + ha[2] * q[2][i]) < 0))
            return false;
    }
#pragma GCC unroll 3
    for (int i = 0; i < 3; ++i) {
        const int i1 = (i + 1) % 3, i2 = (i + 2) % 3;
#pragma GCC unroll 3
        for (int j = 0; j < 3; ++j) {
            const int j1 = (j + 1) % 3, j2 = (j + 2) % 3;
            // The axis a_i x b_j: none when the edges are parallel. Its length only
            // scales the gap, so the gap's sign is taken unscaled.
            if (!(1 - r[i][j] * r[i][j] > 0))
                continue;
            const btScalar gap = btFabs(t[i2] * r[i1][j] - t[i1] * r[i2][j]) -
                                 (ha[i1] * q[i2][j] + ha[i2] * q[i1][j] + hb[j1] * q[i][j2] + hb[j2] * q[i][j1]);
            if (!(gap < 0))
                return false;
        }
    }
    return true;
}

// Whether every value is finite: a sum is finite only if each term is (one that
// overflows says no, which only costs the shortcut).
bool finite(std::initializer_list<const btVector3*> vectors)
{
    btScalar sum = 0;
    for (const btVector3* v : vectors)
        sum += v->x() + v->y() + v->z();
    return std::isfinite(sum);
}
}

void detail::SideBox::classify()
{
    const btMatrix3x3& m = pose.getBasis();
    finite = av::finite({&m[0], &m[1], &m[2], &pose.getOrigin(), &half});
    // Its middle row and column exactly those of the world's axes.
    upright = m[1][1] == 1 && m[0][1] == 0 && m[2][1] == 0 && m[1][0] == 0 && m[1][2] == 0;
    // Its entries exactly 1 and 0 (of either sign).
    level = upright && m[0][0] == 1 && m[0][2] == 0 && m[2][0] == 0 && m[2][2] == 1;
}

namespace {
// no_separating_axis for two upright boxes, such as one on the world's axes (a) and
// a car (b), r the cosines of their axes, all values finite: the same sums term by
// term, less the terms that are a finite value times an exact 0, which leave a sum
// as it is (but for the sign of a zero, which no test tells apart), and with the
// products by an exact 1 taken as the value. The faces of b along up and of a along
// up weigh the same sum, and the crossing of the two ups is no axis (1 - 1 * 1 is 0).
bool upright_boxes_overlap(const btMatrix3x3& r, const btVector3& t, const btVector3& ha, const btVector3& hb)
{
    const btScalar q00 = btFabs(r[0][0]), q02 = btFabs(r[0][2]), q20 = btFabs(r[2][0]), q22 = btFabs(r[2][2]);
    const auto apart = [](btScalar offset, btScalar reach) { return !(btFabs(offset) - reach < 0); };
    // The faces: a's, then b's across.
    if (apart(t[0], ha[0] + hb[0] * q00 + hb[2] * q02) || apart(t[1], ha[1] + hb[1]) ||
        apart(t[2], ha[2] + hb[0] * q20 + hb[2] * q22) ||
        apart(t[0] * r[0][0] + t[2] * r[2][0], hb[0] + ha[0] * q00 + ha[2] * q20) ||
        apart(t[0] * r[0][2] + t[2] * r[2][2], hb[2] + ha[0] * q02 + ha[2] * q22))
        return false;
    // The crossings of an up with a level edge of the other box.
    if (apart(t[2], ha[2] + hb[2] * q00 + hb[0] * q02) || apart(t[0], ha[0] + hb[2] * q20 + hb[0] * q22) ||
        apart(t[0] * r[2][0] - t[2] * r[0][0], ha[2] * q00 + ha[0] * q20 + hb[2]) ||
        apart(t[0] * r[2][2] - t[2] * r[0][2], ha[2] * q02 + ha[0] * q22 + hb[0]))
        return false;
    // The crossings of two level edges, where they are not parallel.
    const auto crossing = [&](btScalar cosine, btScalar offset, btScalar reach) {
        return 1 - cosine * cosine > 0 && apart(offset, reach);
    };
    return !(crossing(r[0][0], t[1] * r[2][0], ha[1] * q20 + hb[1] * q02) ||
             crossing(r[0][2], t[1] * r[2][2], ha[1] * q22 + hb[1] * q00) ||
             crossing(r[2][0], t[1] * r[0][0], ha[1] * q00 + hb[1] * q22) ||
             crossing(r[2][2], t[1] * r[0][2], ha[1] * q02 + hb[1] * q20));
}
}

bool detail::boxes_overlap(const SideBox& a, const SideBox& b)
{
    const btMatrix3x3& ra = a.pose.getBasis();
    const btMatrix3x3& rb = b.pose.getBasis();
    const btVector3 d = b.pose.getOrigin() - a.pose.getOrigin();
    if (!(a.finite && b.finite && finite({&d})))
        return boxes_overlap_by_all_axes(a, b);
    // A box on the world's axes, such as a district's volume: each product with one
    // of its axes takes one entry times 1 and adds the others times 0, which gives
    // that entry exactly, but for the sign of a zero, which no test tells apart (they
    // weigh magnitudes, and a zero term leaves a sum alone).
    if (a.level) {
        if (b.upright)
            return upright_boxes_overlap(rb, d, a.half, b.half);
        btScalar r[3][3], t[3];
        for (int i = 0; i < 3; ++i) {
            t[i] = d[i];
            for (int j = 0; j < 3; ++j)
                r[i][j] = rb[i][j];
        }
        return no_separating_axis(r, t, a.half, b.half);
    }
    // Two upright boxes (a car and a trigger turned with its street, or a car first
    // and a level box): the cosines of the ups are exactly 1 and those of an up with
    // a level axis exactly 0, which leaves the cosines of the level axes and the
    // offsets on them two products each, summed in the order of the full dot product.
    if (a.upright && b.upright) {
        btMatrix3x3 r;
        r[0][0] = ra[0][0] * rb[0][0] + ra[2][0] * rb[2][0];
        r[0][2] = ra[0][0] * rb[0][2] + ra[2][0] * rb[2][2];
        r[2][0] = ra[0][2] * rb[0][0] + ra[2][2] * rb[2][0];
        r[2][2] = ra[0][2] * rb[0][2] + ra[2][2] * rb[2][2];
        r[0][1] = r[1][0] = r[1][2] = r[2][1] = 0;
        r[1][1] = 1;
        const btVector3 t(ra[0][0] * d[0] + ra[2][0] * d[2], d[1], ra[0][2] * d[0] + ra[2][2] * d[2]);
        if (finite({&t, &r[0], &r[2]}))
            return upright_boxes_overlap(r, t, a.half, b.half);
    }
    return boxes_overlap_by_all_axes(a, b);
}

bool detail::boxes_overlap_by_all_axes(const SideBox& a, const SideBox& b)
{
    const btMatrix3x3& ra = a.pose.getBasis();
    const btMatrix3x3& rb = b.pose.getBasis();
    const btVector3 d = b.pose.getOrigin() - a.pose.getOrigin();
    btScalar r[3][3], t[3];
    for (int i = 0; i < 3; ++i) {
        const btVector3 ai = ra.getColumn(i);
        t[i] = ai.dot(d);
        for (int j = 0; j < 3; ++j)
            r[i][j] = ai.dot(rb.getColumn(j));
    }
    return no_separating_axis(r, t, a.half, b.half);
}

namespace {
bool wrapped_box(const btCollisionObjectWrapper* w, SideBox& out)
{
    return single_box(w->getCollisionShape(), w->getWorldTransform(), out);
}

// The overlap's point for a box in a compound of several: its distance says only
// that the boxes overlap.
constexpr btScalar overlap_depth = -contact_offset;

class TriggerOverlap final : public btCollisionAlgorithm {
public:
    TriggerOverlap(const btCollisionAlgorithmConstructionInfo& info, const btCollisionObjectWrapper* a,
                   const btCollisionObjectWrapper* b)
        : btCollisionAlgorithm(info),
          m_manifold(m_dispatcher->getNewManifold(a->getCollisionObject(), b->getCollisionObject()))
    {
    }
    ~TriggerOverlap() override { m_dispatcher->releaseManifold(m_manifold); }

    void processCollision(const btCollisionObjectWrapper* a, const btCollisionObjectWrapper* b, const btDispatcherInfo&,
                          btManifoldResult* out) override
    {
        SideBox box_a, box_b;
        if (!wrapped_box(a, box_a) || !wrapped_box(b, box_b))
            return; // cannot happen: a body whose solids change joins the world again
        if (!boxes_overlap(box_a, box_b))
            return;
        out->setPersistentManifold(m_manifold);
        // A box of a compound that Bullet's compound algorithm walks was named by it.
        out->addContactPoint(btVector3(0, 1, 0), box_b.pose.getOrigin(), overlap_depth);
    }
    btScalar calculateTimeOfImpact(btCollisionObject*, btCollisionObject*, const btDispatcherInfo&, btManifoldResult*) override
    {
        return 1;
    }
    void getAllContactManifolds(btManifoldArray& manifolds) override { manifolds.push_back(m_manifold); }

private:
    btPersistentManifold* m_manifold;
};

// The collider that a single-box side of a pair is: its own, or its body's only solid.
ColliderRecord* single_box_collider(const btCollisionObject* o)
{
    if (o->getUserIndex() == OwnerCollider)
        return static_cast<ColliderRecord*>(o->getUserPointer());
    return static_cast<BodyRecord*>(o->getUserPointer())->solids[0];
}

std::uint64_t joined_order(const btCollisionObject* o)
{
    if (o->getUserIndex() == OwnerCollider)
        return static_cast<const ColliderRecord*>(o->getUserPointer())->joined;
    return static_cast<const BodyRecord*>(o->getUserPointer())->joined;
}

void trigger_near_callback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher, const btDispatcherInfo& info)
{
    const auto* o0 = static_cast<const btCollisionObject*>(pair.m_pProxy0->m_clientObject);
    const auto* o1 = static_cast<const btCollisionObject*>(pair.m_pProxy1->m_clientObject);
    SideBox box0, box1;
    if (!(is_trigger(o0) || is_trigger(o1)) || !single_box(o0->getCollisionShape(), o0->getWorldTransform(), box0) ||
        !single_box(o1->getCollisionShape(), o1->getWorldTransform(), box1)) {
        btCollisionDispatcher::defaultNearCallback(pair, dispatcher, info);
        return;
    }
    // The box of the object that joined the broadphase first goes first, as Bullet
    // orders a pair's sides: a body kept out of Bullet while it was built joins later.
    if (joined_order(o0) > joined_order(o1))
        std::swap(box0, box1);
    if (!dispatcher.needsCollision(o0, o1) || !boxes_overlap(box0, box1))
        return;
    ColliderRecord* c0 = single_box_collider(o0);
    ColliderRecord* c1 = single_box_collider(o1);
    if (c0->serial > c1->serial)
        std::swap(c0, c1);
    static_cast<TriggerDispatcher&>(dispatcher).box_overlaps.push_back({c0->serial, c1->serial, c0, c1});
}
}

TriggerDispatcher::TriggerDispatcher(btCollisionConfiguration* config) : btCollisionDispatcher(config)
{
    setNearCallback(trigger_near_callback);
}

btCollisionAlgorithm* TriggerCreateFunc::CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& info,
                                                                  const btCollisionObjectWrapper* a,
                                                                  const btCollisionObjectWrapper* b)
{
    SideBox box;
    if ((is_trigger(a->getCollisionObject()) || is_trigger(b->getCollisionObject())) && wrapped_box(a, box) && wrapped_box(b, box))
        return new (info.m_dispatcher1->allocateCollisionAlgorithm(sizeof(TriggerOverlap))) TriggerOverlap(info, a, b);
    return bullet->CreateCollisionAlgorithm(info, a, b);
}

void TriggerCreateFuncs::install(btCollisionConfiguration& config, btCollisionDispatcher& dispatcher)
{
    const auto take = [&](TriggerCreateFunc& f, int type0, int type1) {
        f.bullet = config.getCollisionAlgorithmCreateFunc(type0, type1);
        dispatcher.registerCollisionCreateFunc(type0, type1, &f);
    };
    take(box_box, BOX_SHAPE_PROXYTYPE, BOX_SHAPE_PROXYTYPE);
    take(box_compound, BOX_SHAPE_PROXYTYPE, COMPOUND_SHAPE_PROXYTYPE);
    take(compound_box, COMPOUND_SHAPE_PROXYTYPE, BOX_SHAPE_PROXYTYPE);
    take(compound_compound, COMPOUND_SHAPE_PROXYTYPE, COMPOUND_SHAPE_PROXYTYPE);
}

}
