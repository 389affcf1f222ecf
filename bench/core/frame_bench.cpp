// The engine's own cost of a frame: 10,000 active components whose frame tick does
// nothing, against a plain loop over the same virtual calls; and the memory of
// 10,000 objects with one component each.
#include "engine/core/world.h"

#include <benchmark/benchmark.h>
#include <malloc.h>

namespace {

constexpr int count = 10000;

class Idle : public av::Component {
    AV_COMPONENT(Idle)
public:
    int ticks = 0;
    void update() override { benchmark::DoNotOptimize(++ticks); }
};

void build(av::World& world)
{
    for (int i = 0; i < count; ++i) {
        av::GameObject& o = world.create_object("o" + std::to_string(i));
        o.add_component<Idle>();
        world.bring_to_life(o);
    }
    world.frame(1.0f / 60.0f); // start steps
}

void EngineFrame(benchmark::State& state)
{
    av::World world;
    build(world);
    for (auto _ : state)
        world.frame(1.0f / 60.0f);
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(EngineFrame)->Unit(benchmark::kMicrosecond);

// The floor: the same virtual calls on the same components, in a plain loop.
void PlainVirtualLoop(benchmark::State& state)
{
    av::World world;
    build(world);
    std::vector<av::Component*> items;
    world.for_each_object([&](av::GameObject& o) { items.push_back(o.components().front().get()); });
    for (auto _ : state)
        for (av::Component* c : items)
            c->update();
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(PlainVirtualLoop)->Unit(benchmark::kMicrosecond);

void MemoryPerObject(benchmark::State& state)
{
    for (auto _ : state) {
        const std::size_t before = mallinfo2().uordblks;
        auto world = std::make_unique<av::World>();
        build(*world);
        const std::size_t after = mallinfo2().uordblks;
        state.counters["bytes_per_object"] = static_cast<double>(after - before) / count;
        world.reset();
    }
}
BENCHMARK(MemoryPerObject)->Iterations(1)->Unit(benchmark::kMillisecond);

}

BENCHMARK_MAIN();
