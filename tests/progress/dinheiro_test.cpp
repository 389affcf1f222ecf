/*
 * Checks the money label, the saving of the balance and the ways to change it. In a frame the
 * component first writes the label and only then handles the keys, so a key's effect is visible
 * one tick later. The balance itself is the static DataGame::Result, which the tests set and read
 * directly.
 */
#include "progress/dinheiro.h"
#include "progress_fixture.h"

using namespace av;
using namespace av::test;

namespace {

class DinheiroTest : public ProgressTest {
protected:
    GameObject& canvas = make("Canvas");
    Text& label = canvas.add_component<Text>();
    Dinheiro& money = canvas.add_component<Dinheiro>();
    DinheiroTest()
    {
        label.text = "R$ ...";
        money.MoneyUI.reset(&label);
        world.keyboard().set_developer_keys(true); // what the keys do is tested here; the switch in the runner's tests
        live(canvas);
    }
    void press(const std::string& key) { world.keyboard().press(key); }
};

TEST_F(DinheiroTest, ShowsAndStoresTheBalanceEveryFrame)
{
    EXPECT_EQ(label.text, "R$ ...") << "the scene's text stays until the first tick";
    DataGame::Result = 1234567.5f;
    tick();
    // The label rounds to whole units, and the currency sign is followed by a no-break space. The
    // escape takes exactly four hex digits, so the 1 after it is already part of the amount.
    EXPECT_EQ(label.text, "R$\u00A01.234.568");
    EXPECT_EQ(store.get_float("Dinheiro"), 1234567.5f) << "stored with its fraction";
}

TEST_F(DinheiroTest, KeysChangeTheBalanceOnceAPressAndShowOneFrameLater)
{
    tick();
    press("e");
    tick();
    EXPECT_EQ(DataGame::Result, 1000000.0f);
    EXPECT_EQ(label.text, "R$\u00A00");
    tick(3); // held: counts once
    EXPECT_EQ(DataGame::Result, 1000000.0f);
    EXPECT_EQ(label.text, "R$\u00A01.000.000");
    world.keyboard().release("e");
    press("t");
    press("e");
    tick();
    EXPECT_EQ(DataGame::Result, 1000000.0f) << "e adds, then t subtracts, in one frame";
    // Forgets the held keys, so that the next press of t counts as a new one.
    world.keyboard().clear();
    press("t");
    tick();
    world.keyboard().clear();
    press("t");
    tick();
    // The second t took the balance from 0 to -1000000 after the label was written; this extra
    // tick brings it to the label.
    tick();
    EXPECT_EQ(DataGame::Result, -1000000.0f);
    EXPECT_EQ(label.text, "-R$\u00A01.000.000");
    EXPECT_EQ(store.get_float("Dinheiro"), -1000000.0f);
}

TEST_F(DinheiroTest, TheBonusAddsEveryClickAndShowsAtTheNextTick)
{
    money.DINHEIROPOW();
    money.DINHEIROPOW();
    // Two clicks of 35000 each, added at once without waiting for a tick.
    EXPECT_EQ(DataGame::Result, 70000.0f);
    EXPECT_FALSE(store.has_key("Dinheiro"));
    tick();
    EXPECT_EQ(label.text, "R$\u00A070.000");
    EXPECT_EQ(store.get_float("Dinheiro"), 70000.0f);
}

TEST_F(DinheiroTest, WithoutALabelNothingIsShownStoredOrChangedByKeysButTheBonusWorks)
{
    // The label is written first, so its failure ends the update before the store and the keys are
    // reached. The bonus does not use the label.
    money.MoneyUI.reset();
    press("e");
    tick();
    EXPECT_EQ(DataGame::Result, 0.0f);
    EXPECT_FALSE(store.has_key("Dinheiro"));
    EXPECT_TRUE(logged("Dinheiro.update failed: missing Text reference (Canvas)"));
    money.DINHEIROPOW();
    EXPECT_EQ(DataGame::Result, 35000.0f);
}

}
