/*
 * Turns the scene's job objects into a list of places to drive to. Alvos::ler takes the children
 * of both roots once and resolves the object each destination's trigger shows; atuais then tests
 * only which of them are active, so it can be called every frame. Entry i of destinos and entry i
 * of botoes belong together.
 */
#include "hud/alvos.h"
#include "engine/core/world.h"
#include "engine/scene/registry.h"

#include <sstream>

namespace {

// The object at a path such as "HUD/Trabalhos/PointCorreios/Entregar", active or not.
av::GameObject* objeto_em(const std::string& caminho)
{
    std::istringstream partes(caminho);
    std::string nome;
    av::GameObject* achado = nullptr;
    // The first name is sought among the scene's roots and each later one among the children of
    // the object found so far. Among siblings of the same name the first wins.
    while (std::getline(partes, nome, '/')) {
        av::GameObject* proximo = nullptr;
        if (!achado) {
            for (const auto& raiz : av::world().active_scene().roots())
                if (raiz->name == nome) {
                    proximo = raiz.get();
                    break;
                }
        } else {
            for (const auto& filho : achado->children())
                if (filho->name == nome) {
                    proximo = filho.get();
                    break;
                }
        }
        // One unmatched name fails the whole path; a partial match is never returned.
        if (!proximo)
            return nullptr;
        achado = proximo;
    }
    return achado;
}

// The object a zone's Trigger shows, read through the component's description: the
// HUD links only the engine.
av::GameObject* mostrado_por(const av::GameObject& zona)
{
    const av::ComponentInfo* info = av::registry::find("Trigger");
    const av::FieldInfo* campo = info ? info->field("Objeto") : nullptr;
    if (!campo)
        return nullptr;
    for (const auto& c : zona.components())
        if (c->class_name() == info->name) {
            // The field is read in its serialised form, a path string; any other kind of value
            // counts as no object.
            const av::Json caminho = campo->write(*c);
            return caminho.is_string() ? objeto_em(caminho.get<std::string>()) : nullptr;
        }
    return nullptr;
}

std::vector<av::Ref<av::GameObject>> filhos(av::GameObject* raiz)
{
    std::vector<av::Ref<av::GameObject>> out;
    if (raiz)
        for (const auto& f : raiz->children())
            out.push_back(f.get());
    return out;
}

}

Alvos Alvos::ler(av::GameObject* zonas, av::GameObject* destinos)
{
    Alvos a{filhos(zonas), filhos(destinos), {}};
    // A destination without a resolved object still adds a null entry, which keeps the two lists
    // aligned.
    for (const auto& d : a.destinos)
        a.botoes.push_back(mostrado_por(*d.get()));
    return a;
}

std::vector<av::GameObject*> Alvos::atuais(bool& em_trabalho) const
{
    std::vector<av::GameObject*> out;
    for (std::size_t i = 0; i < destinos.size(); ++i) {
        const av::GameObject* botao = botoes[i].get();
        av::GameObject* destino = destinos[i].get();
        // The button's parent is tested, not the button itself, so a job counts as running while
        // its button is still hidden.
        if (botao && destino && botao->parent() && botao->parent()->active_in_hierarchy() && destino->active_in_hierarchy())
            out.push_back(destino);
    }
    em_trabalho = !out.empty();
    // Zones are offered only when no destination qualifies, so the two kinds never mix in one
    // list.
    if (!em_trabalho)
        for (const auto& z : zonas)
            if (z && z.get()->active_in_hierarchy())
                out.push_back(z.get());
    return out;
}
