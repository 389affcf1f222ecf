/*
 * Times the av::format number functions under the pt_BR locale with Google Benchmark. The
 * formatting benchmarks set the locale once, ahead of their timed loops, so that its cost stays
 * out of their results; BM_SetLocale measures that cost by itself.
 */
#include "engine/platform/number_format.h"

#include <benchmark/benchmark.h>

namespace {

// Changing values, so no caching of a previous text can help.
void BM_Currency0(benchmark::State& state)
{
    av::format::set_locale("pt_BR");
    double amount = 35000.0;
    for (auto _ : state) {
        amount += 1.0;
        // The text is otherwise unused, so without this the compiler could drop the work being
        // timed.
        benchmark::DoNotOptimize(av::format::currency0(amount));
    }
}
BENCHMARK(BM_Currency0);

void BM_General(benchmark::State& state)
{
    av::format::set_locale("pt_BR");
    float value = 12345.678f;
    for (auto _ : state) {
        value += 0.25f;
        benchmark::DoNotOptimize(av::format::general(value));
    }
}
BENCHMARK(BM_General);

// Same call as BM_General, but from 35001 up with no fraction, where that one starts at about
// 12345.928.
void BM_GeneralWholeNumber(benchmark::State& state)
{
    av::format::set_locale("pt_BR");
    float value = 35000.0f;
    for (auto _ : state) {
        value += 1.0f;
        benchmark::DoNotOptimize(av::format::general(value));
    }
}
BENCHMARK(BM_GeneralWholeNumber);

void BM_Fixed1(benchmark::State& state)
{
    av::format::set_locale("pt_BR");
    float value = 1.0f;
    for (auto _ : state) {
        value += 0.1f;
        benchmark::DoNotOptimize(av::format::fixed1(value));
    }
}
BENCHMARK(BM_Fixed1);

void BM_Integer(benchmark::State& state)
{
    av::format::set_locale("pt_BR");
    long long value = 0;
    // Incremented first, so formatting starts at 1, not 0.
    for (auto _ : state)
        benchmark::DoNotOptimize(av::format::integer(++value));
}
BENCHMARK(BM_Integer);

// What every call would cost if the formatters were not kept.
void BM_SetLocale(benchmark::State& state)
{
    for (auto _ : state)
        av::format::set_locale("pt_BR");
}
BENCHMARK(BM_SetLocale);

}

BENCHMARK_MAIN();
