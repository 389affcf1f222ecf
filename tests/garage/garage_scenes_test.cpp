// The shipped garage scenes: every array entry the garages index is there, the
// buttons charge the prices they show, and a few frames run without a failure.
#include "engine/core/paths.h"
#include "engine/scene/content_checks.h"
#include "engine/scene/registry.h"
#include "engine/scene/scene_manager.h"
#include "garage/indexed_garage.h"
#include "garage/priced_garage.h"
#include "garage/showroom_carousel.h"
#include "garage/turntables.h"
#include "garage_fixture.h"

#include <fstream>
#include <unistd.h>

using namespace av;
using garage::test::GarageTest;

namespace {

// The scene manager is bound to the fixture's world, so a loaded scene's objects can be looked up
// and ticked through the same helpers as hand-made ones.
class GarageScenesTest : public GarageTest {
protected:
    GarageScenesTest() : scenes(world) {}

    // Reports each load error as a failure but goes on, so one run lists them together. A missing
    // component throws instead, since there is nothing to return a reference to; the test
    // framework turns the exception into a failure of that test.
    template <class T> T& load(const std::string& scene)
    {
        auto errors = scenes.load_now(scene);
        for (auto& e : errors)
            ADD_FAILURE() << e.text();
        T* found = world.find_component<T>();
        if (!found)
            throw std::runtime_error("no " + std::string(T::type_name()) + " in " + scene);
        return *found;
    }
    // An empty array passes, which is why the tests check the sizes separately.
    static bool all_set(const Array<Ref<GameObject>>& objects)
    {
        return std::all_of(objects.begin(), objects.end(), [](auto& o) { return static_cast<bool>(o); });
    }
    // The operations that a button's bindings call on the given component.
    static std::vector<std::string> operations(const GameObject& o, const Component& target)
    {
        // Bindings aimed at another component are left out, and an object without a Button gives
        // an empty list. Comparing the result with a one-entry list therefore also catches an
        // operation that is bound twice and would run twice per click.
        std::vector<std::string> out;
        if (Button* b = o.get_component<Button>())
            for (auto& binding : b->on_click.bindings)
                if (binding.target.get() == &target)
                    out.push_back(binding.operation);
        return out;
    }
    std::vector<std::string> failures_logged() const
    {
        std::vector<std::string> out;
        for (auto& l : log_lines())
            if (l.find(" failed: ") != std::string::npos)
                out.push_back(l);
        return out;
    }

    SceneManager scenes;
};

TEST_F(GarageScenesTest, PricedGarageHasSixteenCarsWithPricesAndRuns)
{
    auto& g = load<SeleçaoCarros>("garagem");
    EXPECT_EQ(g.Veiculos.size(), 16u);
    EXPECT_EQ(g.ValorVeiculos.size(), 16u);
    EXPECT_EQ(g.DinheiroInsuficiente.size(), 16u);
    EXPECT_EQ(g.VeiculosCena.size(), 16u);
    EXPECT_GE(g.Loadings.size(), 1u);
    EXPECT_GE(g.PRONTO.size(), 1u);
    EXPECT_TRUE(all_set(g.Veiculos) && all_set(g.DinheiroInsuficiente) && all_set(g.VeiculosCena) &&
                all_set(g.Loadings) && all_set(g.PRONTO));
    // The value is the index of the last car, not the count: 15 for sixteen cars.
    EXPECT_EQ(g.QuantidadeVeiculos, 15.0f) << "the next button hides at the last car";
    // Entry 0 is left out: the price range is demanded of cars 1 to 15 only.
    for (int k = 1; k <= 15; ++k) {
        EXPECT_GE(g.ValorVeiculos[k], 15000.0f) << k;
        EXPECT_LE(g.ValorVeiculos[k], 900000.0f) << k;
    }
    // Fatal, because the lines below dereference these references.
    ASSERT_TRUE(g.BotaoComprar && g.BotaoComeçar && g.ValorVeiculosUI && g.BotaoProximo);
    EXPECT_NE(g.BotaoComeçar->game_object().get_component<Button>(), nullptr);
    EXPECT_EQ(operations(g.BotaoComprar->game_object(), g), std::vector<std::string>{"Comprar1"});
    EXPECT_EQ(operations(*g.BotaoProximo, g), std::vector<std::string>{"Proximo"});
    EXPECT_EQ(operations(*g.BotaoAnterior, g), std::vector<std::string>{"Anterior"});
    EXPECT_NE(world.find_with_tag("DATA"), nullptr);

    // Browse across every car once, each way.
    for (int k = 0; k < 15; ++k) {
        // The selection starts at 0 after the fixture's reset, so fifteen steps end on car 15,
        // where the next button has to be hidden.
        g.Proximo();
        tick();
    }
    EXPECT_FALSE(g.BotaoProximo->active_self());
    for (int k = 0; k < 15; ++k) {
        g.Anterior();
        tick();
    }
    // The streamed message is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(failures_logged().empty()) << failures_logged().front();
}

TEST_F(GarageScenesTest, IndexedGarageHasItsThirtyTwoViewsAndEachBuyButtonChargesThePriceShown)
{
    auto& g = load<SelectionCar>("garagem_indexada");
    EXPECT_EQ(g.Veiculos.size(), 32u);
    EXPECT_EQ(g.BotoesComprar.size(), 16u);
    EXPECT_GE(g.DinheiroInsuficiente.size(), 14u);
    EXPECT_EQ(g.VeiculosCena.size(), 15u);
    EXPECT_GE(g.Loadings.size(), 1u);
    EXPECT_GE(g.PRONTO.size(), 1u);
    EXPECT_TRUE(all_set(g.Veiculos) && all_set(g.BotoesComprar) && all_set(g.DinheiroInsuficiente) &&
                all_set(g.VeiculosCena) && all_set(g.Loadings) && all_set(g.PRONTO));
    EXPECT_EQ(g.QuantidadeVeiculos, 30.0f);
    ASSERT_TRUE(g.BotaoComeçar && g.ValorVeiculos && g.BotaoProximo && g.BotaoAnterior);
    EXPECT_NE(g.BotaoComeçar->get_component<Button>(), nullptr);

    // The sale view of slot m shows buy-button entry min(m, 14) and ValorCarros m:
    // whatever that button buys must charge the same price.
    for (int m = 1; m <= 15; ++m) {
        SCOPED_TRACE(m);
        // Slots 14 and 15 both show entry 14. One button charges one price, so these two rounds
        // together also demand that ValorCarros14 and ValorCarros15 are equal in the scene.
        const GameObject& button = *g.BotoesComprar[std::min(m, 14)];
        const auto ops = operations(button, g);
        ASSERT_EQ(ops.size(), 1u);
        // The car number is what follows the prefix: "ComprarVeiculo7" gives 7. Car 7 is charged
        // from price field 6, so the button for slot 6 has to be the one that buys it. A name
        // without a number makes stoi throw and fails the test.
        const int car = std::stoi(ops[0].substr(std::string("ComprarVeiculo").size()));
        EXPECT_EQ(g.price(garage::purchase_of(car).price_field), g.price(m));
        EXPECT_GE(g.price(m), 15000.0f);
        EXPECT_LE(g.price(m), 900000.0f);
    }
    // The browse buttons move the counter.
    EXPECT_EQ(g.BotaoProximo->get_component<Button>()->on_click.bindings.at(0).operation, "Click");
    EXPECT_EQ(g.BotaoAnterior->get_component<Button>()->on_click.bindings.at(0).operation, "ClickMenos");

    // Each click raises the counter by one and the tick turns it into index 2 * counter + 2.
    // Fourteen clicks reach index 30, where the next button hides, so the last two rounds only
    // tick. Without the check for a visible button the counter would run on past its range.
    for (int c = 0; c < 16; ++c) {
        if (g.BotaoProximo->active_self())
            g.BotaoProximo->get_component<Button>()->click();
        tick();
    }
    EXPECT_EQ(DataGame::SelectionIndexCar, 30);
    EXPECT_TRUE(failures_logged().empty()) << failures_logged().front();
}

TEST_F(GarageScenesTest, ShowroomTurnsAtLeastThreeModelsAndHasATurntable)
{
    auto& carousel = load<selecao>("garagem_vitrine");
    tick();
    EXPECT_GE(carousel._myObjects.size(), 3u);
    ASSERT_TRUE(carousel._nextButton && carousel._previousButton);
    // One step back has to land on the last model, index 2 if there are three, so the carousel
    // wraps round instead of stopping at the first.
    carousel._previousButton->click();
    EXPECT_EQ(carousel._currentIndex, static_cast<int>(carousel._myObjects.size()) - 1);
    EXPECT_NE(world.find_component<RotacaoCarro>(), nullptr);
    EXPECT_NE(world.find_component<Rotacao>(), nullptr);
    tick(10);
    EXPECT_TRUE(failures_logged().empty()) << failures_logged().front();
}

TEST_F(GarageScenesTest, ContentChecksPassTheShippedScenesAndNameWhatABrokenOneLacks)
{
    for (const char* scene : {"garagem", "garagem_indexada", "garagem_vitrine"}) {
        SCOPED_TRACE(scene);
        for (auto& w : content_checks::run(world, scenes, content_root() / "scenes" / (std::string(scene) + ".json")))
            ADD_FAILURE() << w.text();
    }

    // The process id keeps test processes that run at the same time from sharing the file.
    const auto file = std::filesystem::temp_directory_path() / ("garagem-quebrada-" + std::to_string(::getpid()) + ".json");
    // The stream is a temporary and closes at the end of this statement, so the file is complete
    // before the checks read it. The scene has one kind of gap per check: arrays that are too
    // short, null entries, references left out, and a start object that has an Image but no
    // Button.
    std::ofstream(file) << R"({"objects": [
        {"name": "Precos", "components": [{"type": "SeleçaoCarros", "Veiculos": ["Vista"], "QuantidadeVeiculos": 15,
                                           "BotaoComeçar": "Vista/Imagem"}],
         "children": []},
        {"name": "Vista", "children": [{"name": "Imagem", "components": [{"type": "Image"}]}]},
        {"name": "Indices", "components": [{"type": "SelectionCar", "Veiculos": ["Vista", null]}]},
        {"name": "Carrossel", "components": [{"type": "selecao", "_myPrefabs": [null]}]}
    ]})";
    std::vector<std::string> warnings;
    for (auto& w : content_checks::run(world, scenes, file))
        warnings.push_back(w.object + ": " + w.message);
    std::filesystem::remove(file);
    // Only the beginning of a warning is compared, so its wording may continue after the text
    // given here.
    auto has = [&](const std::string& text) {
        return std::any_of(warnings.begin(), warnings.end(), [&](auto& w) { return w.rfind(text, 0) == 0; });
    };
    EXPECT_TRUE(has("Precos: Veiculos has 1 entries, 16 needed"));
    EXPECT_TRUE(has("Precos: ValorVeiculos has 0 entries, 16 needed"));
    EXPECT_TRUE(has("Precos: BotaoComeçar has no Button"));
    // There is one display object, so 0 would be the only valid index and 15 is reported.
    EXPECT_TRUE(has("Precos: QuantidadeVeiculos is not the index of a display object"));
    EXPECT_TRUE(has("Indices: Veiculos has 2 entries, 32 needed"));
    EXPECT_TRUE(has("Indices: Veiculos entry 1 is empty"));
    EXPECT_TRUE(has("Indices: BotaoComeçar is not set"));
    EXPECT_TRUE(has("Carrossel: _myPrefabs has 1 entries, 2 needed"));
    EXPECT_TRUE(has("Carrossel: _myPrefabs entry 0 is not set"));
    EXPECT_TRUE(has("Carrossel: _nextButton is not set"));
}

}
