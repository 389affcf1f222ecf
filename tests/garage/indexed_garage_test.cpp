/*
 * Runs SelectionCar on a garage built in code and checks it against a table of views and a table
 * of purchases. A tick saves the ownership values, turns the click counter into an index while the
 * counter is 0 to 14, shows that index's view and then updates the ownership flags. Purchases and
 * the start button act between ticks on the same class-wide index and balance. Because a counter
 * in range overwrites the index on the next tick, tests that need an index to hold first set the
 * counter to -1.
 */
#include "engine/scene/registry.h"
#include "garage/indexed_garage.h"
#include "garage_fixture.h"

#include <limits>

using namespace av;
using garage::test::GarageTest;

namespace {

class IndexedGarageTest : public GarageTest {
protected:
    // The garage at the root "Garagem" with every array at the length the game
    // needs. Prices: ValorCarros m = 1000 m + 500, ValorCarros unused at 7.
    void build(int display_count = 32, int buy_count = 16)
    {
        root = &make("Garagem");
        garage = &root->add_component<SelectionCar>();
        next = &make("Proximo", root);
        previous = &make("Anterior", root);
        shown = row(*root, "Vista", display_count);
        buy_buttons = row(*root, "Comprar", buy_count);
        // The highest entry that a purchase switches on is 13, so fourteen are enough.
        not_enough = row(*root, "SemDinheiro", 14);
        start_object = &make("Começar", root);
        start_object->set_active(false);
        start_button = &start_object->add_component<Button>();
        GameObject& price_object = make("Preco", root);
        price = &price_object.add_component<Text>();
        // A marker: the sale views overwrite it, the other views have to leave it as it is.
        price->text = "antes";
        // Entries 0 to 14 are the ones the start button can switch on.
        scene_cars = row(*root, "Carro", 15);
        loading = &make("Carregando", root);
        ready = &make("Pronto", root);
        ready->set_active(false);

        garage->BotaoProximo = next;
        garage->BotaoAnterior = previous;
        garage->Veiculos = refs(shown);
        garage->BotoesComprar = refs(buy_buttons);
        garage->DinheiroInsuficiente = refs(not_enough);
        garage->ValorCarros = 7.0f;
        for (int m = 1; m <= 15; ++m)
            set_price(m, 1000.0f * m + 500.0f);
        garage->BotaoComeçar = start_object;
        garage->QuantidadeVeiculos = 30.0f;
        garage->ValorVeiculos = price;
        garage->Loadings = refs({loading});
        garage->VeiculosCena = refs(scene_cars);
        garage->PRONTO = refs({ready});
        // Comes after the wiring because the start step binds the start button's click, and it
        // needs BotaoComeçar to be set by then.
        live(*root);
    }
    // Takes m from 0 to 15 without a bounds check; 0 is the field without a number.
    void set_price(int m, float value)
    {
        float* fields[] = {&garage->ValorCarros,   &garage->ValorCarros1,  &garage->ValorCarros2,
                           &garage->ValorCarros3,  &garage->ValorCarros4,  &garage->ValorCarros5,
                           &garage->ValorCarros6,  &garage->ValorCarros7,  &garage->ValorCarros8,
                           &garage->ValorCarros9,  &garage->ValorCarros10, &garage->ValorCarros11,
                           &garage->ValorCarros12, &garage->ValorCarros13, &garage->ValorCarros14,
                           &garage->ValorCarros15};
        *fields[m] = value;
    }
    // Calls an operation by the name that scene bindings use.
    void call(const std::string& operation)
    {
        // Going through the registry also tests that the name is registered as scenes spell it. A
        // failed ASSERT leaves only this helper, so the calling test carries on.
        const OperationInfo* op = registry::find("SelectionCar")->operation(operation);
        ASSERT_NE(op, nullptr) << operation;
        op->call(*garage, "");
    }
    static void set_all(const std::vector<GameObject*>& objects, bool active)
    {
        for (GameObject* o : objects)
            o->set_active(active);
    }
    // Entries come out in ascending order, so the expected lists have to be built in that order
    // too.
    static std::vector<int> active_entries(const std::vector<GameObject*>& objects)
    {
        std::vector<int> out;
        for (std::size_t i = 0; i < objects.size(); ++i)
            if (objects[i]->active_self())
                out.push_back(static_cast<int>(i));
        return out;
    }

    // Set by build(), which a test has to call before it uses them. The objects live in the world;
    // these are plain pointers to them.
    GameObject* root = nullptr;
    SelectionCar* garage = nullptr;
    GameObject *next = nullptr, *previous = nullptr, *start_object = nullptr, *loading = nullptr, *ready = nullptr;
    std::vector<GameObject*> shown, buy_buttons, not_enough, scene_cars;
    Button* start_button = nullptr;
    Text* price = nullptr;
};

// The index table: what each index shows and what Começar switches on there.
struct IndexRow {
    int index;
    char view;      // 'n' none, 's' sale, 'r' ready
    int buy_entry;  // sale: the entry on among 0 to 14; ready: the entry off
    int price;      // sale: m of ValorCarros<m>
    int scene_car;  // VeiculosCena entry of Começar, -1 for none
};
// From 2 up, an even index is the sale view of slot index / 2 and the odd one after it is the
// ready view. Index 12 puts on buy entry 6 and shows ValorCarros6; index 13 puts entry 6 off and
// starts scene car (13 - 3) / 2 = 5. The ends differ: index 0 shows no controls, index 1 is a
// ready view that starts nothing, and index 30 shows price 15 with buy entry 14.
const IndexRow index_table[] = {
    {0, 'n', -1, 0, -1},   {1, 'r', 0, 0, -1},    {2, 's', 1, 1, -1},    {3, 'r', 1, 0, 0},
    {4, 's', 2, 2, -1},    {5, 'r', 2, 0, 1},     {6, 's', 3, 3, -1},    {7, 'r', 3, 0, 2},
    {8, 's', 4, 4, -1},    {9, 'r', 4, 0, 3},     {10, 's', 5, 5, -1},   {11, 'r', 5, 0, 4},
    {12, 's', 6, 6, -1},   {13, 'r', 6, 0, 5},    {14, 's', 7, 7, -1},   {15, 'r', 7, 0, 6},
    {16, 's', 8, 8, -1},   {17, 'r', 8, 0, 7},    {18, 's', 9, 9, -1},   {19, 'r', 9, 0, 8},
    {20, 's', 10, 10, -1}, {21, 'r', 10, 0, 9},   {22, 's', 11, 11, -1}, {23, 'r', 11, 0, 10},
    {24, 's', 12, 12, -1}, {25, 'r', 12, 0, 11},  {26, 's', 13, 13, -1}, {27, 'r', 13, 0, 12},
    {28, 's', 14, 14, -1}, {29, 'r', 14, 0, 13},  {30, 's', 14, 15, -1}, {31, 'r', 15, 0, 14},
};

TEST_F(IndexedGarageTest, EveryIndexShowsTheRowOfTheIndexTable)
{
    build();
    ButtonClickSelecionCar::clicks = -1; // the counter leaves the index alone
    for (const IndexRow& r : index_table) {
        // Running each row from both states tells the entries a view sets from those it leaves
        // alone.
        for (bool buttons_before : {true, false}) {
            SCOPED_TRACE(testing::Message() << "index " << r.index << ", buy buttons " << buttons_before);
            set_all(buy_buttons, buttons_before);
            start_object->set_active(false);
            price->text = "antes";
            DataGame::SelectionIndexCar = r.index;
            tick();
            EXPECT_EQ(active_entries(shown), std::vector<int>{r.index});
            std::vector<int> expected_buttons;
            switch (r.view) {
            case 'n':
                expected_buttons = active_entries(buy_buttons);
                // The count is the real check here: 16 or 0 means the tick left the buy buttons as
                // they were.
                EXPECT_EQ(expected_buttons.size(), buttons_before ? 16u : 0u);
                EXPECT_FALSE(start_object->active_self());
                EXPECT_EQ(price->text, "antes");
                break;
            case 's':
                // A sale view writes entries 0 to 14, one on and the rest off. Index 12 gives {6}
                // when the buttons were off before, and {6, 15} when they were on.
                expected_buttons = {r.buy_entry};
                if (buttons_before)
                    expected_buttons.push_back(15); // entry 15 is left alone
                EXPECT_EQ(active_entries(buy_buttons), expected_buttons);
                EXPECT_FALSE(start_object->active_self());
                EXPECT_EQ(price->text, format::general(1000.0f * r.price + 500.0f));
                break;
            case 'r':
                // A ready view switches a single entry off and none on, so the expected list stays
                // empty when the buttons were off before.
                for (int e = 0; e < 16; ++e)
                    if (buttons_before && e != r.buy_entry)
                        expected_buttons.push_back(e);
                EXPECT_EQ(active_entries(buy_buttons), expected_buttons);
                EXPECT_TRUE(start_object->active_self());
                EXPECT_EQ(price->text, "antes");
                break;
            }

            // Set back so that what follows shows the effect of Começar alone: a row with a scene
            // car swaps the loading object for the ready one, a row with -1 changes nothing.
            set_all(scene_cars, false);
            loading->set_active(true);
            ready->set_active(false);
            garage->Começar();
            EXPECT_EQ(active_entries(scene_cars), r.scene_car < 0 ? std::vector<int>{} : std::vector<int>{r.scene_car});
            EXPECT_EQ(loading->active_self(), r.scene_car < 0);
            EXPECT_EQ(ready->active_self(), r.scene_car >= 0);
        }
    }
    EXPECT_TRUE(failures("SelectionCar").empty());
    // Beyond the table Começar does nothing either.
    set_all(scene_cars, false);
    loading->set_active(true);
    for (int index : {-1, 32, 33}) {
        DataGame::SelectionIndexCar = index;
        garage->Começar();
        EXPECT_TRUE(active_entries(scene_cars).empty());
        EXPECT_TRUE(loading->active_self());
    }
}

TEST_F(IndexedGarageTest, TheCounterGivesTheSaleIndexOnlyWhileItIsWithinZeroToFourteen)
{
    build();
    struct Case {
        int clicks, index_before, index_after;
        bool next_active, previous_active;
    };
    // In range the index becomes 2 * counter + 2, so 13 gives 28; at -1 or 15 the old index stays.
    // The browse buttons follow the resulting index, not the counter: next is off at 30 and
    // previous at 0, even when the counter is out of range.
    const Case cases[] = {
        {0, 7, 2, true, true},    {1, 7, 4, true, true},   {13, 7, 28, true, true},
        {14, 7, 30, false, true}, {-1, 7, 7, true, true},  {15, 9, 9, true, true},
        {-1, 0, 0, true, false},  {-5, 30, 30, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "counter " << c.clicks << ", index " << c.index_before);
        ButtonClickSelecionCar::clicks = c.clicks;
        DataGame::SelectionIndexCar = c.index_before;
        // Starting from the opposite state means the tick has to write both buttons, on as well as
        // off.
        next->set_active(!c.next_active);
        previous->set_active(!c.previous_active);
        tick();
        EXPECT_EQ(DataGame::SelectionIndexCar, c.index_after);
        EXPECT_EQ(next->active_self(), c.next_active);
        EXPECT_EQ(previous->active_self(), c.previous_active);
    }

    // The companion's buttons move the counter without bounds; one Click undoes a ClickMenos.
    GameObject& buttons = make("Botoes");
    auto& counter = buttons.add_component<ButtonClickSelecionCar>();
    live(buttons);
    ButtonClickSelecionCar::clicks = 0;
    DataGame::SelectionIndexCar = 2;
    counter.ClickMenos();
    tick();
    EXPECT_EQ(ButtonClickSelecionCar::clicks, -1);
    EXPECT_EQ(DataGame::SelectionIndexCar, 2);
    counter.Click();
    counter.Click();
    // The counter went from -1 by two clicks to 1, and 2 * 1 + 2 = 4.
    tick();
    EXPECT_EQ(DataGame::SelectionIndexCar, 4);

    // The one-step browse operations have no bounds either.
    ButtonClickSelecionCar::clicks = -1;
    DataGame::SelectionIndexCar = 0;
    call("Anterior");
    EXPECT_EQ(DataGame::SelectionIndexCar, -1);
    DataGame::SelectionIndexCar = 31;
    call("Proximo");
    EXPECT_EQ(DataGame::SelectionIndexCar, 32);
}

// The purchase table: price field, car, resulting index, not-enough-money entry.
struct PurchaseRow {
    const char* operation;
    int price_field, car, index, not_enough;
};
// For cars 2 to 14 the price field is car - 1 and the index is 2 * car - 1, so car 7 is charged
// ValorCarros6 and selects 13. Car 15 departs from this with price field 15 and index 31. The
// not-enough-money entry is car - 1 up to car 12; car 13 shares entry 11 with it, and cars 14 and
// 15 use 12 and 13.
const PurchaseRow purchase_table[] = {
    {"ComprarVeiculo2", 1, 2, 3, 1},     {"ComprarVeiculo3", 2, 3, 5, 2},     {"ComprarVeiculo4", 3, 4, 7, 3},
    {"ComprarVeiculo5", 4, 5, 9, 4},     {"ComprarVeiculo6", 5, 6, 11, 5},    {"ComprarVeiculo7", 6, 7, 13, 6},
    {"ComprarVeiculo8", 7, 8, 15, 7},    {"ComprarVeiculo9", 8, 9, 17, 8},    {"ComprarVeiculo10", 9, 10, 19, 9},
    {"ComprarVeiculo11", 10, 11, 21, 10}, {"ComprarVeiculo12", 11, 12, 23, 11}, {"ComprarVeiculo13", 12, 13, 25, 11},
    {"ComprarVeiculo14", 13, 14, 27, 12}, {"ComprarVeiculo15", 15, 15, 31, 13},
};

TEST_F(IndexedGarageTest, EachPurchaseChargesItsPriceOwnsItsCarAndSelectsItsReadyView)
{
    build();
    for (const PurchaseRow& p : purchase_table) {
        SCOPED_TRACE(p.operation);
        const float cost = 1000.0f * p.price_field + 500.0f;

        // Exactly enough: bought, nothing left.
        set_all(not_enough, false);
        // A sale index that no purchase results in, so a changed selection can only come from the
        // purchase.
        DataGame::SelectionIndexCar = 2;
        DataGame::Result = cost;
        DataGame::ownership_value(p.car) = 0.0f;
        call(p.operation);
        EXPECT_EQ(DataGame::Result, 0.0f);
        EXPECT_EQ(DataGame::ownership_value(p.car), 1.0f);
        EXPECT_EQ(DataGame::SelectionIndexCar, p.index);
        EXPECT_TRUE(active_entries(not_enough).empty());

        // One unit short: only the not-enough-money object comes on.
        DataGame::SelectionIndexCar = 2;
        DataGame::Result = cost - 1.0f;
        DataGame::ownership_value(p.car) = 0.0f;
        call(p.operation);
        EXPECT_EQ(DataGame::Result, cost - 1.0f);
        EXPECT_EQ(DataGame::ownership_value(p.car), 0.0f);
        EXPECT_EQ(DataGame::SelectionIndexCar, 2);
        EXPECT_EQ(active_entries(not_enough), std::vector<int>{p.not_enough});

        // Owned already: charged again.
        DataGame::ownership_value(p.car) = 1.0f;
        DataGame::Result = 2.0f * cost;
        call(p.operation);
        EXPECT_EQ(DataGame::Result, cost);
    }
    // No purchase touches car 0, car 1 or ValorCarros14.
    EXPECT_EQ(DataGame::CarroFloat, 0.0f);
    EXPECT_EQ(DataGame::Carro1Float, 0.0f);

    // A comparison with NaN is false, so the purchase must depend on the balance being at least
    // the price. Turned round, to refuse when the balance is less, it would let the NaN price
    // through and make the balance NaN as well.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    set_all(not_enough, false);
    DataGame::Result = 1e9f;
    garage->ValorCarros4 = nan;
    call("ComprarVeiculo5");
    EXPECT_EQ(DataGame::Result, 1e9f);
    EXPECT_EQ(active_entries(not_enough), std::vector<int>{4});
}

TEST_F(IndexedGarageTest, APurchaseSelectsItsReadyViewOnlyUntilTheNextTickWhileTheCounterIsInRange)
{
    build();
    DataGame::Result = 1e6f;
    tick();
    // The counter is 0, which gives index 2, the sale view of slot 1.
    ASSERT_EQ(DataGame::SelectionIndexCar, 2);
    call("ComprarVeiculo2");
    EXPECT_EQ(DataGame::SelectionIndexCar, 3);
    // Until the next tick the start works at the odd index.
    garage->Começar();
    EXPECT_EQ(active_entries(scene_cars), std::vector<int>{0});
    EXPECT_FALSE(loading->active_self());
    EXPECT_TRUE(ready->active_self());
    // The counter is still 0, so this tick writes 2 over the purchase's 3 before it picks a view.
    // What appears is the sale view again, with buy entry 1 and the price 1000 * 1 + 500.
    tick();
    EXPECT_EQ(DataGame::SelectionIndexCar, 2);
    EXPECT_FALSE(start_object->active_self()) << "the ready view was never displayed";
    EXPECT_EQ(active_entries(buy_buttons), std::vector<int>{1});
    EXPECT_EQ(price->text, "1500");
}

TEST_F(IndexedGarageTest, TheStartButtonStaysOnOnceShownAndStartsOnlyAtAReadyIndex)
{
    build();
    DataGame::Result = 1e6f;
    // Out of range, so the index 5 that the purchase sets survives the tick and its ready view
    // gets displayed.
    ButtonClickSelecionCar::clicks = -1;
    DataGame::SelectionIndexCar = 4;
    tick();
    call("ComprarVeiculo3");
    tick();
    EXPECT_EQ(DataGame::SelectionIndexCar, 5);
    ASSERT_TRUE(start_object->active_self());
    ASSERT_TRUE(start_button->click()); // bound by the start step
    EXPECT_EQ(active_entries(scene_cars), std::vector<int>{1});
    EXPECT_TRUE(ready->active_self());

    ready->set_active(false);
    set_all(scene_cars, false);
    // Back in range: 2 * 3 + 2 = 8, a sale index.
    ButtonClickSelecionCar::clicks = 3;
    tick(2);
    EXPECT_EQ(DataGame::SelectionIndexCar, 8);
    EXPECT_TRUE(start_object->active_self()) << "no step switches the start button off";
    // The click still reaches its listener, but index 8 has no scene car, so nothing is switched.
    ASSERT_TRUE(start_button->click());
    EXPECT_TRUE(active_entries(scene_cars).empty());
    EXPECT_FALSE(ready->active_self());
    // The listener is bound once, not once per tick; a second one would run the start twice on a
    // click.
    EXPECT_EQ(start_button->on_click.listener_count(), 1u);
}

TEST_F(IndexedGarageTest, ValuesOfOneSetFlagsThatNeverClearAndBothKeySetsAreSavedEveryFrame)
{
    build();
    DataGame::CarroFloat = 1.0f;
    DataGame::Carro1Float = 1.0f;
    // Keeps the flag and the stored value apart: 0.5 is saved unchanged but does not set the flag.
    DataGame::Carro2Float = 0.5f;
    DataGame::Carro15Float = 1.0f;
    tick();
    EXPECT_FALSE(DataGame::Carro) << "car 0 is not handled here";
    EXPECT_TRUE(DataGame::Carro1);
    EXPECT_FALSE(DataGame::Carro2);
    EXPECT_TRUE(DataGame::Carro15);
    EXPECT_EQ(store.entries().size(), 30u);
    EXPECT_EQ(store.get_float("Carro"), 1.0f);
    EXPECT_EQ(store.get_float("Carro2"), 0.5f);
    EXPECT_EQ(store.get_float("CarroLLB2"), 0.5f);
    EXPECT_EQ(store.get_float("CarroLLB15"), 1.0f);
    // Car 15 is stored only under its CarroLLB key, while cars 1 and 2 have both.
    EXPECT_FALSE(store.has_key("Carro15"));

    // The stored values follow the drop to 0 on the next tick, but the flags stay set.
    DataGame::Carro1Float = 0.0f;
    DataGame::Carro15Float = 0.0f;
    tick();
    EXPECT_TRUE(DataGame::Carro1);
    EXPECT_TRUE(DataGame::Carro15);
    EXPECT_EQ(store.get_float("Carro1"), 0.0f);
    EXPECT_EQ(store.get_float("CarroLLB1"), 0.0f);
    EXPECT_EQ(count_logged("2"), 2u) << "one line with the index every frame";
}

TEST_F(IndexedGarageTest, AShortArrayStopsTheTickWhereItIsIndexed)
{
    // Too few display objects: the save and the index happen, the rest does not.
    build(4);
    DataGame::Carro4Float = 1.0f;
    // Gives index 2 * 5 + 2 = 12, beyond the four display objects.
    ButtonClickSelecionCar::clicks = 5;
    // A complete tick at index 12 would switch this on, so finding it off shows that the browse
    // buttons come after the display as well.
    next->set_active(false);
    tick();
    EXPECT_EQ(DataGame::SelectionIndexCar, 12);
    EXPECT_EQ(store.get_float("CarroLLB4"), 1.0f);
    EXPECT_FALSE(DataGame::Carro4) << "the flags come after the display";
    EXPECT_FALSE(next->active_self());
    // Comparing the whole log also shows that the line with the index, which a tick normally
    // writes, is not reached.
    EXPECT_EQ(log_lines(),
              std::vector<std::string>{"SelectionCar.update failed: index 12 is outside an array of 4 (Garagem)"});
}

TEST_F(IndexedGarageTest, AShortBuyButtonArrayStopsTheSaleViewPartWay)
{
    build(32, 10);
    // With the buttons on beforehand, the entries that the view managed to switch off can be seen.
    set_all(buy_buttons, true);
    ButtonClickSelecionCar::clicks = 0;
    tick();
    // Entries 0 to 9 were set in order before entry 10 was missing.
    EXPECT_EQ(active_entries(buy_buttons), std::vector<int>{1});
    EXPECT_EQ(price->text, "antes");
    // The order of a tick can be read from this: the index is logged before the buy buttons are
    // set, and the price text, still unchanged, is written after them.
    EXPECT_EQ(log_lines(), (std::vector<std::string>{
                               "2", "SelectionCar.update failed: index 10 is outside an array of 10 (Garagem)"}));
}

}
