#include "tests/engine/physics/physics_fixture.h"

#include <optional>

namespace av::test {
namespace {

using CollisionTest = PhysicsTest;

enum class Kind { Static, Kinematic, Free };

// A base at the origin with its top at y = 0.5, and a body "Ball" whose collider
// sits on a child object "Shell".
class CollisionScenes : public PhysicsTest {
protected:
    struct Scene {
        GameObject* base;
        Rigidbody* ball;
    };
    Scene scene(Kind base_kind, Kind ball_kind, float ball_y)
    {
        GameObject& base = make("Base");
        base.add_component<BoxCollider>().set_size({10, 1, 10});
        base.add_component<Listener>();
        if (base_kind != Kind::Static) {
            auto& rb = base.add_component<Rigidbody>();
            rb.is_kinematic = base_kind == Kind::Kinematic;
            rb.use_gravity = false;
            rb.mass = 1000;
        }
        GameObject& ball = make("Ball");
        ball.transform.set_position({0, ball_y, 0});
        auto& rb = ball.add_component<Rigidbody>();
        rb.is_kinematic = ball_kind == Kind::Kinematic;
        ball.add_component<Listener>();
        box("Shell", Vec3(0.0f), Vec3(1.0f), false, &ball); // its Listener hears no collision
        live(base);
        live(ball);
        return {&base, &rb};
    }
};

// Bullet's step updates the bounds of the objects that may be awake only, in the
// world's order: bodies that join between static colliders that leave (which
// shuffles that order) and join still fall, and land on the ground.
TEST_F(CollisionTest, FreeBodiesLandAsStaticsAroundThemComeAndGo)
{
    box("Ground", {0, -0.5f, 0}, {50, 1, 50});
    std::vector<BoxCollider*> posts;
    for (int i = 0; i < 12; ++i)
        posts.push_back(&box("Post", {20.0f, 0.5f, -15.0f + 2.5f * static_cast<float>(i)}));
    Rigidbody& a = body("A", {0, 3, 0}, false);
    for (std::size_t i = 0; i < posts.size(); i += 3)
        posts[i]->game_object().set_active(false);
    tick();
    Rigidbody& b = body("B", {5, 3, 0}, false);
    box("Late", {-20, 0.5f, 0});
    posts[1]->game_object().set_active(false);
    tick(120);
    EXPECT_NEAR(a.transform().position().y, 0.5f, 0.05f);
    EXPECT_NEAR(b.transform().position().y, 0.5f, 0.05f);
    EXPECT_EQ(heard(), (Lines{"Ground: collision A via A", "A: collision Ground via Ground", "Ground: collision B via B",
                              "B: collision Ground via Ground"}));
}

TEST_F(CollisionScenes, ACollisionNeedsAFreeBodyOnOneSideAndStartsOnce)
{
    const Lines both = {"Base: collision Ball via Shell", "Ball: collision Base via Base"};
    struct Case {
        const char* name;
        Kind base, ball;
        float ball_y; // 3 falls onto the base, 0.8 overlaps it from the start
        Lines expected;
    };
    const std::vector<Case> cases = {
        {"free onto static", Kind::Static, Kind::Free, 3.0f, both},
        {"free onto kinematic", Kind::Kinematic, Kind::Free, 3.0f, both},
        {"free onto free", Kind::Free, Kind::Free, 3.0f, both},
        {"kinematic into static", Kind::Static, Kind::Kinematic, 0.8f, {}},
        {"kinematic into kinematic", Kind::Kinematic, Kind::Kinematic, 0.8f, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene s = scene(c.base, c.ball, c.ball_y);
        advance(2.0f); // falls, lands and rests
        EXPECT_EQ(heard(), c.expected);
        if (c.ball == Kind::Free && c.base == Kind::Static) {
            EXPECT_NEAR(s.ball->transform().position().y, 1.0f, 0.05f); // resting on the top
        }
        world.destroy(*s.base);
        world.destroy(s.ball->game_object());
        tick();
    }
}

TEST_F(CollisionScenes, ACollisionStartsAgainOnceTheBodiesHaveParted)
{
    Scene s = scene(Kind::Static, Kind::Free, 3.0f);
    advance(2.0f);
    ASSERT_EQ(heard().size(), 2u);
    s.ball->transform().set_position({0, 3, 0}); // lifted by code
    s.ball->set_velocity(Vec3(0.0f));
    advance(2.0f);
    EXPECT_EQ(heard().size(), 2u);
}

class KeepsCollision : public Component {
    AV_COMPONENT(KeepsCollision)
public:
    std::optional<Collision> last;
    void on_collision_enter(const Collision& c) override { last = c; }
};

TEST_F(CollisionScenes, TheCollisionDescribesTheOtherParty)
{
    Scene s = scene(Kind::Static, Kind::Free, 3.0f);
    auto& base_view = s.base->add_component<KeepsCollision>();
    auto& ball_view = s.ball->game_object().add_component<KeepsCollision>();
    advance(2.0f);
    ASSERT_TRUE(base_view.last && ball_view.last);

    const Collision& b = *base_view.last;
    EXPECT_EQ(b.other_object, &s.ball->game_object());
    EXPECT_EQ(b.other_rigidbody, s.ball);
    EXPECT_EQ(b.other_collider, s.ball->game_object().child(0).get_component<BoxCollider>());
    EXPECT_EQ(b.this_collider, s.base->get_component<BoxCollider>());
    ASSERT_GT(b.contact_count, 0);
    EXPECT_NEAR(b.contacts[0].normal.y, -1.0f, 1e-3f); // from the ball into the base
    EXPECT_NEAR(b.contacts[0].point.y, 0.5f, 0.05f);
    EXPECT_LT(b.relative_velocity.y, -5.0f); // the ball came down at about 6 m/s

    const Collision& a = *ball_view.last;
    EXPECT_EQ(a.other_object, s.base);
    EXPECT_EQ(a.other_rigidbody, nullptr);
    EXPECT_NEAR(a.contacts[0].normal.y, 1.0f, 1e-3f);
    EXPECT_GT(a.relative_velocity.y, 5.0f);
}

}
}
