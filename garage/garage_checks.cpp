// The garages' content checks for `avenida check`: entries and references that the
// garages use but the scene leaves out. At run time each one stops a frame tick or
// a click at that step, every frame, so the scene author hears of it here first.
#include "engine/scene/content_checks.h"
#include "engine/ui/widgets.h"
#include "garage/indexed_garage.h"
#include "garage/priced_garage.h"
#include "garage/showroom_carousel.h"

#include <string>

namespace {

// Ties one content check to one scene object, so that each warning names the object it is about.
// It holds both by reference and must not outlive the callback that makes it.
class Checker {
public:
    Checker(av::ContentCheck& check, const av::GameObject& object) : m_check(check), m_object(object) {}

    // An array of objects with at least `count` entries, none of them empty.
    void objects(const char* field, const av::Array<av::Ref<av::GameObject>>& list, std::size_t count,
                 const char* why)
    {
        // The count and the contents are tested apart. A list of 18 with 16 needed passes the
        // count, yet an empty entry 17 is still reported, because show_only() walks the whole list
        // and not just the needed part.
        entries(field, list.size(), count, why);
        for (std::size_t i = 0; i < list.size(); ++i)
            if (!list.at(i))
                warn(std::string(field) + " entry " + std::to_string(i) + " is empty: using it stops the garage");
    }
    // Tests the length alone, for lists of plain numbers or lists whose entries the caller tests
    // itself. Longer lists pass.
    void entries(const char* field, std::size_t have, std::size_t count, const char* why)
    {
        if (have < count)
            warn(std::string(field) + " has " + std::to_string(have) + " entries, " + std::to_string(count) +
                 " needed: " + why);
    }
    // Takes a bool, so one method serves references to different types; the callers convert them.
    void set(const char* field, bool is_set, const char* why)
    {
        if (!is_set)
            warn(std::string(field) + " is not set: " + why);
    }
    // The start button's object needs a Button, to which the garage binds Começar.
    void start_button(const char* field, const av::GameObject* object)
    {
        // A null object passes silently here, because set() has already warned about the missing
        // reference.
        if (object && !object->get_component<av::Button>())
            warn(std::string(field) + " has no Button: the start operation cannot be bound");
    }

    void warn(const std::string& message) { m_check.warn(m_object, message); }

private:
    av::ContentCheck& m_check;
    const av::GameObject& m_object;
};

// Looks at every object but acts only on those with a SeleçaoCarros, so a scene without this
// garage gets no warnings from it.
void priced_garages(av::ContentCheck& check)
{
    check.for_each_object([&](av::GameObject& o) {
        auto* g = o.get_component<SeleçaoCarros>();
        if (!g)
            return;
        Checker c(check, o);
        const char* every_frame = "the frame tick stops there";
        c.objects("Veiculos", g->Veiculos, 16, "one display object per car, 0 to 15");
        c.entries("ValorVeiculos", g->ValorVeiculos.size(), 16, "one price per car, 0 to 15");
        c.objects("DinheiroInsuficiente", g->DinheiroInsuficiente, 16, "buying a car without one stops there");
        c.objects("VeiculosCena", g->VeiculosCena, 16, "starting with a car without one stops there");
        c.objects("Loadings", g->Loadings, 1, "the start stops at once");
        c.objects("PRONTO", g->PRONTO, 1, "the start stops before the ready object");
        c.set("BotaoProximo", static_cast<bool>(g->BotaoProximo), every_frame);
        c.set("BotaoComprar", static_cast<bool>(g->BotaoComprar), every_frame);
        c.set("BotaoComeçar", static_cast<bool>(g->BotaoComeçar), "the start cannot be bound");
        c.set("ValorVeiculosUI", static_cast<bool>(g->ValorVeiculosUI), every_frame);
        // BotaoComeçar is a component here, so its object can only be taken once the reference is
        // known to be set.
        c.start_button("BotaoComeçar", g->BotaoComeçar ? &g->BotaoComeçar->game_object() : nullptr);
        // The next button hides only at the index equal to QuantidadeVeiculos.
        const float last = static_cast<float>(g->Veiculos.size()) - 1.0f;
        // With 16 display objects the last index is 15: 15 passes, 16 is out of range and 7.5
        // fails because it truncates to 7. An empty list makes `last` -1, so no value passes. The
        // range is tested before the cast to int, which is undefined for values that do not fit,
        // and the negated form also catches NaN.
        if (!(g->QuantidadeVeiculos >= 0.0f && g->QuantidadeVeiculos <= last &&
              g->QuantidadeVeiculos == static_cast<float>(static_cast<int>(g->QuantidadeVeiculos))))
            c.warn("QuantidadeVeiculos is not the index of a display object: the next button leads past the "
                   "last one");
    });
}

void indexed_garages(av::ContentCheck& check)
{
    check.for_each_object([&](av::GameObject& o) {
        auto* g = o.get_component<SelectionCar>();
        if (!g)
            return;
        Checker c(check, o);
        const char* every_frame = "the frame tick stops there";
        // Index 0 shows no view but still needs its display object, as show_only() runs for every
        // index; 31 is the index that buying car 15 selects.
        c.objects("Veiculos", g->Veiculos, 32, "one display object per index, 0 to 31");
        c.objects("BotoesComprar", g->BotoesComprar, 16, "the sale views use entries 0 to 14, index 31 entry 15");
        // The highest not-enough entry in the purchase table is 13, hence 14 entries. No purchase
        // uses entry 0, but objects() still reports it when empty.
        c.objects("DinheiroInsuficiente", g->DinheiroInsuficiente, 14, "the purchases use entries 1 to 13");
        // Slot n starts entry n - 1: index 31 is slot 15 and uses entry 14.
        c.objects("VeiculosCena", g->VeiculosCena, 15, "one car per slot, 1 to 15");
        c.objects("Loadings", g->Loadings, 1, "the start stops at once");
        c.objects("PRONTO", g->PRONTO, 1, "the start stops before the ready object");
        c.set("BotaoProximo", static_cast<bool>(g->BotaoProximo), every_frame);
        c.set("BotaoAnterior", static_cast<bool>(g->BotaoAnterior), every_frame);
        c.set("BotaoComeçar", static_cast<bool>(g->BotaoComeçar), "the start cannot be bound");
        // A text label here, unlike the price list of the same name in the priced garage.
        c.set("ValorVeiculos", static_cast<bool>(g->ValorVeiculos), "the sale views stop at the price");
        // BotaoComeçar is the object itself in this garage, so it can be passed on even when null.
        c.start_button("BotaoComeçar", g->BotaoComeçar.get());
    });
}

void carousels(av::ContentCheck& check)
{
    check.for_each_object([&](av::GameObject& o) {
        auto* s = o.get_component<selecao>();
        if (!s)
            return;
        Checker c(check, o);
        c.entries("_myPrefabs", s->_myPrefabs.size(), 2, "with fewer the carousel shows nothing");
        // Entries are tested here and not through objects(), to give the carousel its own reason.
        // The built name is a temporary that lives until set() returns, which is long enough
        // because set() copies it into the message.
        for (std::size_t i = 0; i < s->_myPrefabs.size(); ++i)
            c.set(("_myPrefabs entry " + std::to_string(i)).c_str(), static_cast<bool>(s->_myPrefabs[i]),
                  "the copies stop there and none is shown");
        c.set("_nextButton", static_cast<bool>(s->_nextButton), "neither button is bound");
        c.set("_previousButton", static_cast<bool>(s->_previousButton), "only the next button is bound");
    });
}

}

AV_CONTENT_CHECK(garage_priced, priced_garages)
AV_CONTENT_CHECK(garage_indexed, indexed_garages)
AV_CONTENT_CHECK(garage_carousels, carousels)
