#include "engine/physics/shared_shapes.h"

#include <array>
#include <bit>
#include <cstdint>
#include <map>
#include <mutex>

namespace av::detail {

namespace {
// Told by the bits of its sizes: boxes equal in every bit.
using BoxKey = std::array<std::uint32_t, 4>;
struct Shared {
    std::unique_ptr<btBoxShape> box;
    std::size_t users = 0;
};
// Any physics world's colliders, on any thread. A shared box's user pointer is its
// entry here; a collider's own shape has none.
struct Boxes {
    std::mutex lock;
    std::map<BoxKey, Shared> by_size;
};
using Entry = std::map<BoxKey, Shared>::value_type;
// Never destroyed: colliders may go as the program's statics do.
Boxes& boxes()
{
    static Boxes* b = new Boxes;
    return *b;
}
}

ShapePtr shared_box(const btVector3& half, btScalar margin)
{
    const BoxKey key{std::bit_cast<std::uint32_t>(half.x()), std::bit_cast<std::uint32_t>(half.y()),
                     std::bit_cast<std::uint32_t>(half.z()), std::bit_cast<std::uint32_t>(margin)};
    Boxes& b = boxes();
    const std::lock_guard hold(b.lock);
    Entry& e = *b.by_size.try_emplace(key).first;
    Shared& s = e.second;
    if (!s.box) {
        s.box = std::make_unique<btBoxShape>(half);
        s.box->setMargin(margin);
        s.box->setUserPointer(&e);
    }
    ++s.users;
    return ShapePtr(s.box.get());
}

void ShapeRelease::operator()(btCollisionShape* shape) const noexcept
{
    auto* shared = static_cast<Entry*>(shape->getUserPointer());
    if (!shared) {
        delete shape;
        return;
    }
    Boxes& b = boxes();
    const std::lock_guard hold(b.lock);
    if (--shared->second.users == 0)
        b.by_size.erase(shared->first);
}

}
