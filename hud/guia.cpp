/*
 * Leads the player's car to the nearest current target. Each update asks Alvos for the targets,
 * has tracar replan m_rota when needed, then writes the distance and draws the arrow from that
 * route. The route is kept between plans, with its first point moved to the car every frame.
 */
#include "hud/guia.h"
#include "engine/core/world.h"
#include "engine/platform/number_format.h"
#include "engine/scene/registry.h"

#include <cmath>
#include <limits>

namespace {

constexpr float adiante = 25.0f;  // metres along the route that the arrow points at
constexpr double retracar = 0.25; // seconds between two workings of the route

// The point `metros` along a line, or its end.
av::Vec2 ao_longo(const std::vector<av::Vec2>& linha, float metros)
{
    for (std::size_t i = 1; i < linha.size(); ++i) {
        const float d = glm::distance(linha[i - 1], linha[i]);
        // For points (0, 0), (10, 0), (40, 0) and 25 metres, the first stretch uses up 10 and the
        // remaining 15 of 30 give (25, 0). The test for d above 0 keeps repeated points from
        // dividing by zero.
        if (d >= metros && d > 0.0f)
            return linha[i - 1] + (linha[i] - linha[i - 1]) * (metros / d);
        metros -= d;
    }
    return linha.back();
}

}

av::Vec2 no_chao(const av::Vec3& p) { return {p.x, p.z}; }

av::Vec2 frente_no_chao(const av::Transform& t)
{
    const av::Vec2 f = no_chao(t.forward());
    const float l = glm::length(f);
    // An object facing almost straight up or down has no usable ground direction, so +z stands in.
    return l > 1e-4f ? f / l : av::Vec2(0.0f, 1.0f);
}

void Guia::start()
{
    if (Vias)
        m_ruas = Ruas::ler(*Vias.get());
    m_lugares = Alvos::ler(Zonas.get(), Destinos.get());
}

void Guia::update()
{
    // The car is looked up again when it is gone or inactive, so the guide follows a change of
    // player car.
    if (!m_carro || !m_carro.get()->active_in_hierarchy())
        m_carro.reset(av::world().find_with_tag("Player"));
    // Kept before the call below, which overwrites m_em_trabalho.
    const bool antes = m_em_trabalho;
    const std::vector<av::GameObject*> alvos = m_lugares.atuais(m_em_trabalho);
    const bool outros = alvos != m_alvos || antes != m_em_trabalho;
    m_alvos = alvos;
    av::Drawing* desenho = game_object().get_component<av::Drawing>();
    if (desenho)
        desenho->paths.clear();
    av::GameObject* carro = m_carro.get();
    if (!carro || m_alvos.empty()) {
        // Clearing the route also takes it off the minimap, which reads the same list.
        m_rota.clear();
        if (Distancia)
            Distancia->text.clear();
        return;
    }
    const av::Vec2 de = no_chao(carro->transform.position());
    const double agora = av::time().since_start;
    // A new target set or an empty route is planned at once, otherwise four times a second. The
    // last test replans if the clock reads earlier than the last plan.
    if (outros || m_rota.empty() || agora - m_tracada >= retracar || agora < m_tracada)
        tracar(de);
    // Between plans the car moves on, so the start is pulled to it and the length and arrow stay
    // current.
    m_rota.front() = de;
    const float metros = comprimento(m_rota);
    const bool chegou = metros < Chegada;
    // Rounded to tens: 47 metres shows as "50 m".
    if (Distancia)
        Distancia->text = chegou ? "" : av::format::general(std::round(metros / 10.0f) * 10.0f) + " m";
    if (desenho && !chegou)
        desenhar_seta(de, frente_no_chao(carro->transform));
}

// The route to the target nearest by road.
void Guia::tracar(av::Vec2 de)
{
    float melhor = std::numeric_limits<float>::max();
    for (av::GameObject* alvo : m_alvos) {
        std::vector<av::Vec2> linha = ::rota(m_ruas, de, no_chao(alvo->transform.position()));
        const float l = comprimento(linha);
        // Lengths are compared along the route, not in a straight line; on a tie the earlier
        // target stays.
        if (l < melhor) {
            melhor = l;
            m_rota = std::move(linha);
        }
    }
    m_tracada = av::time().since_start;
}

// An arrow in the middle of the drawing, turned from straight up (the car's heading)
// toward the point a little way along the route, over a dark edge that reads on any
// background.
void Guia::desenhar_seta(av::Vec2 de, av::Vec2 frente)
{
    av::Drawing& desenho = *game_object().get_component<av::Drawing>();
    av::Vec2 para = ao_longo(m_rota, adiante) - de;
    // A point on top of the car gives no direction to normalise, so the arrow points straight
    // ahead.
    if (glm::length(para) < 1e-3f)
        para = frente;
    para = glm::normalize(para);
    // In the car's frame: right of a heading (x, z) is (z, -x).
    const av::Vec2 direita(frente.y, -frente.x);
    // Heading (0, 1) has (1, 0) as its right, so a target toward (1, 0) gives d = (1, 0) and the
    // arrow points right.
    const av::Vec2 d(glm::dot(para, direita), glm::dot(para, frente));
    const av::Vec2 lado(d.y, -d.x);
    // Maps arrow coordinates, sideways and lengthwise, to the drawing, whose middle is (0.5, 0.5).
    auto ponto = [&](float ao_lado, float ao_longo_da_seta) {
        return av::Vec2(0.5f) + lado * ao_lado + d * ao_longo_da_seta;
    };
    // A triangle for the head and a four-cornered shaft; borda pushes the outline outward.
    auto seta = [&](float borda, av::Vec4 cor) {
        desenho.paths.push_back({av::Drawing::Path::Kind::Shape, cor, 0.0f,
                                 {ponto(-0.42f - borda, 0.02f - borda), ponto(0.0f, 0.46f + borda * 1.6f),
                                  ponto(0.42f + borda, 0.02f - borda)}});
        desenho.paths.push_back({av::Drawing::Path::Kind::Shape, cor, 0.0f,
                                 {ponto(-0.16f - borda, 0.05f), ponto(0.16f + borda, 0.05f),
                                  ponto(0.16f + borda, -0.42f - borda), ponto(-0.16f - borda, -0.42f - borda)}});
    };
    // The wider dark arrow is added first so that the coloured one lies over it and leaves a rim.
    seta(0.05f, {0.05f, 0.07f, 0.1f, 0.75f});
    seta(0.0f, m_em_trabalho ? av::Vec4(0.3f, 0.95f, 0.45f, 1.0f) : av::Vec4(1.0f, 0.8f, 0.15f, 1.0f));
}

AV_REGISTER(Guia, av::field("Vias", &Guia::Vias), av::field("Zonas", &Guia::Zonas), av::field("Destinos", &Guia::Destinos),
            av::field("Distancia", &Guia::Distancia), av::field("Chegada", &Guia::Chegada))
