// Back on the road: a car on its side off a one-way block's lanes, put back by the
// HUD's button or its key.
#include "engine/ui/widgets.h"
#include "hud/voltar_pista.h"
#include "tests/engine/vehicle/vehicle_fixture.h"
#include "traffic/ai_waypoint.h"

using namespace av;
using namespace av::test;

namespace {

class VoltarPistaTest : public VehicleTest {
protected:
    GameObject& vias = make("Vias");
    GameObject& botao = make("Endireitar");
    VoltarPista& voltar = botao.add_component<VoltarPista>();

    VoltarPistaTest()
    {
        // The block's corners, 0 to 100 m on each side, driven anticlockwise seen from
        // above: north up x = 0, east along z = 100, south down x = 100, west along z = 0.
        const Vec3 cantos[] = {{0, 0, 0}, {0, 0, 100}, {100, 0, 100}, {100, 0, 0}};
        GameObject* pontos[4];
        for (int k = 0; k < 4; ++k) {
            pontos[k] = &make("W" + std::to_string(k), &vias);
            pontos[k]->transform.set_local_position(cantos[k]);
        }
        for (int k = 0; k < 4; ++k)
            pontos[k]->add_component<AIWaypoint>().nextWaypoint.push_back(pontos[(k + 1) % 4]);
        voltar.Vias.reset(&vias);
        Button& b = botao.add_component<Button>();
        b.key = "r";
        b.on_click.bindings.push_back({Ref<Component>(&voltar), "Voltar", ""}); // as the town binds it
        live(vias);
        live(botao);
    }
};

TEST_F(VoltarPistaTest, TheCarStandsUprightOnTheNearestLanePointFacingAlongIt)
{
    struct Case {
        Vec3 at;
        Vec3 lane_point;
        float heading; // the lane's way: 0 north, 90 east
    };
    for (const Case c : {Case{{7, 0.2f, 40}, {0, 0, 40}, 0.0f}, Case{{60, 0.2f, 93}, {60, 0, 100}, 90.0f},
                         Case{{104, 0.2f, 30}, {100, 0, 30}, 180.0f}}) {
        SCOPED_TRACE(c.heading);
        Car car = settled_car(c.at, 37.0f);
        car.root->tag = "Player";
        // On its side, rolling and spinning.
        car.root->transform.set_rotation(euler(0, 37, 80));
        car.body->set_velocity({3, 1, -4});
        car.body->set_angular_velocity({1, 2, 0});
        tick();

        hold("r");
        tick();
        release("r");
        // On the lane's line; along it, where the car had rolled to.
        EXPECT_NEAR(car.position().x, c.lane_point.x, c.lane_point.x == c.at.x ? 0.3f : 0.01f);
        EXPECT_NEAR(car.position().z, c.lane_point.z, c.lane_point.z == c.at.z ? 0.3f : 0.01f);
        const Vec3 put = car.position();
        EXPECT_NEAR(car.position().y, voltar.Altura, 0.05f); // let down onto the floor
        EXPECT_NEAR(std::remainder(car.heading() - c.heading, 360.0f), 0.0f, 0.5f);
        EXPECT_NEAR(car.root->transform.up().y, 1.0f, 1e-3f);
        EXPECT_LT(glm::length(car.body->velocity()), 0.5f);

        advance(1.5f);
        EXPECT_EQ(car.controller->grounded_wheels(), 4);
        EXPECT_NEAR(car.root->transform.up().y, 1.0f, 1e-3f);
        EXPECT_NEAR(car.position().x, put.x, 0.05f); // and stays there
        EXPECT_NEAR(car.position().z, put.z, 0.05f);
        world.destroy(*car.root);
        tick();
    }
}

TEST_F(VoltarPistaTest, WhileTheClockStandsStillItsKeyLeavesTheCarAsItIs)
{
    Car car = settled_car({7, 0.2f, 40}, 37.0f);
    car.root->tag = "Player";
    car.root->transform.set_rotation(euler(0, 37, 80));
    tick();
    const Vec3 at = car.position();
    world.time().scale = 0.0f; // the pause
    hold("r");
    tick();
    release("r");
    tick();
    EXPECT_EQ(car.position(), at);
    EXPECT_LT(car.root->transform.up().y, 0.5f) << "still on its side";
    EXPECT_TRUE(log_lines().empty());
    world.time().scale = 1.0f;
}

TEST_F(VoltarPistaTest, WithoutAPlayerCarNothingMovesAndTheFailureIsLogged)
{
    Car car = settled_car({7, 0.2f, 40});
    car.root->tag = "AI";
    botao.get_component<Button>()->click();
    tick();
    EXPECT_NEAR(car.position().x, 7.0f, 0.01f);
    EXPECT_TRUE(logged("VoltarPista.Voltar failed: no active Player car with a VehicleController (Endireitar)"))
        << testing::PrintToString(log_lines());
}

}
