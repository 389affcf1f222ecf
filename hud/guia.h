#pragma once
// The guide toward where the player is to drive next (see Alvos): the route there
// along the streets, an arrow over the car that points along it, and the metres to
// go. With several job zones it leads to the one nearest by road. The minimap draws
// the same route.
#include "engine/core/object.h"
#include "engine/ui/widgets.h"
#include "hud/alvos.h"
#include "hud/ruas.h"

class Guia : public av::Component {
    AV_COMPONENT(Guia)
public:
    av::Ref<av::GameObject> Vias;     // the traffic's waypoints
    av::Ref<av::GameObject> Zonas;    // the jobs' zones
    av::Ref<av::GameObject> Destinos; // the jobs' destinations
    av::Ref<av::Text> Distancia;
    float Chegada = 6.0f; // metres from the target within which the guide has nothing to say

    void start() override;
    void update() override;

    // What the minimap shows: the streets, the player's car, the route and the targets.
    const Ruas& ruas() const { return m_ruas; }
    av::GameObject* carro() const { return m_carro.get(); }
    const std::vector<av::Vec2>& rota() const { return m_rota; }
    const std::vector<av::GameObject*>& alvos() const { return m_alvos; }
    bool em_trabalho() const { return m_em_trabalho; }

private:
    void tracar(av::Vec2 de);
    void desenhar_seta(av::Vec2 de, av::Vec2 frente);

    Ruas m_ruas;
    Alvos m_lugares;
    av::Ref<av::GameObject> m_carro;
    std::vector<av::GameObject*> m_alvos;
    bool m_em_trabalho = false;
    std::vector<av::Vec2> m_rota;
    double m_tracada = -1.0; // when the route was last worked out
};

// A point on the ground, (x, z), and the ground direction an object faces.
av::Vec2 no_chao(const av::Vec3& p);
av::Vec2 frente_no_chao(const av::Transform& t);
