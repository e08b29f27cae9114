#include "hollmar/audio/synth.h"

#include <gtest/gtest.h>

#include <thread>

#include "signal.h"

namespace hollmar::test {
namespace {

std::vector<float> renderSynth(Synth& synth, double seconds) {
    std::vector<float> out(frameAt(seconds));
    for (std::size_t at = 0; at < out.size(); at += 256)
        synth.render(out.data() + at, std::min<std::size_t>(256, out.size() - at));
    return out;
}

struct ToneCase {
    Wave wave;
    double f0, f1, d, peak;
};

// One tone voice at a time: silent before its start, rising from the envelope floor to its
// peak, falling back to the floor at its duration, holding there until it stops 20 ms later;
// its frequency gliding exponentially and arriving at the end frequency.
TEST(Synth, ToneVoicesFollowTheirEnvelopeAndGlide) {
    const ToneCase cases[] = {
        // 475 Hz puts a crest of the wave exactly on the envelope's peak (4.75 cycles).
        {Wave::Sine, 475, 475, 0.2, 0.1},       {Wave::Triangle, 475, 475, 0.2, 0.1},
        {Wave::Square, 475, 475, 0.2, 0.1},     {Wave::Sine, 330, 260, 0.05, 0.1},
        {Wave::Triangle, 196, 150, 0.08, 0.12}, {Wave::Triangle, 311, 233, 0.12, 0.08},
        {Wave::Sine, 988, 1319, 0.12, 0.08},
    };
    const double start = 0.05;
    const double floor = Synth::ENVELOPE_FLOOR * Synth::MASTER_GAIN;
    for (const ToneCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "wave " << int(c.wave) << " " << c.f0 << "->" << c.f1);
        Synth synth(RATE);
        VoiceBatch batch;
        batch.add(tone(c.f0, c.d, c.wave, c.peak, c.f1 == c.f0 ? 0 : c.f1, start));
        ASSERT_TRUE(synth.submit(batch));
        std::vector<float> x = renderSynth(synth, 0.4);
        const ToneModel model{c.wave, c.f0, c.f1, c.d, c.peak, start};
        const double stop = start + c.d + Synth::RELEASE;

        EXPECT_EQ(peak(x, 0, start), 0.0);
        EXPECT_LE(std::abs(x[frameAt(start)]), floor * 1.001) << "starts at the floor";
        EXPECT_NEAR(peak(x, start + c.d, stop), floor, floor * 0.02) << "ends at the floor";
        EXPECT_EQ(peak(x, stop, 0.4), 0.0) << "stopped";
        EXPECT_EQ(synth.activeVoices(), 0) << "released after stopping";

        Crossings rise = zeroCrossings(x, start, start + c.d / 2);
        EXPECT_NEAR(rise.frequency, model.meanFrequency(rise.first, rise.last), c.f0 * 0.01);
        Crossings tail = zeroCrossings(x, start + c.d, stop);
        EXPECT_NEAR(tail.frequency, c.f1, c.f1 * 0.01) << "holds the end frequency";

        if (c.wave == Wave::Square) {
            // Band-limited edges differ from the ideal square: compare levels only.
            EXPECT_NEAR(peak(x, 0, 0.4), c.peak * Synth::MASTER_GAIN, c.peak * 0.005);
            continue;
        }
        if (c.f0 == c.f1) {
            EXPECT_NEAR(peak(x, 0, 0.4), c.peak * Synth::MASTER_GAIN, c.peak * 0.005);
        }
        double worst = 0;
        for (std::size_t i = 0; i < x.size(); ++i)
            worst = std::max(worst, std::abs(x[i] - model.at(double(i) / RATE)));
        EXPECT_LT(worst, c.peak * Synth::MASTER_GAIN * 0.01) << "matches the exact tone";
    }
}

// Noise bursts: white noise decaying linearly over floor(rate x d) samples, through the
// cookbook band-pass at the centre frequency, then a fixed gain.
TEST(Synth, NoiseBurstsDecayThroughTheBandPass) {
    for (double centre : {900.0, 1200.0, 1400.0}) {
        SCOPED_TRACE(centre);
        // The band-pass has unit gain at its centre and equal gain an octave either side.
        BandPass f = BandPass::design(centre, Synth::NOISE_Q, RATE);
        auto gainAt = [&](double hz) {
            std::complex<double> z = std::polar(1.0, -2 * std::numbers::pi * hz / RATE);
            return std::abs(f.b0 + f.b2 * z * z) / std::abs(1.0 + f.a1 * z + f.a2 * z * z);
        };
        EXPECT_NEAR(gainAt(centre), 1.0, 1e-9);
        // An octave off centre an analogue band-pass of Q 0.8 gives 1 / sqrt(1 + 0.64 * 1.5^2).
        EXPECT_NEAR(gainAt(centre * 2), 0.640, 0.01);
        EXPECT_NEAR(gainAt(centre / 2), 0.640, 0.01);

        const double d = 2.0, gain = 0.3;
        Synth synth(RATE);
        VoiceBatch batch;
        batch.add(noise(d, gain, centre));
        ASSERT_TRUE(synth.submit(batch));
        std::vector<float> x = renderSynth(synth, d + 0.1);

        double end = lastAbove(x, 0);
        EXPECT_GE(end, std::floor(RATE * d) / RATE - 1.0 / RATE);
        EXPECT_LT(end, d + 0.005) << "the filter's ring is short";
        EXPECT_LT(peak(x, d - 0.005, d + 0.1), gain * Synth::MASTER_GAIN * 0.01)
            << "fades out to nothing";
        auto rms = [&](double a, double b) {
            double sum = 0;
            for (std::size_t i = frameAt(a); i < frameAt(b); ++i) sum += x[i] * x[i];
            return std::sqrt(sum / (frameAt(b) - frameAt(a)));
        };
        EXPECT_NEAR(rms(0.4, 0.6) / rms(1.4, 1.6), (1 - 0.5 / d) / (1 - 1.5 / d), 0.4)
            << "linear decay";

        // The spectrum's centre of gravity on a log scale, over two octaves either side.
        double weighted = 0, total = 0;
        for (int j = -48; j <= 48; ++j) {
            double hz = centre * std::pow(2.0, j / 24.0);
            double power = 0;
            for (double t = 0; t + 0.05 <= d; t += 0.05)
                power += std::pow(spectrumAt(x, t, t + 0.05, hz), 2);
            weighted += power * std::log(hz);
            total += power;
        }
        EXPECT_NEAR(std::exp(weighted / total), centre, centre * 0.03);
    }
}

TEST(Synth, ABatchThatArrivesLateKeepsItsRhythm) {
    Synth synth(RATE);
    std::vector<float> x = renderSynth(synth, 0.5);
    // Both notes lie in the past: the batch moves to the next block as a whole, keeping
    // the 50 ms between them.
    VoiceBatch batch;
    batch.add(tone(440, 0.02, Wave::Sine, 0.1, 0, 0.3));
    batch.add(tone(880, 0.02, Wave::Sine, 0.1, 0, 0.35));
    ASSERT_TRUE(synth.submit(batch));
    std::vector<float> after = renderSynth(synth, 0.2);
    x.insert(x.end(), after.begin(), after.end());
    EXPECT_NEAR(firstAbove(x, 0), 0.5, 1.5 / RATE);
    EXPECT_EQ(peak(x, 0.5 + 0.04 + 1.0 / RATE, 0.55), 0.0) << "the first note has stopped";
    EXPECT_NEAR(firstAbove(x, 0, 0.545), 0.55, 1.5 / RATE);
}

TEST(Synth, TheHandOverNeverBlocksAndLosesNothing) {
    {
        Synth synth(RATE);
        VoiceBatch batch;
        batch.add(tone(440, 0.05, Wave::Sine, 0.1));
        int taken = 0;
        while (synth.submit(batch)) ++taken;
        EXPECT_EQ(taken, Synth::QUEUE_CAPACITY - 1) << "a full queue refuses at once";
        float block[64];
        synth.render(block, 64);
        EXPECT_TRUE(synth.submit(batch)) << "room again once the audio thread has read";
    }

    // One thread hands over while another renders, as the interface and audio threads do.
    Synth synth(RATE);
    constexpr int N = 3000;
    std::atomic<bool> done{false};
    std::thread producer([&] {
        VoiceBatch batch;
        batch.add(tone(440, 0.001, Wave::Sine, 0.01));
        for (int i = 0; i < N; ++i)
            while (!synth.submit(batch)) std::this_thread::yield();
        done = true;
    });
    std::vector<float> block(64);
    while (!done || synth.voicesReceived() < N) {
        synth.render(block.data(), block.size());
        if (synth.voicesReceived() > N) break;
    }
    producer.join();
    EXPECT_EQ(synth.voicesReceived(), std::uint64_t(N));
}

}  // namespace
}  // namespace hollmar::test
