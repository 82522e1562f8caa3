// One preference write on a file-backed store: each is its own committed transaction, so this is
// the price a game pays for saving a value in the middle of play. Goal: median at most 100 us.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "platform/store/preference_store.h"

namespace {

void BM_SetIntOnFile(benchmark::State& state) {
    char pattern[] = "/tmp/lodestone-store-bench-XXXXXX";
    if (!mkdtemp(pattern)) {
        state.SkipWithError("cannot make a temp folder");
        return;
    }
    const std::string dir = pattern;
    {
        ls::PreferenceStore store;
        if (!store.openFile(dir + "/profile.db")) {
            state.SkipWithError("cannot open the store");
        } else {
            int value = 0;
            // A new value each time, so every write really changes the row.
            for (auto _ : state) store.setInt("bench.value", ++value);
            state.SetItemsProcessed(state.iterations());
        }
    }
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}
BENCHMARK(BM_SetIntOnFile)->Unit(benchmark::kMicrosecond)->Repetitions(5)->DisplayAggregatesOnly(true);

}  // namespace
