/*
 * Puts the class-wide progress values and the click counter back to zero before and after each
 * test, because statics outlive the test object and would leak into the next one. In between, the
 * world reads and writes preferences through a store that belongs to the test. The helpers build
 * numbered rows of objects, wrap them as references for component arrays and read back what a tick
 * did to them.
 */
#pragma once
// A world with a memory preference store, class-wide progress values back at their
// process-start state, and the pt_BR number format.
#include "engine/platform/number_format.h"
#include "engine/platform/preference_store.h"
#include "garage/indexed_garage.h"
#include "progress/data_game.h"
#include "tests/support/world_fixture.h"

#include <cmath>
#include <string>
#include <vector>

namespace garage::test {

inline void reset_progress()
{
    DataGame::Result = 0.0f;
    DataGame::SelectionIndexCar = 0;
    for (int n = 0; n < DataGame::car_count; ++n) {
        DataGame::ownership_value(n) = 0.0f;
        DataGame::ownership_flag(n) = false;
    }
    ButtonClickSelecionCar::clicks = 0;
}

class GarageTest : public av::test::WorldTest {
protected:
    GarageTest()
    {
        reset_progress();
        av::format::set_locale("pt_BR");
        world.set_preferences(&store);
    }
    ~GarageTest() override
    {
        // The store is a member here and is destroyed before the base class that holds the world,
        // so the world has to let go of it first.
        world.set_preferences(nullptr);
        reset_progress();
    }

    // Objects under one parent, named prefix0, prefix1, ...
    std::vector<av::GameObject*> row(av::GameObject& parent, const std::string& prefix, int count, bool active = false)
    {
        std::vector<av::GameObject*> out;
        for (int i = 0; i < count; ++i) {
            av::GameObject& o = make(prefix + std::to_string(i), &parent);
            o.set_active(active);
            out.push_back(&o);
        }
        return out;
    }
    static av::Array<av::Ref<av::GameObject>> refs(const std::vector<av::GameObject*>& objects)
    {
        av::Array<av::Ref<av::GameObject>> out;
        for (av::GameObject* o : objects)
            out.emplace_back(o);
        return out;
    }
    static std::vector<bool> active(const std::vector<av::GameObject*>& objects)
    {
        std::vector<bool> out;
        for (av::GameObject* o : objects)
            out.push_back(o->active_self());
        return out;
    }
    // Lines that the engine logged for failures of the given class.
    static std::vector<std::string> failures(const std::string& class_name)
    {
        std::vector<std::string> out;
        // Searching backwards from position 0 matches only at the start of a line, and the added
        // dot keeps a class from matching a longer name that begins the same.
        for (const std::string& l : log_lines())
            if (l.rfind(class_name + ".", 0) == 0 && l.find(" failed: ") != std::string::npos)
                out.push_back(l);
        return out;
    }

    av::PreferenceStore store;
};

}
