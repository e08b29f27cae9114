// Start-up cost of the rewards layer: MetaController construction and init (wallet,
// supporter items, seasons file choice, season, catalogue and track), without network.
#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include "hollmar/platform/sqlite_key_value_store.h"
#include "layer_fakes.h"

namespace hollmar::meta {
namespace {

using hollmar::testing::MemoryStore;
using testing::FixedClock;
using testing::hollmarOptions;
using testing::RecordingSurface;

// A wallet of a player some weeks in: a few looks, two seasons of progress.
const char* PLAYED_WALLET =
    R"({"v":1,"gems":1240,"inv":["supporter-board","supporter-pieces","fx-supporter",)"
    R"("aurora-board","winter-board","fx-winter"],"eq":{"board":"aurora-board"},"fx":"auto",)"
    R"("daily":{"last":"2027-01-02","step":3,"total":24},"seasons":{"autumn-2026":)"
    R"({"pts":190,"free":[0,1,2,3,4,5,6],"prem":[1,3,5]},"winter-2026":{"pts":40,"free":[0,1],)"
    R"("prem":[1]}},"pend":1240,"synced":false,"seq":0})";

void startLayer(KeyValueStore& store) {
    static FixedClock clock("2027-01-03");
    VirtualScheduler scheduler;
    RecordingSurface surface;
    MetaController layer(MetaDeps{store, scheduler, clock, nullptr, WebService(), surface});
    layer.init(hollmarOptions());
    benchmark::DoNotOptimize(layer.track().data());
}

// The built-in file is read once per run, on first use.
void BM_ReadBuiltInSeasonsFile(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(parseSeasonsFile(builtInSeasonsText()));
}
BENCHMARK(BM_ReadBuiltInSeasonsFile)->Unit(benchmark::kMicrosecond);

void BM_LayerStartFirstRun(benchmark::State& state) {
    for (auto _ : state) {
        MemoryStore store;
        startLayer(store);
    }
}
BENCHMARK(BM_LayerStartFirstRun)->Unit(benchmark::kMicrosecond);

void BM_LayerStartPlayedWallet(benchmark::State& state) {
    MemoryStore store;
    store.entries["orvane.om.hollmar"] = PLAYED_WALLET;
    for (auto _ : state) startLayer(store);
}
BENCHMARK(BM_LayerStartPlayedWallet)->Unit(benchmark::kMicrosecond);

// On the real store: reads only once the supporter items are in (every start after the
// first), the first start writes them.
void BM_LayerStartSqlite(benchmark::State& state) {
    QTemporaryDir dir;
    SqliteKeyValueStore store(std::filesystem::path(dir.path().toStdString()) / "store.sqlite3");
    store.set("orvane.om.hollmar", PLAYED_WALLET);
    for (auto _ : state) startLayer(store);
}
BENCHMARK(BM_LayerStartSqlite)->Unit(benchmark::kMicrosecond);

void BM_LayerStartSqliteFirstRun(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto dir = std::make_unique<QTemporaryDir>();
        auto store = std::make_unique<SqliteKeyValueStore>(
            std::filesystem::path(dir->path().toStdString()) / "store.sqlite3");
        state.ResumeTiming();
        startLayer(*store);
        state.PauseTiming();
        store.reset();
        dir.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LayerStartSqliteFirstRun)->Unit(benchmark::kMicrosecond)->Iterations(50);

}  // namespace
}  // namespace hollmar::meta

BENCHMARK_MAIN();
