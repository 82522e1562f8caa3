// One preference write on a file-backed store: each is its own committed transaction, so this is
// the price a game pays for saving a value in the middle of play. Goal: median at most 100 us.

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/store/preference_store.h"

namespace {

// A fresh folder for one benchmark's profile, removed with everything in it afterwards.
struct BenchFolder {
    std::string dir;
    explicit BenchFolder(benchmark::State& state) {
        char pattern[] = "/tmp/lodestone-store-bench-XXXXXX";
        if (mkdtemp(pattern))
            dir = pattern;
        else
            state.SkipWithError("cannot make a temp folder");
    }
    ~BenchFolder() {
        std::error_code ec;
        if (!dir.empty()) std::filesystem::remove_all(dir, ec);
    }
};

void BM_SetIntOnFile(benchmark::State& state) {
    const BenchFolder folder(state);
    if (folder.dir.empty()) return;
    const std::string& dir = folder.dir;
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
}
BENCHMARK(BM_SetIntOnFile)->Unit(benchmark::kMicrosecond)->Repetitions(5)->DisplayAggregatesOnly(true);

// A rank-up: three values in one transaction.
void BM_RankUpBatchOnFile(benchmark::State& state) {
    const BenchFolder folder(state);
    if (folder.dir.empty()) return;
    const std::string& dir = folder.dir;
    {
        ls::PreferenceStore store;
        if (!store.openFile(dir + "/profile.db")) {
            state.SkipWithError("cannot open the store");
        } else {
            int rank = 0;
            for (auto _ : state) {
                ++rank;
                store.write(ls::PreferenceStore::Batch()
                                .setInt("RankPoints", rank % 7)
                                .setInt("MaxRankpoints", 50 + 50 * rank)
                                .setInt("Rank", rank));
            }
            state.SetItemsProcessed(state.iterations());
        }
    }
}
BENCHMARK(BM_RankUpBatchOnFile)->Unit(benchmark::kMicrosecond)->Repetitions(5)->DisplayAggregatesOnly(true);

// The spread of single saves, not just their median: a save that pays for a checkpoint stalls its
// frame. Arg 0 is SQLite's own automatic checkpoint every 1000 pages, as the store had it; arg 1 the
// store as it is (checkpoints at scene loads, and once the log passes its size). Counters: the
// 50th, 99th and 99.9th percentile of one save and the slowest, in microseconds.
void BM_SingleSaveSpread(benchmark::State& state) {
    const BenchFolder folder(state);
    if (folder.dir.empty()) return;
    const bool automatic = state.range(0) == 0;
    if (automatic)
        ls::PreferenceStore::setConnectionHookForTests(
            [](sqlite3* db) { sqlite3_wal_autocheckpoint(db, 1000); });
    {
        ls::PreferenceStore store;
        const bool opened = store.openFile(folder.dir + "/profile.db");
        ls::PreferenceStore::setConnectionHookForTests(nullptr);
        if (!opened) {
            state.SkipWithError("cannot open the store");
            return;
        }
        constexpr int kSaves = 20000;
        std::vector<double> micros;
        micros.reserve(kSaves);
        int value = 0;
        for (auto _ : state) {
            for (int i = 0; i < kSaves; ++i) {
                const auto start = std::chrono::steady_clock::now();
                store.setInt("bench.value", ++value);
                micros.push_back(
                    std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
                        .count());
            }
        }
        std::sort(micros.begin(), micros.end());
        auto at = [&](double q) {
            return micros[std::min(micros.size() - 1, static_cast<std::size_t>(q * micros.size()))];
        };
        state.counters["p50_us"] = at(0.50);
        state.counters["p99_us"] = at(0.99);
        state.counters["p99.9_us"] = at(0.999);
        state.counters["max_us"] = micros.back();
        state.SetItemsProcessed(static_cast<std::int64_t>(micros.size()));
    }
}
BENCHMARK(BM_SingleSaveSpread)
    ->ArgName("current")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// Saves while another program holds the write lock: the first waits briefly and goes to memory,
// the rest must not wait at all (a retry on the file once a second). Goal: median at most 100 us.
void BM_SetIntWhileLocked(benchmark::State& state) {
    const BenchFolder folder(state);
    if (folder.dir.empty()) return;
    const std::string& dir = folder.dir;
    {
        ls::PreferenceStore store;
        sqlite3* other = nullptr;
        if (!store.openFile(dir + "/profile.db") ||
            sqlite3_open((dir + "/profile.db").c_str(), &other) != SQLITE_OK ||
            sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) {
            state.SkipWithError("cannot set up the lock");
        } else {
            int value = 0;
            for (auto _ : state) store.setInt("bench.value", ++value);
            state.SetItemsProcessed(state.iterations());
            sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
        }
        sqlite3_close(other);
    }
}
BENCHMARK(BM_SetIntWhileLocked)->Unit(benchmark::kMicrosecond)->Repetitions(5)->DisplayAggregatesOnly(true);

}  // namespace
