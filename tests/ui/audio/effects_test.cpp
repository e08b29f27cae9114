#include "hollmar/audio/effects.h"

#include <gtest/gtest.h>

#include "signal.h"

namespace hollmar::test {
namespace {

struct ToneRow {
    Wave wave;
    double f0, f1, d, peak, delay;
};
struct NoiseRow {
    double d, gain, centre;
};
struct EffectCase {
    const char* name;
    std::vector<ToneRow> tones;
    std::vector<NoiseRow> noises;
};

constexpr Wave SIN = Wave::Sine, TRI = Wave::Triangle, SQR = Wave::Square;

std::vector<ToneRow> run(std::initializer_list<double> fs, double d, double peak, double gap) {
    std::vector<ToneRow> rows;
    double delay = 0;
    for (double f : fs) rows.push_back({TRI, f, f, d, peak, delay}), delay += gap;
    return rows;
}

// The sound of each effect, written out voice by voice.
const EffectCase EFFECTS[] = {
    {"move", {{SIN, 330, 260, 0.05, 0.1, 0}}, {{0.04, 0.35, 1400}}},
    {"capture", {{TRI, 196, 150, 0.08, 0.12, 0}}, {{0.08, 0.45, 900}}},
    {"check", {{SQR, 880, 880, 0.1, 0.05, 0}, {SQR, 660, 660, 0.12, 0.05, 0.08}}, {}},
    {"castle", {{SIN, 392, 392, 0.06, 0.08, 0.07}}, {{0.04, 0.3, 1400}, {0.04, 0.3, 1200}}},
    {"promote", run({523, 659, 784}, 0.1, 0.08, 0.05), {}},
    {"solved", run({659, 784, 988, 1319}, 0.14, 0.1, 0.07), {}},
    {"wrong", {{TRI, 311, 233, 0.12, 0.08, 0}}, {}},
    {"hint", {{SIN, 988, 1319, 0.12, 0.08, 0}}, {}},
    {"ui", {{TRI, 740, 740, 0.05, 0.07, 0}}, {}},
    {"lose", run({392, 330, 262}, 0.3, 0.1, 0.16), {}},
    {"win", run({523, 659, 784, 1047, 784, 1047, 1319}, 0.25, 0.13, 0.11), {}},
};

// Plays one effect through the engine (music off) and returns the audio from the request on.
std::vector<float> playAlone(const char* name, std::uint32_t seed) {
    OfflineAudio a(seed);
    a.engine.setMusic(false);
    a.engine.unlock();
    a.run(0.05);
    // The output opens for this sound: its voices start OPEN_LEAD into the new stream.
    std::size_t at = a.out.size() + frameAt(AudioEngine::OPEN_LEAD);
    a.engine.play(name);
    a.run(1.0);
    EXPECT_EQ(a.synth->activeVoices(), 0) << "every voice released once stopped";
    return {a.out.begin() + at, a.out.end()};
}

// Effects rendered offline, measured against their voices: length, each tone's frequency
// (zero crossings, within 1 %), level and envelope (sample by sample against the exact
// tone), and the noise bursts. The noise is random, so it is rendered alone with the same
// seed and taken away, which leaves the tones to compare.
TEST(Effects, EachEffectSoundsAsItsVoices) {
    const std::uint32_t seed = 7;
    for (const EffectCase& e : EFFECTS) {
        SCOPED_TRACE(e.name);
        std::vector<float> mix = playAlone(e.name, seed);

        Synth noiseAlone(RATE, seed);
        VoiceBatch batch;
        for (const NoiseRow& n : e.noises) batch.add(noise(n.d, n.gain, n.centre));
        noiseAlone.submit(batch);
        std::vector<float> noisePart(mix.size()), tones(mix.size());
        noiseAlone.render(noisePart.data(), noisePart.size());
        for (std::size_t i = 0; i < mix.size(); ++i) tones[i] = mix[i] - noisePart[i];

        double end = 0, loudest = 0;
        for (const ToneRow& t : e.tones) end = std::max(end, t.delay + t.d + Synth::RELEASE);
        for (const ToneRow& t : e.tones) loudest = std::max(loudest, t.peak * Synth::MASTER_GAIN);
        EXPECT_LT(firstAbove(mix, 0), 0.001) << "sounds at once";
        EXPECT_NEAR(lastAbove(mix, 0), end, 1.5 / RATE) << "length";
        for (const NoiseRow& n : e.noises) {
            EXPECT_GT(peak(noisePart, 0, n.d), n.gain * Synth::MASTER_GAIN * 0.05);
        }

        for (std::size_t k = 0; k < e.tones.size(); ++k) {
            const ToneRow& t = e.tones[k];
            SCOPED_TRACE(testing::Message() << "tone " << k << " at " << t.f0 << " Hz");
            const ToneModel model{t.wave, t.f0, t.f1, t.d, t.peak, t.delay};
            // While this tone dominates: from just after its attack to its end or the next
            // tone's start.
            double until = t.delay + t.d;
            if (k + 1 < e.tones.size()) until = std::min(until, e.tones[k + 1].delay);
            Crossings body = zeroCrossings(tones, t.delay + 0.012, until);
            EXPECT_NEAR(body.frequency, model.meanFrequency(body.first, body.last), t.f0 * 0.01);
            if (k + 1 == e.tones.size()) {
                Crossings tail = zeroCrossings(tones, t.delay + t.d, end);
                EXPECT_NEAR(tail.frequency, t.f1, t.f1 * 0.01) << "end frequency";
            }
            if (t.wave == SQR) {
                EXPECT_NEAR(peak(tones, t.delay + 0.009, t.delay + 0.011),
                            t.peak * Synth::MASTER_GAIN, t.peak * 0.01);
            }
        }
        if (e.tones.front().wave != SQR) {
            double worst = 0;
            for (std::size_t i = 0; i < tones.size(); ++i) {
                double expected = 0;
                for (const ToneRow& t : e.tones)
                    expected +=
                        ToneModel{t.wave, t.f0, t.f1, t.d, t.peak, t.delay}.at(double(i) / RATE);
                worst = std::max(worst, std::abs(tones[i] - expected));
            }
            EXPECT_LT(worst, loudest * 0.01) << "levels and envelopes";
        }
    }
}

TEST(Effects, EveryEffectAtOnceOverTheMusicStaysBelowFullScale) {
    double loudest = 0;
    for (std::uint32_t seed = 1; seed <= 8; ++seed) {
        OfflineAudio a(seed);
        a.engine.unlock();
        // Requested as the first bass note starts, so every envelope peaks together with it.
        a.run(AudioEngine::MUSIC_LEAD);
        for (const EffectCase& e : EFFECTS) a.engine.play(e.name);
        a.run(1.0);
        loudest = std::max(loudest, peak(a.out, 0, 1.1));
    }
    RecordProperty("peak", std::to_string(loudest));
    EXPECT_LT(loudest, 1.0);
    EXPECT_GT(loudest, 0.3) << "the effects did sound";
}

TEST(Effects, UnknownNamesPlayNothing) {
    VoiceBatch batch;
    EXPECT_FALSE(effectVoices("", 0, batch));
    EXPECT_FALSE(effectVoices("Move", 0, batch));
    EXPECT_EQ(batch.count, 0);
    OfflineAudio a;
    a.engine.setMusic(false);
    a.engine.unlock();
    a.engine.play("fanfare");
    a.run(0.3);
    EXPECT_EQ(peak(a.out, 0, 0.3), 0.0);
}

}  // namespace
}  // namespace hollmar::test
