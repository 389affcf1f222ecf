#include "engine/platform/preference_store.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int k_keys = 32;

std::vector<std::string> key_names()
{
    std::vector<std::string> keys;
    for (int i = 0; i < k_keys; ++i)
        keys.push_back(i < 16 ? "Carro" + std::to_string(i) : "CarroLLB" + std::to_string(i - 15));
    return keys;
}

// A fresh store file in its own temporary folder, removed afterwards.
struct TempStore {
    TempStore()
    {
        std::string tmpl = (fs::temp_directory_path() / "avenida-bench-XXXXXX").string();
        if (!mkdtemp(tmpl.data()))
            std::abort();
        dir = tmpl;
    }
    ~TempStore()
    {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    fs::path dir;
};

// What a frame of the garages and the money display does: every key set, most or
// all of them to the value they already hold, then the end-of-frame commit.
void BM_FrameOf32UnchangedSets(benchmark::State& state)
{
    TempStore tmp;
    av::PreferenceStore store(tmp.dir / "preferences.db");
    const auto keys = key_names();
    for (const auto& k : keys)
        store.set_float(k, 1.0f);
    store.commit();
    for (auto _ : state) {
        for (const auto& k : keys)
            store.set_float(k, 1.0f);
        store.commit();
    }
}
BENCHMARK(BM_FrameOf32UnchangedSets);

void BM_FrameOf32ChangedSets(benchmark::State& state)
{
    TempStore tmp;
    av::PreferenceStore store(tmp.dir / "preferences.db");
    const auto keys = key_names();
    float value = 0.0f;
    for (auto _ : state) {
        value += 1.0f;
        for (const auto& k : keys)
            store.set_float(k, value);
        store.commit();
    }
}
BENCHMARK(BM_FrameOf32ChangedSets);

void BM_FrameOf32Gets(benchmark::State& state)
{
    av::PreferenceStore store;
    const auto keys = key_names();
    for (const auto& k : keys)
        store.set_float(k, 1.0f);
    for (auto _ : state)
        for (const auto& k : keys)
            benchmark::DoNotOptimize(store.get_float(k));
}
BENCHMARK(BM_FrameOf32Gets);

}

BENCHMARK_MAIN();
