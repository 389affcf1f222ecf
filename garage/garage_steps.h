#pragma once
// Steps that both garages take in their frame ticks.
#include "engine/core/handle.h"
#include "engine/core/object.h"

namespace garage {

// The cars that the garages handle: 0 to 15.
constexpr int last_car = 15;
inline bool is_car(int n) { return n >= 0 && n <= last_car; }

// Stores the ownership values under both key sets: "Carro", "Carro1" to "Carro14",
// which the progress store loads, and "CarroLLB1" to "CarroLLB15", which the
// indexed garage has always written and which the load now reads as well. Writing
// both from either garage keeps them equal, so a purchase or a reset made in one
// garage is not undone at the next start by a stale key of the other.
void save_ownership();

// Switches every display object off except the one at `index`, which it switches
// on. An empty list changes nothing; an index outside a non-empty list fails after
// the others are off, and the caller's tick stops there.
void show_only(av::Array<av::Ref<av::GameObject>>& objects, int index);

}
