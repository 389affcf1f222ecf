/*
 * Copies every ownership value into the preference store under two families of keys, and leaves
 * one display object of a list switched on, for the garages to call in each frame tick.
 */
#include "garage/garage_steps.h"
#include "engine/core/world.h"
#include "engine/platform/preference_store.h"
#include "progress/data_game.h"

#include <array>
#include <string>

namespace garage {

namespace {

struct SavedKey {
    std::string key;
    int car;
};

// Built once: the garages store these sixteen plus fifteen keys every frame.
const std::array<SavedKey, 30>& saved_keys()
{
    static const std::array<SavedKey, 30> keys = [] {
        std::array<SavedKey, 30> k;
        for (int n = 0; n <= 14; ++n)
            k[static_cast<std::size_t>(n)] = {n == 0 ? "Carro" : "Carro" + std::to_string(n), n};
        // Continues after Carro14 in slot 14: CarroLLB1 takes slot 15 and CarroLLB15 slot 29.
        for (int n = 1; n <= 15; ++n)
            k[static_cast<std::size_t>(14 + n)] = {"CarroLLB" + std::to_string(n), n};
        return k;
    }();
    return keys;
}

}

void save_ownership()
{
    av::PreferenceStore& store = av::preferences();
    for (const SavedKey& k : saved_keys())
        store.set_float(k.key, DataGame::ownership_value(k.car));
}

void show_only(av::Array<av::Ref<av::GameObject>>& objects, int index)
{
    if (objects.empty())
        return;
    // The wanted object is skipped, not switched off and on again, so it stays on without a break
    // while the index is unchanged.
    for (std::size_t i = 0; i < objects.size(); ++i)
        if (static_cast<int>(i) != index)
            objects[i]->set_active(false);
    objects[index]->set_active(true);
}

}
