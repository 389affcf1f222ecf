#pragma once
// The town's streets as its traffic drives them, read from the waypoints under one
// object: each waypoint's place on the ground and the waypoints that may follow it.
// Routes follow the streets' directions, from any point to any other.
#include "engine/core/object.h"

#include <limits>
#include <vector>

class Ruas {
public:
    // The waypoints are the objects under `raiz` with an AIWaypoint; the HUD links only
    // the engine, so their links are read through the component's description.
    static Ruas ler(const av::GameObject& raiz);

    // A point on the ground is (x, z): x east, z north.
    const std::vector<av::Vec2>& pontos() const { return m_pontos; }
    // Every link as a pair of waypoint indices.
    const std::vector<std::pair<int, int>>& trechos() const { return m_trechos; }
    bool vazia() const { return m_trechos.empty(); }
    // The links that may come within `raio` of `centro`, in their order: those with
    // an end within `raio` and their own length of it. Read through runs of links
    // that lie near each other, so it costs about the links near.
    std::vector<int> trechos_perto(av::Vec2 centro, float raio) const;

    // Where a point meets the streets: the nearest link and the nearest point on it.
    struct Encontro {
        int trecho = -1;
        float ao_longo = 0.0f; // 0 at the link's first waypoint, 1 at its second
        av::Vec2 ponto{0.0f};
    };
    Encontro encontro(av::Vec2 p) const;

    // The waypoints from the end of link `de` to the start of link `para`, both
    // included, along the streets; empty when there is no way.
    std::vector<int> caminho(int de, int para) const;

private:
    std::vector<av::Vec2> m_pontos;
    std::vector<std::pair<int, int>> m_trechos;
    std::vector<std::vector<int>> m_seguintes; // per waypoint, the links that leave it

    // Consecutive links, a street's one after the other, in runs of a fixed count:
    // the box round their ends and the longest of them.
    struct Lote {
        av::Vec2 menor{std::numeric_limits<float>::max()}, maior{std::numeric_limits<float>::lowest()};
        float mais_longo = 0.0f;
    };
    void agrupar();
    std::vector<Lote> m_lotes;
};

// The route from `de` to `para` along the streets: onto the nearest street, along it
// in its direction, off it at the point nearest `para`. A straight line when the two
// are nearer each other than the streets, or there are no streets or no way.
std::vector<av::Vec2> rota(const Ruas& ruas, av::Vec2 de, av::Vec2 para);
float comprimento(const std::vector<av::Vec2>& linha);
