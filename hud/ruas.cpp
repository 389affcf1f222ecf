#include "hud/ruas.h"
#include "engine/scene/registry.h"

#include <algorithm>
#include <limits>
#include <queue>
#include <string>
#include <unordered_map>

namespace {

av::Vec2 chao(const av::Vec3& p) { return {p.x, p.z}; }

constexpr std::size_t por_lote = 16; // links a run

}

Ruas Ruas::ler(const av::GameObject& raiz)
{
    Ruas v;
    const av::ComponentInfo* info = av::registry::find("AIWaypoint");
    const av::FieldInfo* campo = info ? info->field("nextWaypoint") : nullptr;
    if (!campo)
        return v;
    // Links are written as object paths: number the waypoints by path first.
    std::unordered_map<std::string, int> indice;
    std::vector<const av::Component*> pontos;
    for (const auto& filho : raiz.children())
        for (const auto& c : filho->components())
            if (c->class_name() == info->name) {
                indice.emplace(filho->path(), static_cast<int>(pontos.size()));
                pontos.push_back(c.get());
                v.m_pontos.push_back(chao(filho->transform.position()));
            }
    v.m_seguintes.resize(pontos.size());
    for (std::size_t i = 0; i < pontos.size(); ++i)
        for (const av::Json& caminho : campo->write(*pontos[i]))
            if (caminho.is_string())
                if (auto j = indice.find(caminho.get<std::string>()); j != indice.end()) {
                    v.m_seguintes[i].push_back(static_cast<int>(v.m_trechos.size()));
                    v.m_trechos.emplace_back(static_cast<int>(i), j->second);
                }
    v.agrupar();
    return v;
}

void Ruas::agrupar()
{
    m_lotes.assign((m_trechos.size() + por_lote - 1) / por_lote, {});
    for (std::size_t k = 0; k < m_trechos.size(); ++k) {
        Lote& lote = m_lotes[k / por_lote];
        const av::Vec2 a = m_pontos[m_trechos[k].first], b = m_pontos[m_trechos[k].second];
        lote.menor = glm::min(lote.menor, glm::min(a, b));
        lote.maior = glm::max(lote.maior, glm::max(a, b));
        lote.mais_longo = std::max(lote.mais_longo, glm::distance(a, b));
    }
}

std::vector<int> Ruas::trechos_perto(av::Vec2 centro, float raio) const
{
    std::vector<int> out;
    for (std::size_t l = 0; l < m_lotes.size(); ++l) {
        // A run whose box lies farther than `raio` and its longest link (and a metre
        // for the rounding) has no link with an end near enough.
        const Lote& lote = m_lotes[l];
        const av::Vec2 fora = glm::max(glm::max(lote.menor - centro, centro - lote.maior), av::Vec2(0.0f));
        if (glm::length(fora) > raio + lote.mais_longo + 1.0f)
            continue;
        const std::size_t fim = std::min(m_trechos.size(), (l + 1) * por_lote);
        for (std::size_t k = l * por_lote; k < fim; ++k) {
            const av::Vec2 a = m_pontos[m_trechos[k].first], b = m_pontos[m_trechos[k].second];
            if (!(std::min(glm::distance(a, centro), glm::distance(b, centro)) > raio + glm::distance(a, b)))
                out.push_back(static_cast<int>(k));
        }
    }
    return out;
}

Ruas::Encontro Ruas::encontro(av::Vec2 p) const
{
    // The nearest link is no farther than the nearest link's end: only the runs
    // whose boxes come that near (a metre more for the rounding) are looked at, in
    // order, so that of links as near as each other the first is found, as a walk
    // over every link would find it.
    float limite = std::numeric_limits<float>::max();
    for (std::size_t l = 0; l < m_lotes.size(); ++l)
        limite = std::min(limite, glm::distance(p, m_pontos[m_trechos[l * por_lote].first]));
    limite += 1.0f;
    Encontro melhor;
    float menor = std::numeric_limits<float>::max();
    for (std::size_t l = 0; l < m_lotes.size(); ++l) {
        const Lote& lote = m_lotes[l];
        if (glm::length(glm::max(glm::max(lote.menor - p, p - lote.maior), av::Vec2(0.0f))) > limite)
            continue;
        const std::size_t fim = std::min(m_trechos.size(), (l + 1) * por_lote);
        for (std::size_t k = l * por_lote; k < fim; ++k) {
            const av::Vec2 a = m_pontos[m_trechos[k].first], b = m_pontos[m_trechos[k].second];
            const av::Vec2 ab = b - a;
            const float l2 = glm::dot(ab, ab);
            const float t = l2 > 0.0f ? av::clamp01(glm::dot(p - a, ab) / l2) : 0.0f;
            const av::Vec2 q = a + ab * t;
            const float d = glm::dot(p - q, p - q);
            if (d < menor) {
                menor = d;
                melhor = {static_cast<int>(k), t, q};
            }
        }
    }
    return melhor;
}

std::vector<int> Ruas::caminho(int de, int para) const
{
    // Dijkstra over the waypoints, from the end of one link to the start of the other.
    const int origem = m_trechos[de].second, destino = m_trechos[para].first;
    std::vector<float> custo(m_pontos.size(), std::numeric_limits<float>::max());
    std::vector<int> anterior(m_pontos.size(), -1);
    using Item = std::pair<float, int>;
    std::priority_queue<Item, std::vector<Item>, std::greater<>> fila;
    custo[origem] = 0.0f;
    fila.emplace(0.0f, origem);
    while (!fila.empty()) {
        const auto [c, n] = fila.top();
        fila.pop();
        if (n == destino)
            break;
        if (c > custo[n])
            continue;
        for (int k : m_seguintes[n]) {
            const int m = m_trechos[k].second;
            const float novo = c + glm::distance(m_pontos[n], m_pontos[m]);
            if (novo < custo[m]) {
                custo[m] = novo;
                anterior[m] = n;
                fila.emplace(novo, m);
            }
        }
    }
    if (custo[destino] == std::numeric_limits<float>::max())
        return {};
    std::vector<int> volta;
    for (int n = destino; n != -1; n = anterior[n])
        volta.push_back(n);
    return {volta.rbegin(), volta.rend()};
}

std::vector<av::Vec2> rota(const Ruas& ruas, av::Vec2 de, av::Vec2 para)
{
    if (ruas.vazia())
        return {de, para};
    const Ruas::Encontro saida = ruas.encontro(de), chegada = ruas.encontro(para);
    // Nearer each other than both are to the streets (beside each other in a bay):
    // straight there.
    if (glm::distance(de, para) <= glm::distance(de, saida.ponto) + glm::distance(para, chegada.ponto))
        return {de, para};
    std::vector<av::Vec2> linha{de, saida.ponto};
    // On the same link, ahead: straight along it. Otherwise round the streets.
    if (saida.trecho != chegada.trecho || saida.ao_longo > chegada.ao_longo) {
        const std::vector<int> pontos = ruas.caminho(saida.trecho, chegada.trecho);
        if (pontos.empty())
            return {de, para};
        for (int n : pontos)
            linha.push_back(ruas.pontos()[n]);
    }
    linha.push_back(chegada.ponto);
    linha.push_back(para);
    return linha;
}

float comprimento(const std::vector<av::Vec2>& linha)
{
    float total = 0.0f;
    for (std::size_t i = 1; i < linha.size(); ++i)
        total += glm::distance(linha[i - 1], linha[i]);
    return total;
}
