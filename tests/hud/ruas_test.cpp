// The links near a point and the nearest link, read through runs of links: what a
// walk over every link finds, in the same order, wherever the point is, on a town
// whose links run every way and are of every length.
#include "hud/ruas.h"
#include "tests/support/world_fixture.h"
#include "traffic/ai_waypoint.h"

#include <algorithm>
#include <cmath>
#include <limits>

using namespace av;
using namespace av::test;

namespace {

class RuasTest : public WorldTest {};

TEST_F(RuasTest, TheLinksNearAPointAndTheNearestAreThoseAWalkOverEveryLinkFinds)
{
    // A 9 by 7 grid of waypoints 80 m apart, shaken a little, each leading east and
    // north, and every fifth one to a waypoint far off across the town.
    GameObject& vias = make("Vias");
    constexpr int colunas = 9, linhas = 7;
    std::vector<GameObject*> pontos;
    for (int l = 0; l < linhas; ++l)
        for (int c = 0; c < colunas; ++c) {
            GameObject& p = make("W" + std::to_string(pontos.size()), &vias);
            const float sacode = std::sin(static_cast<float>(pontos.size()) * 1.7f) * 9.0f;
            p.transform.set_local_position({c * 80.0f + sacode - 300.0f, 0.0f, l * 80.0f - sacode + 40.0f});
            pontos.push_back(&p);
        }
    for (int i = 0; i < colunas * linhas; ++i) {
        auto& w = pontos[static_cast<std::size_t>(i)]->add_component<AIWaypoint>();
        if (i % colunas + 1 < colunas)
            w.nextWaypoint.push_back(pontos[static_cast<std::size_t>(i + 1)]);
        if (i + colunas < colunas * linhas)
            w.nextWaypoint.push_back(pontos[static_cast<std::size_t>(i + colunas)]);
        if (i % 5 == 0)
            w.nextWaypoint.push_back(pontos[static_cast<std::size_t>((i * 7 + 11) % (colunas * linhas))]);
    }
    const Ruas ruas = Ruas::ler(vias);
    ASSERT_FALSE(ruas.vazia());

    struct Case {
        Vec2 centro;
        float raio;
    };
    const Case cases[] = {
        {{0, 300}, 0},        {{0, 300}, 25},     {{-300, 40}, 60},   {{340, 520}, 130}, // inside, a corner, the far corner
        {{-2000, -2000}, 50}, {{-2000, -2000}, 5000}, {{37.5f, 222.2f}, 355}, {{1000, 300}, 700}, // outside, all, the minimap's
    };
    for (const Case& c : cases) {
        std::vector<int> todos;
        for (int k = 0; k < static_cast<int>(ruas.trechos().size()); ++k) {
            const auto [a, b] = ruas.trechos()[static_cast<std::size_t>(k)];
            const Vec2 pa = ruas.pontos()[a], pb = ruas.pontos()[b];
            if (std::min(glm::distance(pa, c.centro), glm::distance(pb, c.centro)) <= c.raio + glm::distance(pa, pb))
                todos.push_back(k);
        }
        EXPECT_EQ(ruas.trechos_perto(c.centro, c.raio), todos) << c.centro.x << ", " << c.centro.y << " within " << c.raio;

        // The nearest: the first of the nearest links, as a walk finds it.
        int perto = -1;
        float menor = std::numeric_limits<float>::max();
        for (int k = 0; k < static_cast<int>(ruas.trechos().size()); ++k) {
            const auto [a, b] = ruas.trechos()[static_cast<std::size_t>(k)];
            const Vec2 pa = ruas.pontos()[a], ab = ruas.pontos()[b] - pa;
            const Vec2 q = pa + ab * clamp01(glm::dot(c.centro - pa, ab) / glm::dot(ab, ab));
            if (const float d = glm::dot(c.centro - q, c.centro - q); d < menor) {
                menor = d;
                perto = k;
            }
        }
        EXPECT_EQ(ruas.encontro(c.centro).trecho, perto) << c.centro.x << ", " << c.centro.y;
    }
}

}
