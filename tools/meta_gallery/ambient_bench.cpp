// Timings of the ambient effect over the board at 1100 x 800 and a device pixel ratio of 2:
//   BoardAndSnow  a board frame plus one frame step of the snow effect drawn over it
//   SnowOnly      the frame step and the particles' drawing alone
//   hollmar-ambient-bench [--benchmark_* options]
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPainter>
#include <memory>
#include <random>

#include "bench_board.h"
#include "hollmar/meta_ui/ambient_layer.h"
#include "hollmar/ports/virtual_scheduler.h"

using namespace hollmar;
using namespace hollmar::metaui;

namespace {

struct Scene : BenchBoard {
    VirtualScheduler clock;
    QWidget window;
    AmbientLayer* layer;
    double t = 0;

    Scene() {
        window.resize(1100, 800);
        auto rng = std::make_shared<std::mt19937>(1);
        layer = new AmbientLayer(
            clock, [rng] { return std::uniform_real_distribution<double>(0, 1)(*rng); },
            [] { return false; }, &window);
        window.show();
        layer->set("snow", MotifPalette::winter(), false);
    }
    void step() {
        t += 1000.0 / 60;
        layer->frame(t);
    }
};

Scene& scene() {
    static Scene s;
    return s;
}

void BoardAndSnow(benchmark::State& state) {
    Scene& s = scene();
    for (auto _ : state) {
        s.step();
        QPainter p(&s.surface);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(2, 2);
        s.painter.render(p, 1.0 / 60);
        s.layer->paintParticles(p);
        p.end();
        benchmark::DoNotOptimize(s.surface.constBits());
    }
    state.counters["particles"] = double(s.layer->particles().size());
}
BENCHMARK(BoardAndSnow)->Unit(benchmark::kMillisecond)->MinTime(2);

void SnowOnly(benchmark::State& state) {
    Scene& s = scene();
    for (auto _ : state) {
        s.step();
        QPainter p(&s.surface);
        p.scale(2, 2);
        s.layer->paintParticles(p);
        p.end();
        benchmark::DoNotOptimize(s.surface.constBits());
    }
}
BENCHMARK(SnowOnly)->Unit(benchmark::kMillisecond)->MinTime(2);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // The window at the surface's density, so the layer makes its looks for it.
    if (qEnvironmentVariableIsEmpty("QT_SCALE_FACTOR")) qputenv("QT_SCALE_FACTOR", "2");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    scene();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
