// Timings of the board painter at 1100 x 800 and a device pixel ratio of 2:
//   Frame        a normal frame: layer copy, 32 pieces, selection, last move and markers
//   LayerRepaint the static board picture painted afresh (what a flip or resize costs)
//   hollmar-board-bench [--benchmark_* options]
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QPainter>

#include "bench_board.h"

using namespace hollmar;

namespace {

struct Board : BenchBoard {
    Board() {
        view.selected = squareIndex("g1");
        view.targets = {squareIndex("f3"), squareIndex("h3")};
        view.lastMove = packMove(squareIndex("e7"), squareIndex("e5"));
    }
};

Board& board() {
    static Board b;
    return b;
}

void Frame(benchmark::State& state) {
    Board& b = board();
    b.view.flipped = false;
    for (auto _ : state) {
        QPainter p(&b.surface);
        p.scale(2, 2);
        b.painter.render(p, 1.0 / 60);
        p.end();
        benchmark::DoNotOptimize(b.surface.constBits());
    }
}
BENCHMARK(Frame)->Unit(benchmark::kMillisecond)->MinTime(2);

void LayerRepaint(benchmark::State& state) {
    Board& b = board();
    for (auto _ : state) {
        b.view.flipped = !b.view.flipped;  // a new key: the layer is painted again
        benchmark::DoNotOptimize(b.painter.boardLayer().constBits());
    }
}
BENCHMARK(LayerRepaint)->Unit(benchmark::kMillisecond)->MinTime(2);

}  // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
