// Start-up cost of the rewards layer: MetaController construction and init (wallet,
// supporter items, seasons file choice, season, catalogue and track), without network.
#include <benchmark/benchmark.h>

#include <QTemporaryDir>
#include <map>
#include <memory>

#include "hollmar/platform/sqlite_key_value_store.h"
#include "hollmar/ports/virtual_scheduler.h"
#include "meta/dates.h"
#include "meta/meta_controller.h"

namespace hollmar::meta {
namespace {

class MemoryStore final : public KeyValueStore {
  public:
    std::optional<std::string> get(const std::string& key) override {
        auto it = entries.find(key);
        return it == entries.end() ? std::nullopt : std::optional(it->second);
    }
    bool set(const std::string& key, const std::string& value) override {
        entries[key] = value;
        return true;
    }
    bool remove(const std::string& key) override { return entries.erase(key) > 0; }
    std::vector<std::string> keys() override {
        std::vector<std::string> out;
        for (const auto& e : entries) out.push_back(e.first);
        return out;
    }
    std::map<std::string, std::string> entries;
};

class NoonClock final : public Clock {
  public:
    std::int64_t epochMs() const override { return localMomentMs({2027, 1, 3}, 12); }
    std::string localDateKey() const override { return "2027-01-03"; }
    std::string utcDateKey() const override { return "2027-01-03"; }
};

class NoSurface final : public MetaSurface {
  public:
    void attach(MetaController&) override {}
    void toast(const std::string&) override {}
    void notice(const std::string&) override {}
    void noticeDown() override {}
    void openPanel(const std::string&) override {}
    void closePanel() override {}
    bool panelOpen() const override { return false; }
    void rebuildPanel() override {}
    std::any menuBar() override { return {}; }
    void setAmbient(const std::string&, const SeasonPalette&, bool) override {}
};

MetaOptions options() {
    MetaOptions o;
    o.game = "hollmar";
    o.title = "hollmar";
    o.version = "0.3.0";
    o.slotList = {{"board", "Boards", "board"}, {"pieces", "Piece colors", "piece set"}};
    return o;
}

// A wallet of a player some weeks in: a few looks, two seasons of progress.
const char* PLAYED_WALLET =
    R"({"v":1,"gems":1240,"inv":["supporter-board","supporter-pieces","fx-supporter",)"
    R"("aurora-board","winter-board","fx-winter"],"eq":{"board":"aurora-board"},"fx":"auto",)"
    R"("daily":{"last":"2027-01-02","step":3,"total":24},"seasons":{"autumn-2026":)"
    R"({"pts":190,"free":[0,1,2,3,4,5,6],"prem":[1,3,5]},"winter-2026":{"pts":40,"free":[0,1],)"
    R"("prem":[1]}},"pend":1240,"synced":false,"seq":0})";

void startLayer(KeyValueStore& store) {
    VirtualScheduler scheduler;
    NoonClock clock;
    NoSurface surface;
    MetaController layer(MetaDeps{store, scheduler, clock, nullptr, WebService(), surface});
    layer.init(options());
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
