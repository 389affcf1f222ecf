// The load of the ownership values that the garages save under "CarroLLB1" to
// "CarroLLB15": a car counts as owned when its key there holds 1, and car 15,
// which has no other key, is read from "CarroLLB15".
#include "progress_fixture.h"

#include <limits>
#include <optional>

using namespace av;
using namespace av::test;

namespace {

class GarageKeysLoadTest : public ProgressTest {};

struct Case {
    const char* name;
    int car;
    std::optional<float> carro;     // "Carro<n>", when stored
    std::optional<float> carro_llb; // "CarroLLB<n>", when stored
    float before;                   // the value in memory before the load
    float after;
};

const Case cases[] = {
    {"bought in the indexed garage before both key sets were saved", 2, 0.0f, 1.0f, 0.0f, 1.0f},
    {"only the garage key", 2, std::nullopt, 1.0f, 0.0f, 1.0f},
    {"owned by the loaded key", 2, 1.0f, 0.0f, 0.0f, 1.0f},
    {"neither key owns it", 2, 0.0f, 0.0f, 1.0f, 0.0f},
    {"a stored value that is neither 0 nor 1 is used unchanged", 2, 0.5f, 0.5f, 0.0f, 0.5f},
    {"a garage key other than 1 owns nothing", 2, 0.0f, 2.0f, 0.0f, 0.0f},
    {"car 14, the last with both keys", 14, 0.0f, 1.0f, 0.0f, 1.0f},
    {"car 15 owned", 15, std::nullopt, 1.0f, 0.0f, 1.0f},
    {"car 15 read as stored", 15, std::nullopt, 0.25f, 0.0f, 0.25f},
    {"car 15 not owned", 15, std::nullopt, 0.0f, 1.0f, 0.0f},
    {"car 15 without a key keeps its value", 15, std::nullopt, std::nullopt, 1.0f, 1.0f},
};

std::string key(const char* prefix, int car) { return prefix + std::to_string(car); }

TEST_F(GarageKeysLoadTest, TheStartAndTheEarlyLoadReadTheGarageKeys)
{
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PreferenceStore saved;
        if (c.carro)
            saved.set_float(key("Carro", c.car), *c.carro);
        if (c.carro_llb)
            saved.set_float(key("CarroLLB", c.car), *c.carro_llb);

        DataGame::ownership_value(c.car) = c.before;
        DataGame::load_saved(saved);
        EXPECT_EQ(DataGame::ownership_value(c.car), c.after) << "early load";

        world.set_preferences(&saved);
        DataGame::ownership_value(c.car) = c.before;
        GameObject& data = data_object();
        live(data);
        tick();
        EXPECT_EQ(DataGame::ownership_value(c.car), c.after) << "start step";
        EXPECT_FALSE(DataGame::ownership_flag(c.car)) << "flags are not loaded";
        // The garage keys are read, never written, and car 15 gets no key of its own.
        EXPECT_EQ(saved.has_key(key("CarroLLB", c.car)), c.carro_llb.has_value());
        if (c.carro_llb) {
            EXPECT_EQ(saved.get_float(key("CarroLLB", c.car)), *c.carro_llb);
        }
        EXPECT_FALSE(saved.has_key("Carro15"));
        world.destroy(data);
        tick();
        world.set_preferences(&store);
    }
}

}
