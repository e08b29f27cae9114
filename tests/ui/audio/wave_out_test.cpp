// The Windows output: the synthesiser's mix as 16-bit PCM, and the system's waveOut device
// pulling it on the output's own thread (or, with no device, a silent engine).
#include <gtest/gtest.h>

#include "hollmar/audio/wave_out_output.h"

// clang-format off
#include <windows.h>
#include <mmsystem.h>
// clang-format on

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <string>
#include <thread>

#include "hollmar/audio/audio_engine.h"
#include "hollmar/audio/synth.h"
#include "hollmar/ports/virtual_scheduler.h"
#include "reopen_cycle.h"

namespace hollmar {
namespace {

TEST(WaveOut, RendersTheMixAsClampedPcmOnEveryChannel) {
    for (int channels : {1, 2}) {
        SCOPED_TRACE(channels);
        // A loud square overdriven past full scale, to see the clamping too.
        VoiceBatch batch;
        batch.add(tone(441, 0.2, Wave::Square, 1.0));
        batch.add(tone(441, 0.2, Wave::Square, 1.0));
        Synth pulled(48000), reference(48000);
        pulled.submit(batch);
        reference.submit(batch);

        const std::size_t frames = 4800;
        std::vector<std::int16_t> pcm(frames * channels);
        std::vector<float> scratch;
        renderPcm16(pulled, pcm.data(), frames, channels, scratch);
        std::vector<float> expected(frames);
        reference.render(expected.data(), frames);

        double worst = 0, loudest = 0;
        for (std::size_t i = 0; i < frames; ++i)
            for (int c = 0; c < channels; ++c) {
                const double v = pcm[i * channels + c] / 32767.0;
                worst = std::max(worst, std::abs(v - std::clamp(expected[i], -1.0f, 1.0f)));
                loudest = std::max(loudest, std::abs(v));
            }
        EXPECT_LT(worst, 0.001);
        EXPECT_GT(loudest, 0.99);
        EXPECT_DOUBLE_EQ(pulled.now(), reference.now()) << "the clock moves with what is pulled";
    }
}

// With a device the system pulls buffer after buffer from the synthesiser and the audio
// clock runs; without one the engine is silent and every call a no-op.
TEST(WaveOut, TheDevicePullsTheSynthesiserOrTheGamePlaysOnSilently) {
    const bool device = waveOutGetNumDevs() > 0;
    RecordProperty("output_device", device ? "yes" : "no");
    // Each run says whether it gives the system a device (1: Wine on ALSA's null output, the
    // pull is checked; 0: none, the silent path is): a run that finds otherwise tests the
    // other path than it is there for.
    if (const char* expected = std::getenv("HOLLMAR_EXPECT_WAVE_OUT_DEVICE"))
        ASSERT_EQ(device, std::string(expected) == "1")
            << "HOLLMAR_EXPECT_WAVE_OUT_DEVICE=" << expected;
    std::unique_ptr<AudioOutput> out = openWaveOutAudioOutput();
    if (out) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        // More buffers than are queued at first: the device handed some back to be refilled.
        while (waveOutBuffersPulled(*out) < 12 && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_GE(waveOutBuffersPulled(*out), 12u);
        EXPECT_GT(out->now(), 0.1);
        VoiceBatch batch;
        batch.add(tone(440, 0.05, Wave::Sine, 0.01));
        EXPECT_TRUE(out->submit(batch));
        out.reset();  // stops the device and joins its thread
    } else {
        EXPECT_FALSE(device) << "a device is there but would not open";
    }

    VirtualScheduler scheduler;
    AudioEngine engine(scheduler, openWaveOutAudioOutput);
    engine.unlock();
    engine.play("move");
    engine.play("win");
    EXPECT_EQ(engine.isOpen(), device);
    EXPECT_EQ(engine.musicRunning(), device);
}

// The device is held only while something sounds: closed after the idle time (its thread
// ended, the device handed back), opened again by the next sound, which the device pulls.
TEST(WaveOut, ClosesWhenQuietAndOpensAgainForTheNextSound) {
    if (waveOutGetNumDevs() == 0) GTEST_SKIP() << "no output device";
    expectClosesWhenQuietAndOpensAgain(openWaveOutAudioOutput, [](AudioOutput& out) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (waveOutBuffersPulled(out) < 8 && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return waveOutBuffersPulled(out) >= 8u;
    });
}

}  // namespace
}  // namespace hollmar
