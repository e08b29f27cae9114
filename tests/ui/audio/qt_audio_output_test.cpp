#include "hollmar/audio/qt_audio_output.h"

#include <gtest/gtest.h>

#include <QAudioDevice>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMediaDevices>
#include <cstdlib>
#include <cstring>
#include <string>

#include "hollmar/audio/audio_engine.h"
#include "hollmar/audio/synth_device.h"
#include "hollmar/ports/virtual_scheduler.h"
#include "reopen_cycle.h"

namespace hollmar {
namespace {

bool hasOutputDevice() {
    return !QMediaDevices::defaultAudioOutput().isNull();
}

// The bytes the sink pulls: the synthesiser's mix, clamped, in the device's format, the same
// sample on every channel.
TEST(SynthDevice, ConvertsTheMixToTheDeviceFormat) {
    struct Case {
        QAudioFormat::SampleFormat format;
        int channels;
    };
    for (Case c : {Case{QAudioFormat::Float, 2}, Case{QAudioFormat::Int16, 2},
                   Case{QAudioFormat::Int32, 1}, Case{QAudioFormat::UInt8, 1}}) {
        SCOPED_TRACE(int(c.format));
        QAudioFormat format;
        format.setSampleRate(44100);
        format.setChannelCount(c.channels);
        format.setSampleFormat(c.format);

        // A loud square overdriven past full scale, to see the clamping too.
        VoiceBatch batch;
        batch.add(tone(441, 0.2, Wave::Square, 1.0));
        batch.add(tone(441, 0.2, Wave::Square, 1.0));
        Synth pulled(44100), reference(44100);
        pulled.submit(batch);
        reference.submit(batch);
        SynthDevice device(pulled, format);
        ASSERT_TRUE(device.open(QIODevice::ReadOnly));

        const int frames = 4410;  // more than one internal chunk
        // A request that ends inside a frame is answered with whole frames.
        const int partial = format.bytesPerFrame() > 1 ? 1 : 0;
        QByteArray bytes = device.read(qint64(frames) * format.bytesPerFrame() + partial);
        ASSERT_EQ(bytes.size(), frames * format.bytesPerFrame()) << "whole frames only";
        std::vector<float> expected(frames);
        reference.render(expected.data(), frames);

        double worst = 0, loudest = 0;
        for (int i = 0; i < frames; ++i) {
            for (int ch = 0; ch < c.channels; ++ch) {
                const char* p =
                    bytes.constData() + i * format.bytesPerFrame() + ch * format.bytesPerSample();
                double v = 0;
                if (c.format == QAudioFormat::Float) {
                    float f;
                    std::memcpy(&f, p, 4);
                    v = f;
                } else if (c.format == QAudioFormat::Int16) {
                    qint16 s;
                    std::memcpy(&s, p, 2);
                    v = s / 32767.0;
                } else if (c.format == QAudioFormat::Int32) {
                    qint32 s;
                    std::memcpy(&s, p, 4);
                    v = s / 2147483520.0;
                } else {
                    v = (static_cast<unsigned char>(*p) - 128) / 127.0;
                }
                worst = std::max(worst, std::abs(v - std::clamp(expected[i], -1.0f, 1.0f)));
                loudest = std::max(loudest, std::abs(v));
            }
        }
        EXPECT_LT(worst, 0.01);
        EXPECT_LE(loudest, 1.0);
        EXPECT_GT(loudest, 0.99);
    }
}

// The real output: opened only when the system has an output device; with one, the device
// pulls on its own thread and the audio clock moves; without one, every call of the engine
// is a silent no-op.
TEST(QtAudioOutput, PlaysWhenThereIsADeviceAndIsSilentOtherwise) {
    const bool device = hasOutputDevice();
    RecordProperty("output_device", device ? "yes" : "no");
    // Set where the run provides a device (tests/ui/audio/with-null-sink).
    if (const char* expected = std::getenv("HOLLMAR_EXPECT_AUDIO_DEVICE"))
        ASSERT_EQ(device, std::string(expected) == "1");
    std::unique_ptr<AudioOutput> out = openQtAudioOutput();
    ASSERT_EQ(out != nullptr, device);
    if (out) {
        QElapsedTimer waited;
        waited.start();
        while (out->now() == 0 && waited.elapsed() < 5000) QCoreApplication::processEvents();
        EXPECT_GT(out->now(), 0.0) << "the device pulls samples";
        VoiceBatch batch;
        batch.add(tone(440, 0.05, Wave::Sine, 0.01));
        EXPECT_TRUE(out->submit(batch));
        out.reset();  // stops the sink and joins its thread
    }

    VirtualScheduler scheduler;
    AudioEngine engine(scheduler, openQtAudioOutput);
    engine.unlock();
    engine.play("move");
    engine.play("win");
    EXPECT_EQ(engine.isOpen(), device);
    EXPECT_EQ(engine.musicRunning(), device);
    engine.setMusic(false);
    engine.unlock();
    EXPECT_FALSE(engine.musicRunning());
}

// The stream is open only while something sounds: it closes after the idle time (the
// sink stopped, its thread ended), and the next sound opens a new one that the device
// pulls again.
TEST(QtAudioOutput, ClosesWhenQuietAndOpensAgainForTheNextSound) {
    if (!hasOutputDevice()) GTEST_SKIP() << "no output device";
    expectClosesWhenQuietAndOpensAgain(openQtAudioOutput, [](AudioOutput& out) {
        QElapsedTimer waited;
        waited.start();
        while (out.now() < 0.3 && waited.elapsed() < 5000) QCoreApplication::processEvents();
        return out.now() >= 0.3;
    });
}

}  // namespace
}  // namespace hollmar
