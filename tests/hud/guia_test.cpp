// The guide and the minimap on a small town: four one-way streets round one block,
// driven clockwise seen from above (east along the south side, north up the east
// side, west along the north side, south down the west side), a zone or two and one
// destination with the job's instructions that say whether it runs.
#include "engine/ui/rect_layout.h"
#include "engine/ui/widgets.h"
#include "hud/guia.h"
#include "hud/minimapa.h"
#include "jobs/trigger.h"
#include "tests/support/world_fixture.h"
#include "traffic/ai_waypoint.h"

using namespace av;
using namespace av::test;

namespace {

class GuiaTest : public WorldTest {
protected:
    GameObject& vias = make("Vias");
    GameObject& zonas = make("Zonas");
    GameObject& destinos = make("Destinos");
    GameObject& hud = make("HUD");
    GameObject& instrucoes = make("PointCorreios", &hud);
    GameObject& entregar = make("Entregar", &instrucoes);
    GameObject& carro = make("Carro");
    GameObject& guia_objeto = make("Guia", &hud);
    GameObject& texto = make("Distancia", &guia_objeto);
    GameObject& mapa = make("Minimapa", &hud);
    GameObject& norte = make("Norte", &mapa);
    Guia& guia = guia_objeto.add_component<Guia>();
    Minimapa& minimapa = mapa.add_component<Minimapa>();

    GuiaTest()
    {
        // The block's corners, 0 to 100 m on each side.
        const Vec2 cantos[] = {{0, 0}, {100, 0}, {100, 100}, {0, 100}};
        GameObject* pontos[4];
        for (int k = 0; k < 4; ++k) {
            pontos[k] = &make("W" + std::to_string(k), &vias);
            pontos[k]->transform.set_local_position({cantos[k].x, 0.0f, cantos[k].y});
        }
        for (int k = 0; k < 4; ++k)
            pontos[k]->add_component<AIWaypoint>().nextWaypoint.push_back(pontos[(k + 1) % 4]);
        carro.tag = "Player";
        guia_objeto.add_component<Drawing>();
        guia.Vias.reset(&vias);
        guia.Zonas.reset(&zonas);
        guia.Destinos.reset(&destinos);
        guia.Distancia.reset(&texto.add_component<Text>());
        mapa.add_component<RectLayout>().size = {200, 200};
        mapa.add_component<Drawing>();
        minimapa.Guia.reset(&guia);
        minimapa.Norte.reset(&norte.add_component<RectLayout>());
        minimapa.Alcance = 100;
        instrucoes.set_active(false);
        destino("Correios", {50, 105}, entregar);
    }

    GameObject& zona(const std::string& nome, Vec2 onde)
    {
        GameObject& z = make(nome, &zonas);
        z.transform.set_local_position({onde.x, 0.0f, onde.y});
        z.add_component<Trigger>().Objeto.reset(&make("Iniciar" + nome, &hud));
        return z;
    }
    void destino(const std::string& nome, Vec2 onde, GameObject& botao)
    {
        GameObject& d = make(nome, &destinos);
        d.transform.set_local_position({onde.x, 0.0f, onde.y});
        d.add_component<Trigger>().Objeto.reset(&botao);
    }
    void start()
    {
        for (GameObject* o : {&vias, &zonas, &destinos, &hud, &carro})
            live(*o);
        tick();
    }
    // The car there, facing that way (yaw in degrees from north, clockwise), and the
    // guide's next working of the route.
    void drive_to(Vec2 onde, float yaw)
    {
        carro.transform.set_position({onde.x, 0.0f, onde.y});
        carro.transform.set_euler_angles({0.0f, yaw, 0.0f});
        advance(0.3f);
    }
    std::string distance() const { return guia.Distancia->text; }
};

// Routes keep to the streets' directions: round the block when the way there runs
// against the car's street, and straight over when the target is beside the car;
// at the target the guide has nothing to say.
TEST_F(GuiaTest, TheGuideCountsTheMetresAlongTheOneWayStreets)
{
    zona("Correios", {20, -5});
    start();
    struct Case {
        const char* what;
        Vec2 car;
        std::string metres;
    };
    const Case cases[] = {
        // 1 onto the street, 10 to its end, round three sides, 20 and 5 off it.
        {"behind the car on its street", {90, -1}, "340 m"},
        {"ahead on the car's street", {5, -1}, "20 m"},
        {"beside the car, off the street", {20, -14}, "10 m"},
        {"where the car stands", {20, -7}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        drive_to(c.car, 90);
        EXPECT_EQ(distance(), c.metres);
    }
}

TEST_F(GuiaTest, WithoutAJobItLeadsToTheZoneNearestByRoadAndWithOneToItsDestination)
{
    // Straight, the first zone is nearer; by the one-way streets the second is.
    zona("Perto", {30, -5});
    zona("Longe", {105, 40});
    start();
    drive_to({60, -1}, 90);
    EXPECT_FALSE(guia.em_trabalho());
    ASSERT_EQ(guia.alvos().size(), 2u);
    EXPECT_EQ(distance(), "90 m"); // 1 + 40 up the street + 40 north + 5 off it, in tens
    EXPECT_NEAR(glm::distance(guia.rota().back(), Vec2(105, 40)), 0.0f, 1e-3f);

    instrucoes.set_active(true); // the job's instructions: the job runs
    advance(0.3f);
    EXPECT_TRUE(guia.em_trabalho());
    ASSERT_EQ(guia.alvos().size(), 1u);
    EXPECT_EQ(guia.alvos()[0]->name, "Correios");
    EXPECT_EQ(distance(), "200 m"); // 1 + 40 + 100 north + 50 west + 5 off the street
}

// Heading up: the car east-bound sees north on the map's left; a target beyond the
// map's reach is held just inside its edge, toward where it is.
TEST_F(GuiaTest, TheMinimapTurnsWithTheCarAndHoldsFarTargetsOnItsEdge)
{
    zona("Correios", {1000, 0});
    start();
    drive_to({10, 0}, 90);
    const RectLayout& n = *minimapa.Norte.get();
    EXPECT_LT(n.offset.x, -50.0f);
    EXPECT_NEAR(n.offset.y, 0.0f, 1e-3f);
    const Drawing& d = *mapa.get_component<Drawing>();
    ASSERT_FALSE(d.paths.empty());
    EXPECT_EQ(d.paths[0].kind, Drawing::Path::Kind::Segments);
    EXPECT_EQ(d.paths[0].points.size(), 8u) << "the four streets";
    // East is up the map for this car: the far zone sits at the top edge's middle.
    bool held = false;
    for (const Drawing::Path& p : d.paths)
        if (p.kind == Drawing::Path::Kind::Shape && p.color == Vec4(1.0f, 0.78f, 0.1f, 1.0f)) {
            Vec2 middle(0.0f);
            for (Vec2 q : p.points)
                middle += q / static_cast<float>(p.points.size());
            EXPECT_NEAR(middle.x, 0.5f, 0.01f);
            EXPECT_GT(middle.y, 0.9f);
            EXPECT_LT(middle.y, 1.0f);
            held = true;
        }
    EXPECT_TRUE(held);
}

}
