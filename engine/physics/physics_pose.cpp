// Telling whether code moved an object since the physics last took its pose, and
// which poses the physics takes at all.
#include "engine/physics/physics_impl.h"

#include "engine/core/log.h"

#include <cmath>
#include <cstring>

namespace av {

using namespace detail;

bool detail::finite_pose(const btTransform& pose, const Vec3& scale)
{
    const btVector3& p = pose.getOrigin();
    const btMatrix3x3& r = pose.getBasis();
    // A sum is finite only if every value is; one that overflows is not the last word.
    const btVector3 sum = p + r[0] + r[1] + r[2];
    if (std::isfinite(sum.x() + sum.y() + sum.z() + scale.x + scale.y + scale.z))
        return true;
    return is_finite(scale) && is_finite(to_vec(p)) && is_finite(to_vec(r[0])) && is_finite(to_vec(r[1])) &&
           is_finite(to_vec(r[2]));
}

bool detail::refuse_pose(bool& refused, const GameObject& o, const btTransform& pose, const Vec3& scale)
{
    const bool finite = finite_pose(pose, scale);
    if (!finite && !refused)
        log::write("Physics: " + o.path() + ": a pose that is not finite stays out of the physics");
    refused = !finite;
    return !finite;
}

bool detail::turned_too_far(const btMatrix3x3& from, const btMatrix3x3& to)
{
    // |q1 . q2| is the cosine of half the angle between two orientations, and the
    // trace of one's matrix times the other's transpose is 4 cos^2 of it, less 1: the
    // trace's few products decide, and the quaternions, which the matrices give only
    // by square roots and divisions, where it lies too near the limit for rounding to
    // leave it to the trace.
    const btScalar trace = from[0].dot(to[0]) + from[1].dot(to[1]) + from[2].dot(to[2]);
    constexpr btScalar limit = 4 * teleport_turn_cos_half * teleport_turn_cos_half - 1;
    if (std::abs(trace - limit) > btScalar(1e-3))
        return trace < limit;
    btQuaternion a, b;
    from.getRotation(a);
    to.getRotation(b);
    return std::abs(a.dot(b)) < teleport_turn_cos_half;
}

namespace {
// Compared bit for bit, which is cheaper than float by float; a zero that changed
// its sign only costs one sync more.
template <class T> bool same_bits(const T& a, const T& b) { return std::memcmp(&a, &b, sizeof(T)) == 0; }
}

bool Chain::matches(const GameObject& from, const GameObject* stop) const
{
    if (!m_valid)
        return false;
    std::size_t i = 0;
    const GameObject* o = &from;
    for (; o && o != stop; o = o->parent(), ++i) {
        if (i == m_links.size())
            return false;
        const Link& l = m_links[i];
        const Transform& t = o->transform;
        if (l.object != o || !same_bits(l.position, t.local_position()) || !same_bits(l.rotation, t.local_rotation()) ||
            !same_bits(l.scale, t.local_scale()))
            return false;
    }
    return o == stop && i == m_links.size();
}

void Chain::capture(const GameObject& from, const GameObject* stop)
{
    m_links.clear();
    for (const GameObject* o = &from; o && o != stop; o = o->parent())
        m_links.push_back({o, o->transform.local_position(), o->transform.local_rotation(), o->transform.local_scale()});
    m_valid = true;
}

}
