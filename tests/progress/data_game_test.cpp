/*
 * Checks how the balance and the car values get from the preference store into the static members
 * of DataGame, and how they last across scenes. Bringing a data object live loads nothing; its
 * start step, run by the first tick, does the reading. The statics outlive objects and scenes, so
 * the tests depend on the fixture to reset them.
 */
#include "progress_fixture.h"

using namespace av;
using namespace av::test;

namespace {

class DataGameTest : public ProgressTest {};

TEST_F(DataGameTest, TheFirstStartWithAnEmptyStoreWritesSixteenKeysAllZero)
{
    live(data_object());
    tick();
    auto entries = store.entries();
    // The balance, "Carro" for car zero and "Carro1" to "Carro14": 1 + 1 + 14 = 16.
    ASSERT_EQ(entries.size(), 16u);
    for (auto& [key, value] : entries)
        EXPECT_EQ(value, 0.0f) << key;
    EXPECT_TRUE(store.has_key("Dinheiro"));
    EXPECT_TRUE(store.has_key("Carro"));
    EXPECT_TRUE(store.has_key("Carro14"));
    EXPECT_FALSE(store.has_key("Carro15"));
    EXPECT_EQ(DataGame::Result, 0.0f);
}

TEST_F(DataGameTest, TheStartLoadsTheBalanceAndCarsZeroToFourteenAsStored)
{
    store.set_float("Dinheiro", 1234.5f);
    store.set_float("Carro", 1.0f);
    store.set_float("Carro3", 1.0f);
    store.set_float("Carro7", 0.5f); // neither owned nor not owned
    store.set_float("Carro14", 1.0f);
    DataGame::Carro15Float = 1.0f;
    // Differs from the stored balance, so the checks below can tell the wake from the start step.
    DataGame::Result = 99.0f;
    live(data_object());
    EXPECT_EQ(DataGame::Result, 99.0f) << "the wake loads nothing";
    tick();
    EXPECT_EQ(DataGame::Result, 1234.5f);
    EXPECT_EQ(DataGame::CarroFloat, 1.0f);
    EXPECT_EQ(DataGame::Carro3Float, 1.0f);
    EXPECT_EQ(DataGame::Carro7Float, 0.5f);
    EXPECT_EQ(DataGame::Carro14Float, 1.0f);
    EXPECT_EQ(DataGame::Carro15Float, 1.0f) << "car 15 has no key that is loaded";
    EXPECT_FALSE(DataGame::Carro3) << "the flags are not loaded";
}

TEST_F(DataGameTest, TheDataObjectSurvivesLoadsAndASecondOneIsDestroyed)
{
    GameObject& first = data_object();
    live(first);
    tick();
    EXPECT_EQ(first.scene(), &world.persistent_scene());
    // A Ref turns false once its object is destroyed, so it can be tested after the scene change,
    // when a plain reference might dangle.
    Ref<GameObject> old_data(first);

    DataGame::Result = 500.0f; // spent in the first scene, not yet stored
    // Differs from the 500 in memory, so a second load would show up as 10.
    store.set_float("Dinheiro", 10.0f);
    auto next = world.make_scene("next");
    GameObject& newcomer = world.create_object_in(*next, "DATA", nullptr);
    newcomer.tag = "DATA";
    newcomer.add_component<DataGame>();
    Ref<GameObject> new_data(newcomer);
    world.replace_scene(std::move(next));
    tick();
    EXPECT_EQ(world.find_all_with_tag("DATA").size(), 1u);
    // The query lists the loaded scene first: its object goes, the old one stays,
    // and the values go on unchanged.
    EXPECT_TRUE(old_data);
    EXPECT_FALSE(new_data);
    EXPECT_EQ(DataGame::Result, 500.0f);
}

TEST_F(DataGameTest, TheSavedValuesAreReadBeforeTheFirstScene)
{
    store.set_float("Dinheiro", 7000.0f);
    store.set_float("Carro2", 1.0f);
    // Needs no data object and, unlike the start step on an empty store, adds no zero for a
    // missing key.
    DataGame::load_saved(store);
    EXPECT_EQ(DataGame::Result, 7000.0f);
    EXPECT_EQ(DataGame::Carro2Float, 1.0f);
    EXPECT_EQ(store.entries().size(), 2u) << "reading writes no keys";
}

}
