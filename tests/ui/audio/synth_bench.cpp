// Rendering cost of the busiest moment: the music plus ten effects requested at once, one
// second of audio at 48 kHz, through the AudioEngine and the Synth as the game uses them
// (5 ms blocks, the music timer running on a virtual clock). The CPU time per iteration is
// the time one core spends per second of audio: 10 ms would be 1 % of the core.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "hollmar/audio/audio_engine.h"
#include "hollmar/audio/synth.h"
#include "hollmar/ports/virtual_scheduler.h"

namespace hollmar {
namespace {

constexpr int RATE = 48000;
constexpr int BLOCK = 240;

void BM_OneSecondMusicAndTenEffects(benchmark::State& state) {
    const char* effects[] = {"move",   "capture", "check", "castle", "promote",
                             "solved", "wrong",   "hint",  "lose",   "win"};
    std::vector<float> block(BLOCK);
    for (auto _ : state) {
        VirtualScheduler scheduler;
        Synth* synth = nullptr;
        AudioEngine engine(scheduler, [&] {
            auto s = std::make_unique<Synth>(RATE);
            synth = s.get();
            return s;
        });
        engine.unlock();
        for (const char* name : effects) engine.play(name);
        for (int i = 0; i < RATE / BLOCK; ++i) {
            synth->render(block.data(), BLOCK);
            scheduler.advance(1000.0 * BLOCK / RATE);
        }
        benchmark::DoNotOptimize(block.data());
    }
}
BENCHMARK(BM_OneSecondMusicAndTenEffects)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace hollmar

BENCHMARK_MAIN();
