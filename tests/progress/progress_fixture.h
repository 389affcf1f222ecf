#pragma once
#include "engine/platform/number_format.h"
#include "engine/platform/preference_store.h"
#include "progress/data_game.h"
#include "tests/support/world_fixture.h"

namespace av::test {

// A world with a memory-only preference store, pt_BR formats and the class-wide
// progress values back at their process-start state.
class ProgressTest : public WorldTest {
protected:
    PreferenceStore store;
    ProgressTest()
    {
        world.set_preferences(&store);
        format::set_locale("pt_BR");
        DataGame::Result = 0.0f;
        DataGame::SelectionIndexCar = 0;
        for (int n = 0; n < DataGame::car_count; ++n) {
            DataGame::ownership_value(n) = 0.0f;
            DataGame::ownership_flag(n) = false;
        }
    }
    GameObject& data_object(const std::string& name = "DATA")
    {
        GameObject& o = make(name);
        o.tag = "DATA";
        o.add_component<DataGame>();
        return o;
    }
};

}
