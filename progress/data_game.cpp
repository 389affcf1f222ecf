#include "progress/data_game.h"
#include "engine/core/world.h"
#include "engine/platform/preference_store.h"
#include "engine/core/startup.h"
#include "engine/scene/registry.h"

#include <array>
#include <string>

namespace {

const std::array<float*, DataGame::car_count> ownership_values{&DataGame::CarroFloat, &DataGame::Carro1Float, &DataGame::Carro2Float, &DataGame::Carro3Float, &DataGame::Carro4Float, &DataGame::Carro5Float, &DataGame::Carro6Float, &DataGame::Carro7Float, &DataGame::Carro8Float, &DataGame::Carro9Float, &DataGame::Carro10Float, &DataGame::Carro11Float, &DataGame::Carro12Float, &DataGame::Carro13Float, &DataGame::Carro14Float, &DataGame::Carro15Float, &DataGame::Carro16Float, &DataGame::Carro17Float, &DataGame::Carro18Float, &DataGame::Carro19Float, &DataGame::Carro20Float, &DataGame::Carro21Float, &DataGame::Carro22Float, &DataGame::Carro23Float, &DataGame::Carro24Float, &DataGame::Carro25Float, &DataGame::Carro26Float, &DataGame::Carro27Float, &DataGame::Carro28Float, &DataGame::Carro29Float, &DataGame::Carro30Float};
const std::array<bool*, DataGame::car_count> ownership_flags{&DataGame::Carro, &DataGame::Carro1, &DataGame::Carro2, &DataGame::Carro3, &DataGame::Carro4, &DataGame::Carro5, &DataGame::Carro6, &DataGame::Carro7, &DataGame::Carro8, &DataGame::Carro9, &DataGame::Carro10, &DataGame::Carro11, &DataGame::Carro12, &DataGame::Carro13, &DataGame::Carro14, &DataGame::Carro15, &DataGame::Carro16, &DataGame::Carro17, &DataGame::Carro18, &DataGame::Carro19, &DataGame::Carro20, &DataGame::Carro21, &DataGame::Carro22, &DataGame::Carro23, &DataGame::Carro24, &DataGame::Carro25, &DataGame::Carro26, &DataGame::Carro27, &DataGame::Carro28, &DataGame::Carro29, &DataGame::Carro30};

std::string car_key(int n) { return n == 0 ? "Carro" : "Carro" + std::to_string(n); }

// The keys that the start step loads, in its order: the balance, then cars 0 to 14.
template <class F> void for_each_loaded_key(F&& f)
{
    f(std::string("Dinheiro"), DataGame::Result);
    for (int n = 0; n <= 14; ++n)
        f(car_key(n), DataGame::ownership_value(n));
}

// The indexed garage used to save its purchases only under "CarroLLB1" to
// "CarroLLB15", and car 15 has no other key, so those purchases came back unowned
// at the next start while the money stayed spent. Both garages now keep both key
// sets equal; for saves made before that, a car counts as owned when its
// "CarroLLB" key holds 1, and car 15 is read from its only key. Nothing is written
// here: the garages store these keys every frame.
void read_garage_keys(const av::PreferenceStore& store)
{
    if (store.has_key("CarroLLB15"))
        DataGame::Carro15Float = store.get_float("CarroLLB15");
    for (int n = 1; n <= 14; ++n) {
        const std::string key = "CarroLLB" + std::to_string(n);
        if (store.has_key(key) && store.get_float(key) == 1.0f)
            DataGame::ownership_value(n) = 1.0f;
    }
}

}

float& DataGame::ownership_value(int n) { return *ownership_values.at(static_cast<std::size_t>(n)); }
bool& DataGame::ownership_flag(int n) { return *ownership_flags.at(static_cast<std::size_t>(n)); }

void DataGame::awake()
{
    auto& world = av::world();
    Datas.clear();
    for (av::GameObject* o : world.find_all_with_tag("DATA"))
        Datas.emplace_back(o);
    // Two "DATA" objects: the first in the query's order goes, whichever it is.
    if (Datas.size() >= 2)
        world.destroy(*Datas[0]);
    world.keep_across_loads(game_object());
}

void DataGame::start()
{
    av::PreferenceStore& store = av::preferences();
    for_each_loaded_key([&](const std::string& key, float& value) {
        if (store.has_key(key))
            value = store.get_float(key);
        else
            store.set_float(key, value);
    });
    read_garage_keys(store);
}

void DataGame::load_saved(const av::PreferenceStore& store)
{
    for_each_loaded_key([&](const std::string& key, float& value) {
        if (store.has_key(key))
            value = store.get_float(key);
    });
    read_garage_keys(store);
}

AV_REGISTER(DataGame, av::field("Datas", &DataGame::Datas))
AV_CLASS_VALUE(DataGame, Result)
AV_CLASS_VALUE(DataGame, SelectionIndexCar)
AV_CLASS_VALUE(DataGame, Carro)
AV_CLASS_VALUE(DataGame, Carro1)
AV_CLASS_VALUE(DataGame, Carro2)
AV_CLASS_VALUE(DataGame, Carro3)
AV_CLASS_VALUE(DataGame, Carro4)
AV_CLASS_VALUE(DataGame, Carro5)
AV_CLASS_VALUE(DataGame, Carro6)
AV_CLASS_VALUE(DataGame, Carro7)
AV_CLASS_VALUE(DataGame, Carro8)
AV_CLASS_VALUE(DataGame, Carro9)
AV_CLASS_VALUE(DataGame, Carro10)
AV_CLASS_VALUE(DataGame, Carro11)
AV_CLASS_VALUE(DataGame, Carro12)
AV_CLASS_VALUE(DataGame, Carro13)
AV_CLASS_VALUE(DataGame, Carro14)
AV_CLASS_VALUE(DataGame, Carro15)
AV_CLASS_VALUE(DataGame, CarroFloat)
AV_CLASS_VALUE(DataGame, Carro1Float)
AV_CLASS_VALUE(DataGame, Carro2Float)
AV_CLASS_VALUE(DataGame, Carro3Float)
AV_CLASS_VALUE(DataGame, Carro4Float)
AV_CLASS_VALUE(DataGame, Carro5Float)
AV_CLASS_VALUE(DataGame, Carro6Float)
AV_CLASS_VALUE(DataGame, Carro7Float)
AV_CLASS_VALUE(DataGame, Carro8Float)
AV_CLASS_VALUE(DataGame, Carro9Float)
AV_CLASS_VALUE(DataGame, Carro10Float)
AV_CLASS_VALUE(DataGame, Carro11Float)
AV_CLASS_VALUE(DataGame, Carro12Float)
AV_CLASS_VALUE(DataGame, Carro13Float)
AV_CLASS_VALUE(DataGame, Carro14Float)
AV_CLASS_VALUE(DataGame, Carro15Float)

AV_ON_GAME_START([](av::World& world) { DataGame::load_saved(world.preferences()); })
