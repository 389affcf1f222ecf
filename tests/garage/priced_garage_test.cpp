/*
 * Runs a SeleçaoCarros component through whole ticks and checks what it does to the scene, the
 * saved keys, the log and DataGame. DataGame holds the chosen car, the balance and the ownership
 * values, and the tests and the garage both read and write it. The fixture builds and wires a
 * scene once per test; a test then sets DataGame, ticks, and compares the result. The order of
 * steps inside a tick matters throughout: index, save, display, price, then the reset key, with
 * the buy and start images one tick behind. A failing step ends the tick, so values left from
 * before show how far it got.
 */
#include "garage/priced_garage.h"
#include "garage_fixture.h"

#include <limits>

using namespace av;
using garage::test::GarageTest;

namespace {

// Comparisons with this value are false, even against itself, so a result that should be not a
// number has to be checked with std::isnan instead of EXPECT_EQ.
constexpr float nan = std::numeric_limits<float>::quiet_NaN();

class PricedGarageTest : public GarageTest {
protected:
    // The garage at the root "Garagem", with its objects below it. Prices: car 0
    // free, car 2 with a fraction, the others 15000 + 1000 k.
    void build(int display_count = 16)
    {
        root = &make("Garagem");
        garage = &root->add_component<SeleçaoCarros>();
        next = &make("Proximo", root);
        previous = &make("Anterior", root);
        // A smaller display_count shortens this row alone. Prices, warnings and scene cars keep
        // sixteen entries, so an index such as 6 with a row of 4 fails in the display step and
        // nowhere earlier.
        shown = row(*root, "Vista", display_count);
        not_enough = row(*root, "SemDinheiro", 16);
        scene_cars = row(*root, "Carro", 16);
        loading = &make("Carregando", root);
        ready = &make("Pronto", root);
        ready->set_active(false);
        GameObject& buy_object = make("Comprar", root);
        buy = &buy_object.add_component<Image>();
        GameObject& start_object = make("Começar", root);
        start = &start_object.add_component<Image>();
        start_button = &start_object.add_component<Button>();
        GameObject& price_object = make("Preco", root);
        price = &price_object.add_component<Text>();
        // A marker the price step does not write: if it is still there after a tick, that step was
        // not reached.
        price->text = "antes";

        garage->BotaoProximo = next;
        garage->BotaoAnterior = previous;
        garage->Veiculos = refs(shown);
        // Car 1 costs 16000 and car 15 costs 30000. Car 2 breaks the pattern with 20000.5 to bring
        // the decimal separator into play.
        for (int k = 0; k < 16; ++k)
            garage->ValorVeiculos.push_back(k == 0 ? 0.0f : k == 2 ? 20000.5f : 15000.0f + 1000.0f * k);
        garage->DinheiroInsuficiente = refs(not_enough);
        garage->BotaoComprar = buy;
        garage->BotaoComeçar = start;
        garage->ValorVeiculosUI = price;
        // Matches the last index of the sixteen cars, 0 to 15, and not their count.
        garage->QuantidadeVeiculos = 15.0f;
        garage->Loadings = refs({loading});
        garage->VeiculosCena = refs(scene_cars);
        garage->PRONTO = refs({ready});
        // Goes live last, when the references above are already assigned, so the first tick finds
        // a fully wired garage.
        live(*root);
    }

    // Shows car k and lets the garage settle on it (the images follow one tick late).
    void show(int k)
    {
        DataGame::SelectionIndexCar = k;
        tick(2);
    }
    // "b" is a developer shortcut: the tests of what it does switch the shortcuts on.
    void press(const std::string& key)
    {
        world.keyboard().set_developer_keys(true);
        world.keyboard().press(key);
    }

    // Asks for the other image to be off as well. With both on or both off, neither this nor
    // start_image_on holds, so a mixed state fails a test whichever one it expects.
    bool buy_image_on() const { return buy->enabled() && !start->enabled(); }
    bool start_image_on() const { return start->enabled() && !buy->enabled(); }
    bool only_shown(int k) const
    {
        // Checks the cars that must be off as well as car k. With a k outside the row it holds
        // when the whole row is off.
        for (int i = 0; i < static_cast<int>(shown.size()); ++i)
            if (shown[static_cast<std::size_t>(i)]->active_self() != (i == k))
                return false;
        return true;
    }

    GameObject* root = nullptr;
    SeleçaoCarros* garage = nullptr;
    GameObject *next = nullptr, *previous = nullptr, *loading = nullptr, *ready = nullptr;
    std::vector<GameObject*> shown, not_enough, scene_cars;
    Image *buy = nullptr, *start = nullptr;
    Button* start_button = nullptr;
    Text* price = nullptr;
};

TEST_F(PricedGarageTest, FrameTickShowsTheCarOwnsCarZeroSavesBothKeySetsAndLogs)
{
    build();
    DataGame::SelectionIndexCar = 2;
    DataGame::Carro3Float = 1.0f;
    DataGame::Carro15Float = 1.0f;
    tick();
    EXPECT_EQ(garage->IndexComprar, 2.0f);
    EXPECT_EQ(DataGame::CarroFloat, 1.0f);
    EXPECT_TRUE(only_shown(2));
    // The label uses a decimal comma, and 20000.5 is exact in a float, so the text has no rounding
    // digits.
    EXPECT_EQ(price->text, "20000,5");
    // Thirty is fifteen keys of each set. Car 0 is found in the first set alone and car 15 in the
    // second alone, while cars 1 to 14 are in both.
    EXPECT_TRUE(next->active_self());
    // "Carro" to "Carro14" and "CarroLLB1" to "CarroLLB15", and no other key.
    EXPECT_EQ(store.entries().size(), 30u);
    EXPECT_EQ(store.get_float("Carro"), 1.0f);
    EXPECT_EQ(store.get_float("Carro3"), 1.0f);
    EXPECT_EQ(store.get_float("CarroLLB3"), 1.0f);
    EXPECT_EQ(store.get_float("CarroLLB15"), 1.0f);
    EXPECT_FALSE(store.has_key("Carro15"));
    tick(2);
    // One "1" per tick: the single tick above and the two just run.
    EXPECT_EQ(count_logged("1"), 3u);
    EXPECT_TRUE(failures("SeleçaoCarros").empty());
}

TEST_F(PricedGarageTest, BrowsingHasNoBoundsAndTheNextButtonHidesAtTheLastCar)
{
    build();
    previous->set_active(false);
    struct Case {
        int index;
        bool display_fails;
        const char* price; // the label after one tick, from "antes"
        bool next_active;  // when the tick gets that far
    };
    const Case cases[] = {
        {0, false, "0", true},      {1, false, "16000", true},   {14, false, "29000", true},
        {15, false, "30000", false}, {16, true, "antes", false}, {-1, true, "antes", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        log::clear_captured();
        // Starts the button in the opposite state to the one expected, so a passing row proves the
        // tick switched it. In the failing rows this makes it on beforehand, and it has to stay
        // on.
        const bool next_before = !c.next_active;
        next->set_active(next_before);
        price->text = "antes";
        DataGame::SelectionIndexCar = c.index;
        tick();
        EXPECT_EQ(price->text, c.price);
        EXPECT_EQ(failures("SeleçaoCarros").size(), c.display_fails ? 1u : 0u);
        // A failing display step stops the tick before the next button.
        EXPECT_EQ(next->active_self(), c.display_fails ? next_before : c.next_active);
        EXPECT_FALSE(previous->active_self()) << "the previous button is never touched";
    }
    // Neither method clamps or wraps: 15 goes to 16 and 0 goes to -1, the two indices that fail in
    // the table above.
    DataGame::SelectionIndexCar = 15;
    garage->Proximo();
    EXPECT_EQ(DataGame::SelectionIndexCar, 16);
    DataGame::SelectionIndexCar = 0;
    garage->Anterior();
    EXPECT_EQ(DataGame::SelectionIndexCar, -1);
}

TEST_F(PricedGarageTest, BuyingChargesThePriceOfTheCarOnShowWhenTheBalanceSuffices)
{
    build();
    struct Case {
        const char* name;
        int car;
        float balance, price, owned_before;
        bool bought;
        float balance_after;
    };
    // The price is covered when the balance is equal or greater. A price or balance that is not a
    // number never satisfies that, so the purchase is refused and the balance stays as it was.
    // Owning the car does not block a purchase: 50000 - 19000 leaves 31000.
    const Case cases[] = {
        {"exactly enough", 1, 16000.0f, 16000.0f, 0.0f, true, 0.0f},
        {"one unit short", 1, 15999.0f, 16000.0f, 0.0f, false, 15999.0f},
        {"owned already: charged again", 4, 50000.0f, 19000.0f, 1.0f, true, 31000.0f},
        {"car 15", 15, 1e6f, 30000.0f, 0.0f, true, 970000.0f},
        {"price not a number", 1, 1e6f, nan, 0.0f, false, 1e6f},
        {"balance not a number", 1, nan, 16000.0f, 0.0f, false, nan},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The purchase goes by the index the last tick stored, so the car must be ticked in first.
        // Price, balance and ownership are set after these ticks, which leaves no tick between the
        // setup and the purchase.
        show(c.car);
        // A refused purchase leaves its warning on, and it would otherwise carry over into the
        // next row.
        for (GameObject* o : not_enough)
            o->set_active(false);
        garage->ValorVeiculos[c.car] = c.price;
        DataGame::Result = c.balance;
        DataGame::ownership_value(c.car) = c.owned_before;
        garage->Comprar1();
        EXPECT_EQ(DataGame::ownership_value(c.car), c.bought ? 1.0f : c.owned_before);
        if (std::isnan(c.balance_after)) {
            EXPECT_TRUE(std::isnan(DataGame::Result));
        } else {
            EXPECT_EQ(DataGame::Result, c.balance_after);
        }
        // A refusal lights the warning of this car and no other; a purchase lights none.
        for (int k = 0; k < 16; ++k)
            EXPECT_EQ(not_enough[static_cast<std::size_t>(k)]->active_self(), !c.bought && k == c.car) << k;
    }
}

TEST_F(PricedGarageTest, BuyingUsesTheIndexOfTheLastTickAndNothingOutsideTheCars)
{
    build();
    DataGame::Result = 1e6f;
    show(3);
    DataGame::SelectionIndexCar = 5; // not ticked yet: the buy is still for car 3
    garage->Comprar1();
    EXPECT_EQ(DataGame::Carro3Float, 1.0f);
    EXPECT_EQ(DataGame::Carro5Float, 0.0f);

    // IndexComprar is a float, so it can lie past the last car or between two cars. It is written
    // directly with no tick before the purchase, because a tick would replace it with the selected
    // index.
    garage->IndexComprar = 16.0f;
    // Car 3 cost 18000, so 982000 is left. That covers every price in the garage, which rules out
    // lack of money as the reason nothing is bought.
    const float before = DataGame::Result;
    garage->Comprar1();
    garage->IndexComprar = 2.5f;
    garage->Comprar1();
    EXPECT_EQ(DataGame::Result, before);
    for (GameObject* o : not_enough)
        EXPECT_FALSE(o->active_self());
}

TEST_F(PricedGarageTest, ImagesFollowOwnershipOneTickLate)
{
    build();
    DataGame::Result = 1e6f;
    DataGame::SelectionIndexCar = 1;
    tick();
    tick();
    EXPECT_TRUE(buy_image_on());
    garage->Comprar1();
    tick();
    EXPECT_TRUE(buy_image_on()) << "the first tick after the purchase still shows the buy image";
    tick();
    EXPECT_TRUE(start_image_on());

    // Moving from owned car 1 to car 5: car and price at once, images a tick later.
    garage->Proximo();
    // No tick runs between the four steps, so the garage goes from car 1 to car 5 without showing
    // the cars between.
    garage->Proximo();
    garage->Proximo();
    garage->Proximo();
    tick();
    EXPECT_TRUE(only_shown(5));
    // 15000 + 1000 * 5, already the new price while the images still belong to car 1.
    EXPECT_EQ(price->text, "20000");
    EXPECT_TRUE(start_image_on());
    tick();
    EXPECT_TRUE(buy_image_on());
}

TEST_F(PricedGarageTest, AStoredValueOtherThanZeroOrOneKeepsTheButtonsOfThePreviousCar)
{
    build();
    struct Case {
        float previous_car, value;
        bool start_image;
    };
    // In the first row car 6 is owned, which puts the start image on; 0.5 for car 7 matches
    // neither 0 nor 1, so that image stays. The last two rows are the contrast, where a plain 0 or
    // 1 does switch the images.
    const Case cases[] = {
        {1.0f, 0.5f, true}, {0.0f, 0.5f, false}, {1.0f, nan, true}, {0.0f, 2.0f, false},
        {1.0f, 0.0f, false}, {0.0f, 1.0f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.previous_car << " then " << c.value);
        DataGame::Carro6Float = c.previous_car;
        DataGame::Carro7Float = c.value;
        show(6);
        show(7);
        // One tick more than the images need, so the check sees a state that holds and not one
        // that is merely late.
        tick();
        EXPECT_EQ(start_image_on(), c.start_image);
        EXPECT_EQ(buy_image_on(), !c.start_image);
    }
}

TEST_F(PricedGarageTest, TheResetKeyClearsOwnershipUntilCarZeroAndTheFlagsRestoreIt)
{
    build();
    show(2);
    DataGame::Carro2Float = 1.0f;
    DataGame::Carro3Float = 1.0f;
    DataGame::Carro3 = true; // flags never clear, so car 3 comes back
    DataGame::Carro15Float = 1.0f;
    tick();
    // The key is handled after the ownership step of the same tick, which is why even car 0 reads
    // 0 below and is owned again one tick later.
    press("b");
    tick();
    // Without the release, the second press further down would not count as the key going down
    // again.
    world.keyboard().release("b");
    for (int n = 0; n <= 15; ++n)
        EXPECT_EQ(DataGame::ownership_value(n), 0.0f) << n;
    EXPECT_EQ(DataGame::Carro3, true);
    tick();
    EXPECT_EQ(DataGame::CarroFloat, 1.0f);
    EXPECT_EQ(DataGame::Carro3Float, 1.0f);
    EXPECT_EQ(DataGame::Carro2Float, 0.0f);
    EXPECT_EQ(DataGame::Carro15Float, 0.0f);
    // The cleared value reaches both key sets, so no stale key brings the car back.
    EXPECT_EQ(store.get_float("Carro2"), 0.0f);
    EXPECT_EQ(store.get_float("CarroLLB2"), 0.0f);
    tick();
    EXPECT_EQ(store.get_float("Carro3"), 1.0f);
    EXPECT_EQ(store.get_float("CarroLLB3"), 1.0f);
    // Holding the key clears once, on the frame it goes down.
    press("b");
    tick();
    // Set while the key is still down. The next tick would wipe it if holding the key cleared
    // ownership on every frame.
    DataGame::Carro2Float = 1.0f;
    tick();
    EXPECT_EQ(DataGame::Carro2Float, 1.0f);
}

TEST_F(PricedGarageTest, StartSwitchesOnTheCarOnShowFromItsOwnButton)
{
    build();
    tick(); // the start step binds the start button
    // Shown as for an owned car: a greyed button takes no click.
    start_button->game_object().get_component<Image>()->set_enabled(true);
    struct Case {
        int index;
        bool starts;
    };
    for (const Case c : {Case{0, true}, Case{7, true}, Case{15, true}, Case{-1, false}, Case{16, false}}) {
        SCOPED_TRACE(c.index);
        loading->set_active(true);
        ready->set_active(false);
        // Car 2 is left on beforehand to show that starting another car adds to the scene cars and
        // does not switch off one that is already on.
        for (std::size_t k = 0; k < scene_cars.size(); ++k)
            scene_cars[k]->set_active(k == 2);
        // No tick follows before the click, so starting reads the selected index directly, unlike
        // buying, which uses the index of the last tick.
        DataGame::SelectionIndexCar = c.index;
        // Bound by the start step; the ownership of the car is not looked at.
        ASSERT_TRUE(start_button->click());
        EXPECT_EQ(loading->active_self(), !c.starts);
        EXPECT_EQ(ready->active_self(), c.starts);
        for (int k = 0; k < 16; ++k)
            EXPECT_EQ(scene_cars[static_cast<std::size_t>(k)]->active_self(), k == 2 || (c.starts && k == c.index)) << k;
    }
    EXPECT_EQ(start_button->on_click.listener_count(), 1u);
}

TEST_F(PricedGarageTest, AShortDisplayArrayStopsTheTickAfterTheSave)
{
    build(4);
    // A complete tick first: it writes the label "0" that is expected to survive the failing tick.
    tick();
    DataGame::Carro5Float = 1.0f;
    const bool xx2 = garage->XX2;
    DataGame::SelectionIndexCar = 6;
    log::clear_captured();
    press("b");
    tick();
    EXPECT_EQ(garage->IndexComprar, 6.0f);
    EXPECT_EQ(store.get_float("Carro5"), 1.0f);
    EXPECT_EQ(store.get_float("CarroLLB5"), 1.0f);
    // The display step switched off the four cars it has before it failed on index 6.
    EXPECT_EQ(active(shown), std::vector<bool>(4, false));
    EXPECT_EQ(log_lines(), std::vector<std::string>{
        "SeleçaoCarros.update failed: index 6 is outside an array of 4 (Garagem)"});
    EXPECT_EQ(price->text, "0") << "the price step comes after the display";
    EXPECT_EQ(garage->XX2, xx2);
    EXPECT_EQ(DataGame::Carro5Float, 1.0f) << "the reset key is not handled in a failed tick";
}

}
