// The kept games with a full history (2,000 played games in the real SQLite store):
//   KeepWithFullHistory   keeping one more game at its end (one transaction: the game in,
//                         the oldest out), as the controller's end of a game does
//   ListWithFullHistory   reading the list (every entry of the store read and parsed)
//   ListScreenOpen        "Your games": reading the list and building and painting the
//                         screen, offscreen, 1100 x 800
//   OpeningOfAGame        naming the opening of a 60-move game
//   ReadPgn               reading a text of 1,000 games of 40 moves
// Run: build/tools/games_bench/hollmar-games-bench (QT_QPA_PLATFORM=offscreen is set).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>
#include <QWidget>

#include "hollmar/games/game_history.h"
#include "hollmar/games/openings.h"
#include "hollmar/games/pgn_reader.h"
#include "hollmar/games/pgn_writer.h"
#include "hollmar/games_ui/games_screens.h"
#include "hollmar/platform/sqlite_key_value_store.h"
#include "hollmar/ports/virtual_scheduler.h"

namespace hollmar::games {
namespace {

constexpr std::int64_t NOW = 1'797'600'000'000;

// A 60-move game that stays legal: knights out and back, after a named opening.
GameRecord longGame() {
    GameRecord r;
    r.mode = "ai";
    r.level = 5;
    r.moves = {"e2e4", "e7e5", "g1f3", "b8c6", "f1c4", "f8c5"};
    for (int i = 0; i < 27; ++i) {
        if (i % 2 == 0) {
            r.moves.insert(r.moves.end(), {"b1c3", "g8f6", "c3b1", "f6g8"});
        } else {
            r.moves.insert(r.moves.end(), {"b1a3", "g8h6", "a3b1", "h6g8"});
        }
    }
    r.result = RESULT_DRAW;
    r.termination = "repetition";
    r.date = "2026-12-18";
    r.time = "10:00";
    return r;
}

// A store holding 2,000 played games, written in one transaction.
struct FullStore {
    QTemporaryDir dir;
    std::unique_ptr<SqliteKeyValueStore> store;
    FullStore() {
        store = std::make_unique<SqliteKeyValueStore>(
            std::filesystem::path(dir.path().toStdString()) / "store.sqlite3");
        GameRecord r = longGame();
        r.eco = "C50";
        r.opening = "Italian Game: Giuoco Piano";
        const std::string text = recordToText(r);
        std::vector<StoreChange> changes;
        for (std::size_t i = 0; i < HISTORY_BOUND; ++i) {
            char id[32];
            std::snprintf(id, sizeof id, "p%020llu",
                          static_cast<unsigned long long>(NOW * 1000 - 100000 + i));
            changes.push_back({gameKey(id), text});
        }
        store->apply(changes);
    }
};

void BM_KeepWithFullHistory(benchmark::State& state) {
    FullStore full;
    GameHistory history(*full.store);
    std::int64_t now = NOW;
    for (auto _ : state) benchmark::DoNotOptimize(history.keep(longGame(), ++now));
    state.counters["stored"] = static_cast<double>(history.list().games.size());
}
BENCHMARK(BM_KeepWithFullHistory)->Unit(benchmark::kMillisecond)->Iterations(50);

void BM_ListWithFullHistory(benchmark::State& state) {
    FullStore full;
    GameHistory history(*full.store);
    for (auto _ : state) benchmark::DoNotOptimize(history.list());
}
BENCHMARK(BM_ListWithFullHistory)->Unit(benchmark::kMillisecond);

void BM_ListScreenOpen(benchmark::State& state) {
    FullStore full;
    GameHistory history(*full.store);
    VirtualScheduler scheduler;
    style::StyleKit kit(scheduler);
    QWidget host;
    host.resize(1100, 800);
    host.show();
    struct : SoundPort {
        void unlock() override {}
        void play(const std::string&) override {}
        void setSound(bool) override {}
        void setMusic(bool) override {}
        void stopMusic() override {}
    } audio;
    struct : Clock {
        std::int64_t epochMs() const override { return NOW; }
        std::string localDateKey() const override { return "2026-12-18"; }
        std::string utcDateKey() const override { return "2026-12-18"; }
    } clock;
    gamesui::GamesScreens screens(gamesui::GamesScreensDeps{kit, host, history, audio, clock});
    for (auto _ : state) {
        screens.showList();
        // Laid out and painted as the window shows it.
        benchmark::DoNotOptimize(host.grab());
    }
    state.counters["rows"] = static_cast<double>(screens.list()->games().size());
}
BENCHMARK(BM_ListScreenOpen)->Unit(benchmark::kMillisecond);

void BM_OpeningOfAGame(benchmark::State& state) {
    const GameRecord r = longGame();
    for (auto _ : state) benchmark::DoNotOptimize(openingOf(START_FEN, r.moves));
    state.counters["plies"] = static_cast<double>(r.moves.size());
}
BENCHMARK(BM_OpeningOfAGame)->Unit(benchmark::kMicrosecond);

void BM_ReadPgn(benchmark::State& state) {
    GameRecord r = longGame();
    r.moves.resize(80);
    std::string text;
    for (int i = 0; i < 1000; ++i) text += writePgn(r);
    for (auto _ : state) benchmark::DoNotOptimize(readPgn(text));
    state.counters["MB"] = static_cast<double>(text.size()) / 1e6;
}
BENCHMARK(BM_ReadPgn)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace hollmar::games

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
