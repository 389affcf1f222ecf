#include "hud/minimapa.h"
#include "engine/scene/registry.h"
#include "hud/guia.h"

#include <algorithm>

namespace {

const av::Vec4 cor_rua{0.55f, 0.58f, 0.64f, 1.0f};
const av::Vec4 cor_rota{0.25f, 0.7f, 1.0f, 1.0f};
const av::Vec4 cor_zona{1.0f, 0.78f, 0.1f, 1.0f};
const av::Vec4 cor_destino{0.25f, 0.9f, 0.4f, 1.0f};
const av::Vec4 cor_carro{1.0f, 1.0f, 1.0f, 1.0f};
const av::Vec4 cor_borda{0.05f, 0.06f, 0.08f, 1.0f};
constexpr float margem = 0.06f; // how far inside the edge a far target is held

// A square marker of half side `r` round `c`.
std::vector<av::Vec2> quadrado(av::Vec2 c, float r) { return {c + av::Vec2(-r, -r), c + av::Vec2(r, -r), c + av::Vec2(r, r), c + av::Vec2(-r, r)}; }

}

void Minimapa::update()
{
    av::Drawing* desenho = game_object().get_component<av::Drawing>();
    const ::Guia* guia = Guia.get();
    if (!desenho || !guia)
        return;
    desenho->paths.clear();
    const av::GameObject* carro = guia->carro();
    if (!carro)
        return;
    // The map's frame: the car in the middle, its heading up; the ground point p
    // lies at 0.5 + (along its right, along its heading) / the map's width.
    const av::Vec2 centro = no_chao(carro->transform.position());
    const av::Vec2 frente = frente_no_chao(carro->transform);
    const av::Vec2 direita(frente.y, -frente.x);
    const float escala = 0.5f / std::max(Alcance, 1.0f);
    auto no_mapa = [&](av::Vec2 p) {
        const av::Vec2 d = p - centro;
        return av::Vec2(0.5f) + av::Vec2(glm::dot(d, direita), glm::dot(d, frente)) * escala;
    };

    using Kind = av::Drawing::Path::Kind;
    av::Drawing::Path ruas{Kind::Segments, cor_rua, 5.0f, {}};
    // Links wholly outside the circle round the map's corners are left out.
    const float visto = Alcance * 1.42f;
    const Ruas& vias = guia->ruas();
    for (const int k : vias.trechos_perto(centro, visto)) {
        const auto [a, b] = vias.trechos()[static_cast<std::size_t>(k)];
        const av::Vec2 pa = vias.pontos()[a], pb = vias.pontos()[b];
        ruas.points.push_back(no_mapa(pa));
        ruas.points.push_back(no_mapa(pb));
    }
    desenho->paths.push_back(std::move(ruas));

    if (guia->rota().size() >= 2) {
        av::Drawing::Path rota{Kind::Line, cor_rota, 3.0f, {}};
        for (av::Vec2 p : guia->rota())
            rota.points.push_back(no_mapa(p));
        desenho->paths.push_back(std::move(rota));
    }
    const av::Vec4 cor_alvo = guia->em_trabalho() ? cor_destino : cor_zona;
    for (const av::GameObject* alvo : guia->alvos()) {
        const av::Vec2 p = glm::clamp(no_mapa(no_chao(alvo->transform.position())), av::Vec2(margem), av::Vec2(1.0f - margem));
        desenho->paths.push_back({Kind::Shape, cor_borda, 0.0f, quadrado(p, 0.045f)});
        desenho->paths.push_back({Kind::Shape, cor_alvo, 0.0f, quadrado(p, 0.032f)});
    }
    desenho->paths.push_back({Kind::Shape, cor_borda, 0.0f, {{0.5f, 0.575f}, {0.56f, 0.43f}, {0.44f, 0.43f}}});
    desenho->paths.push_back({Kind::Shape, cor_carro, 0.0f, {{0.5f, 0.56f}, {0.545f, 0.445f}, {0.455f, 0.445f}}});

    // North, (0, 1) on the ground, seen from the car; the letter sits on the circle
    // inside the map's edge.
    if (av::RectLayout* n = Norte.get()) {
        const av::Vec2 norte = glm::normalize(av::Vec2(-frente.x, frente.y));
        if (const av::RectLayout* mapa = game_object().get_component<av::RectLayout>())
            n->offset = norte * (0.5f - margem * 1.4f) * mapa->size.x;
    }
}

AV_REGISTER(Minimapa, av::field("Guia", &Minimapa::Guia), av::field("Norte", &Minimapa::Norte),
            av::field("Alcance", &Minimapa::Alcance))
