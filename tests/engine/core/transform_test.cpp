#include "tests/support/world_fixture.h"

#include <glm/gtx/norm.hpp>

#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <tuple>
#include <utility>

using namespace av;
using namespace av::test;

namespace {

void expect_near(const Vec3& a, const Vec3& b, float eps = 1e-4f)
{
    EXPECT_LT(glm::length(a - b), eps) << "(" << a.x << ", " << a.y << ", " << a.z << ") vs (" << b.x << ", " << b.y
                                       << ", " << b.z << ")";
}

class TransformTest : public WorldTest {};

TEST_F(TransformTest, EulerAnglesApplyZThenXThenYInALeftHandedFrame)
{
    // A positive turn about y takes forward (z) towards right (x).
    expect_near(euler(0, 90, 0) * world_forward, world_right);
    // A positive turn about x takes forward down (y up, z forward).
    expect_near(euler(90, 0, 0) * world_forward, -world_up);
    // z first, then x: right turned 90 about z is up; then 90 about x takes up to forward.
    expect_near(euler(90, 0, 90) * world_right, world_forward);
    for (Vec3 angles : {Vec3{10, 20, 30}, Vec3{80, 350, 5}, Vec3{0, 0, 0}, Vec3{300, 45, 170}}) {
        const Vec3 back = to_euler(euler(angles));
        EXPECT_LT(angle_between(euler(back), euler(angles)), 0.01f);
    }
}

TEST_F(TransformTest, WorldPoseFollowsTheParentChain)
{
    GameObject& car = make("car");
    GameObject& door = make("door", &car);
    car.transform.set_local_position({10, 0, 0});
    car.transform.set_local_rotation(euler(0, 90, 0));
    door.transform.set_local_position({0, 0, 2});
    expect_near(door.transform.position(), {12, 0, 0});
    door.transform.set_position({0, 0, 0});
    expect_near(door.transform.local_position(), {0, 0, -10});
    door.set_parent(nullptr);
    expect_near(door.transform.position(), {0, 0, 0});
    expect_near(door.transform.forward(), world_right);
}

// World values are kept between reads: every change above an object reaches it,
// however the reads and changes interleave.
TEST_F(TransformTest, KeptWorldValuesFollowEveryChangeAboveThem)
{
    GameObject& car = make("car");
    GameObject& door = make("door", &car);
    GameObject& handle = make("handle", &door);
    door.transform.set_local_position({0, 0, 2});
    handle.transform.set_local_position({1, 0, 0});
    expect_near(handle.transform.position(), {1, 0, 2});
    car.transform.set_local_position({10, 0, 0});
    expect_near(door.transform.position(), {10, 0, 2}); // the handle is left stale
    car.transform.set_local_rotation(euler(0, 90, 0));  // and is stale still
    expect_near(handle.transform.position(), {12, 0, -1});
    expect_near(handle.transform.forward(), world_right);
    door.transform.set_local_scale({2, 2, 2});
    expect_near(handle.transform.position(), {12, 0, -2});
    expect_near(handle.transform.lossy_scale(), {2, 2, 2});
    GameObject& other = make("other");
    other.transform.set_local_position({0, 5, 0});
    handle.set_parent(&other, false);
    expect_near(handle.transform.position(), {1, 5, 0});
    expect_near(handle.transform.forward(), world_forward);
    // A leaf that was read becomes a parent: what it keeps from then on follows too.
    GameObject& screw = make("screw", &handle);
    screw.transform.set_local_position({0, 1, 0});
    expect_near(screw.transform.position(), {1, 6, 0});
    handle.transform.set_local_rotation(euler(0, 0, 90));
    expect_near(screw.transform.position(), {0, 5, 0});
    other.transform.set_local_position({0, 0, 0});
    expect_near(screw.transform.position(), {0, 0, 0});
}

TEST_F(TransformTest, TheWorldStampChangesOnlyWhenTheWorldPoseDoes)
{
    GameObject& car = make("car");
    GameObject& door = make("door", &car);
    GameObject& wheel = make("wheel", &car);
    car.transform.set_local_position({1, 2, 3});
    std::uint32_t seen = door.transform.world_stamp();
    auto moved = [&] {
        const std::uint32_t now = door.transform.world_stamp();
        return std::exchange(seen, now) != now;
    };
    car.transform.set_local_position({1, 2, 3});
    car.transform.set_local_rotation(identity_rotation);
    wheel.transform.set_local_rotation(euler(90, 0, 0));
    door.transform.translate({0, 0, 0});
    EXPECT_FALSE(moved()) << "the same values again, and a sibling's turn";
    car.transform.set_local_position({1, 2, 4});
    EXPECT_TRUE(moved()) << "the parent moved";
    EXPECT_FALSE(moved());
    car.transform.set_local_scale({1, 1, 2});
    car.transform.set_local_scale({1, 1, 3});
    EXPECT_TRUE(moved()) << "the parent grew twice";
    door.set_parent(&wheel);
    EXPECT_TRUE(moved()) << "a new parent";
}

TEST_F(TransformTest, TranslateAndRotateUseTheObjectsOwnAxes)
{
    GameObject& o = make("o");
    o.transform.set_local_rotation(euler(0, 90, 0));
    o.transform.translate({0, 0, 1});
    expect_near(o.transform.position(), {1, 0, 0});
    o.transform.rotate(world_up, 90.0f);
    expect_near(o.transform.forward(), -world_forward);
}

TEST_F(TransformTest, PosesThatAreNotFiniteAreRefusedWithALogLineAndThePoseKept)
{
    constexpr float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    GameObject& flat = make("flat");
    GameObject& car = make("car", &flat);
    flat.transform.set_local_scale({1, 0, 1}); // squashed: no way back from world to local
    car.transform.set_local_position({1, 2, 3});
    car.transform.set_local_rotation(euler(0, 30, 0));
    const struct {
        const char* what;
        void (*set)(Transform&);
        const char* line;
    } cases[] = {
        {"position", [](Transform& t) { t.set_position({inf, 0, 0}); }, "position"},
        {"position under a zero scale", [](Transform& t) { t.set_position({0, 1, 0}); }, "position"},
        {"move", [](Transform& t) { t.translate({0, nan, 0}); }, "position"},
        {"local position", [](Transform& t) { t.set_local_position({0, 0, -inf}); }, "position"},
        {"rotation", [](Transform& t) { t.set_rotation(Quat(nan, 0, 0, 0)); }, "rotation"},
        {"turn", [](Transform& t) { t.rotate(world_up, inf); }, "rotation"},
        {"Euler angles", [](Transform& t) { t.set_local_euler_angles({0, nan, 0}); }, "rotation"},
        {"both", [](Transform& t) { t.set_position_and_rotation({nan, 0, 0}, Quat(0, nan, 0, 0)); }, "rotation"},
        {"local scale", [](Transform& t) { t.set_local_scale({1, inf, 1}); }, "scale"},
    };
    for (const auto& c : cases) {
        log::clear_captured();
        c.set(car.transform);
        EXPECT_EQ(car.transform.local_position(), Vec3(1, 2, 3)) << c.what;
        EXPECT_EQ(car.transform.local_rotation(), euler(0, 30, 0)) << c.what;
        EXPECT_EQ(car.transform.local_scale(), Vec3(1)) << c.what;
        EXPECT_TRUE(logged(std::string("Transform: flat/car: a ") + c.line + " that is not finite was refused")) << c.what;
    }
    car.transform.set_local_position({4, 5, 6}); // finite values still go through
    EXPECT_EQ(car.transform.local_position(), Vec3(4, 5, 6));
}

TEST_F(TransformTest, InterpolationsClampTheirFactorAndTakeTheShortWay)
{
    const Quat a = euler(0, 0, 0), b = euler(0, 90, 0);
    EXPECT_LT(angle_between(nlerp(a, b, 2.0f), b), 1e-3f);
    EXPECT_LT(angle_between(slerp(a, b, -1.0f), a), 1e-3f);
    EXPECT_NEAR(angle_between(slerp(a, b, 0.5f), a), 45.0f, 1e-3f);
    EXPECT_NEAR(angle_between(nlerp(a, -b, 0.5f), a), 45.0f, 1e-2f);
    EXPECT_FLOAT_EQ(lerp(0.0f, 10.0f, 1.5f), 10.0f);
    expect_near(look_rotation({1, 0, 0}) * world_forward, world_right);
    expect_near(look_rotation({0, 0, 0}) * world_forward, world_forward);
    expect_near(look_rotation({0, 1, 0}) * world_forward, world_up);
}

}

// slerp takes the dot product once where glm's takes it again after the turn to the
// short way: the same bits as glm's, over both of its branches (nearly equal
// rotations are mixed linearly) and the factor's clamping.
TEST(Slerp, GivesTheBitsOfGlmsSlerpTheShortWay)
{
    std::mt19937 random(11);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f), factor(-0.5f, 1.5f);
    const auto some_rotation = [&] { return glm::normalize(Quat(unit(random), unit(random), unit(random), unit(random))); };
    int mixed = 0;
    for (int i = 0; i < 20000; ++i) {
        const Quat from = some_rotation();
        Quat to = some_rotation();
        if (i % 4 == 1) // nearly the same rotation, either sign
            to = glm::normalize((i % 8 == 1 ? 1.0f : -1.0f) * (from + Quat(1e-4f * unit(random), 0.0f, 1e-4f * unit(random), 0.0f)));
        if (i % 4 == 2)
            to = from;
        const float t = i % 16 == 3 ? 0.0f : factor(random);
        const Quat expected = glm::normalize(glm::slerp(from, glm::dot(from, to) < 0.0f ? -to : to, clamp01(t)));
        const Quat got = slerp(from, to, t);
        ASSERT_EQ(std::memcmp(&got, &expected, sizeof got), 0) << "case " << i;
        mixed += std::abs(glm::dot(from, to)) > 1.0f - glm::epsilon<float>();
    }
    EXPECT_GT(mixed, 1000); // the linear branch was taken
}

// A kept answer serves a question equal to its own bit for bit, and any other is
// worked out anew: a change of one bit in any of its values is not served the old
// answer.
TEST(LastAnswer, ServesOnlyTheSameQuestion)
{
    const auto next = [](float v) { return std::nextafter(v, 2.0f); };
    const Quat from = euler(0, 10, 0), to = euler(0, 12, 0);
    const Quat nudged_from(next(from.w), from.x, from.y, from.z), nudged_to(to.w, to.x, next(to.y), to.z);
    LastAnswer<Quat, Quat, Quat, float> turn;
    int worked = 0;
    const auto counted_slerp = [&](const Quat& a, const Quat& b, float t) {
        ++worked;
        return slerp(a, b, t);
    };
    const auto same = [](const Quat& a, const Quat& b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    const std::tuple<Quat, Quat, float, int> questions[] = {
        {from, to, 0.25f, 1}, {from, to, 0.25f, 1},       {nudged_from, to, 0.25f, 2}, {from, to, 0.25f, 3},
        {from, nudged_to, 0.25f, 4}, {from, nudged_to, 0.25f, 4}, {from, to, next(0.25f), 5}, {from, to, 0.5f, 6},
        {from, to, -0.0f, 7}, {from, to, 0.0f, 8}};
    for (const auto& [a, b, t, work_so_far] : questions) {
        EXPECT_TRUE(same(turn(counted_slerp, a, b, t), slerp(a, b, t)));
        EXPECT_EQ(worked, work_so_far);
    }
}

// The heading's memo keys on the direction of unit length: a longer or shorter way
// the same way is the same question, a way too short to point anywhere is no
// question at all, and a new up is a new one.
TEST(LookRotationMemo, AnswersAsLookRotationDoes)
{
    const auto next = [](float v) { return std::nextafter(v, 2.0f); };
    const Vec3 toward{3.0f, 0.5f, 40.0f};
    LookRotationMemo look;
    const auto same = [](const Quat& a, const Quat& b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    for (const Vec3& forward : {toward, toward, Vec3{next(toward.x), toward.y, toward.z}, Vec3{toward.x, next(toward.y), toward.z},
                                2.0f * toward, Vec3{0.0f}, toward, Vec3{0.0f, 1.0f, 0.0f}})
        EXPECT_TRUE(same(look(forward), look_rotation(forward))) << forward.x << " " << forward.y << " " << forward.z;
    EXPECT_TRUE(same(look(toward, world_right), look_rotation(toward, world_right)));
}
