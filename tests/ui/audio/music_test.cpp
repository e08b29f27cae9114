#include <gtest/gtest.h>

#include "hollmar/audio/effects.h"
#include "signal.h"

namespace hollmar::test {
namespace {

const double L = 60.0 / 72.0 / 2.0;

double midi(int m) {
    return 440.0 * std::pow(2.0, (m - 69) / 12.0);
}

// The loop as written down: four chords of eight steps; a bass note (first chord note, two
// octaves down) on even positions and an arpeggio note (one octave up) on every step.
std::vector<ToneModel> musicNotes(double firstNote, int steps) {
    const int chords[4][3] = {{62, 66, 69}, {59, 62, 66}, {64, 67, 71}, {57, 61, 64}};
    const int pattern[8] = {0, 1, 2, 1, 2, 1, 0, 2};
    const double gain = Synth::MASTER_GAIN * Synth::MUSIC_GAIN;
    std::vector<ToneModel> notes;
    for (int k = 0; k < steps; ++k) {
        const int* chord = chords[(k / 8) % 4];
        double at = firstNote + k * L;
        if (k % 2 == 0) {
            double f = midi(chord[0] - 24);
            notes.push_back({Wave::Triangle, f, f, 1.8 * L, 0.5, at, gain});
        }
        double f = midi(chord[pattern[k % 8]] + 12);
        notes.push_back({Wave::Sine, f, f, 1.6 * L, 0.16, at, gain});
    }
    return notes;
}

TEST(Music, LoopsFromTheFirstUnlock) {
    OfflineAudio a;
    a.engine.unlock();
    a.run(14.6);
    const std::vector<float>& x = a.out;

    double first = firstAbove(x, 0);
    EXPECT_GE(first, 0.1);
    EXPECT_LT(first, 0.1 + 0.0005) << "first note 0.1 s after the first unlock";

    // Step timing, notes and levels: sample by sample against the loop as written (up to
    // where every note has been queued).
    const double upTo = 14.3;
    std::vector<ToneModel> notes = musicNotes(0.1, static_cast<int>((upTo - 0.1) / L) + 1);
    std::vector<double> expected(frameAt(upTo));
    for (const ToneModel& n : notes)
        for (std::size_t i = frameAt(n.start);
             i < std::min(expected.size(), frameAt(n.start + n.d + 0.03)); ++i)
            expected[i] += n.at(double(i) / RATE);
    double worst = 0;
    for (std::size_t i = 0; i < expected.size(); ++i)
        worst = std::max(worst, std::abs(x[i] - expected[i]));
    EXPECT_LT(worst, 0.001);

    auto stepStart = [](int k) { return 0.1 + k * L; };
    auto near = [&](int step, double hz, double length) {
        double from = stepStart(step) + 0.01, to = stepStart(step) + length - 0.01;
        return spectralPeak(x, from, to, hz * 0.96, hz * 1.04);
    };
    const double bass[4] = {73.42, 61.74, 82.41, 55.00};
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(near(8 * c, bass[c], 2 * L), bass[c], bass[c] * 0.01);
    const double arpeggio[8] = {587.33, 739.99, 880.00, 739.99, 880.00, 739.99, 587.33, 880.00};
    for (int i = 0; i < 8; ++i)
        EXPECT_NEAR(near(i, arpeggio[i], L), arpeggio[i], arpeggio[i] * 0.01);
    // The 33rd step starts the loop again.
    EXPECT_NEAR(near(32, 73.42, 2 * L), 73.42, 0.73);
    EXPECT_NEAR(near(32, 587.33, L), 587.33, 5.9);
}

// Stopping the music is for the rest of the run: notes already queued play out, and neither
// switching music on again nor another unlock (a new game) brings it back.
TEST(Music, NeverRestartsOnceStopped) {
    const std::function<void(AudioEngine&)> stops[] = {
        [](AudioEngine& e) { e.stopMusic(); },
        [](AudioEngine& e) { e.setMusic(false); },
    };
    for (const auto& stop : stops) {
        OfflineAudio a;
        a.engine.unlock();
        a.run(1.0);
        stop(a.engine);
        EXPECT_FALSE(a.engine.musicRunning());
        a.run(2.0);
        const double playedOut = 1.0 + AudioEngine::MUSIC_LOOKAHEAD + 1.8 * L + Synth::RELEASE;
        EXPECT_GT(lastAbove(a.out, 0), 1.0) << "queued notes still sound";
        EXPECT_LT(lastAbove(a.out, 0), playedOut);

        a.engine.setMusic(true);
        a.engine.unlock();
        a.run(3.0);
        EXPECT_FALSE(a.engine.musicRunning());
        EXPECT_EQ(peak(a.out, playedOut, 6.0), 0.0);
    }
}

TEST(Music, OffAtStartUpStaysOffForTheRun) {
    OfflineAudio a;
    a.engine.setMusic(false);
    a.engine.unlock();
    a.run(1.0);
    a.engine.setMusic(true);
    a.engine.unlock();
    a.run(2.0);
    EXPECT_FALSE(a.engine.musicRunning());
    EXPECT_EQ(peak(a.out, 0, 3.0), 0.0);
    a.engine.play("ui");
    a.run(0.2);
    EXPECT_GT(peak(a.out, 3.0, 3.2), 0.0) << "effects sound without music";
}

TEST(Music, EffectsSwitchedOffLeaveTheMusicAlone) {
    OfflineAudio withRequests, musicOnly;
    withRequests.engine.unlock();
    musicOnly.engine.unlock();
    withRequests.run(0.5);
    musicOnly.run(0.5);
    withRequests.engine.setSound(false);
    for (const char* name : {"ui", "move", "win", "lose"}) withRequests.engine.play(name);
    withRequests.run(3.0);
    musicOnly.run(3.0);
    EXPECT_TRUE(withRequests.engine.musicRunning());
    EXPECT_GT(peak(withRequests.out, 0, 3.5), 0.0);
    EXPECT_EQ(withRequests.out, musicOnly.out) << "the music alone, not one effect";

    withRequests.engine.setSound(true);
    withRequests.engine.play("ui");
    musicOnly.run(0.2);
    withRequests.run(0.2);
    EXPECT_NE(withRequests.out, musicOnly.out);
}

TEST(Music, NothingSoundsBeforeTheFirstUnlock) {
    OfflineAudio a;
    a.engine.play("move");
    a.run(0.5);
    EXPECT_EQ(a.opened, 0);
    EXPECT_FALSE(a.engine.isOpen());
    EXPECT_FALSE(a.engine.musicRunning());

    a.engine.unlock();
    a.engine.unlock();
    a.run(0.3);
    EXPECT_EQ(a.opened, 1);
    EXPECT_NEAR(firstAbove(a.out, 0) - 0.5, 0.1, 0.0005) << "counted from the unlock";
}

TEST(Music, WithoutAnOutputEveryCallIsASilentNoOp) {
    OfflineAudio a(1, /*outputs=*/{false});
    for (int i = 0; i < 3; ++i) {
        a.engine.unlock();
        a.engine.play("win");
        a.engine.setMusic(true);
        a.engine.setSound(true);
        a.engine.stopMusic();
    }
    a.run(1.0);
    EXPECT_EQ(a.opened, 4) << "asked at the music's start and again at every sound";
    EXPECT_FALSE(a.engine.isOpen());
    EXPECT_FALSE(a.engine.musicRunning());
    EXPECT_EQ(a.scheduler.pending(), 0u);
}

// When the interface thread stalls past the queued notes, the steps it missed are dropped:
// played late they would all sound at once.
TEST(Music, AStalledTimerSkipsTheMissedSteps) {
    OfflineAudio a;
    a.engine.unlock();
    a.run(1.0);
    a.stall(3.0);
    std::uint64_t before = a.synth->voicesReceived();
    a.run(AudioEngine::MUSIC_TIMER_MS / 1000.0);
    EXPECT_LE(a.synth->voicesReceived() - before, 4u) << "the step under way and the next";
    a.run(2.0);
    EXPECT_TRUE(a.engine.musicRunning());
    EXPECT_GT(peak(a.out, 4.5, 6.0), 0.01) << "and the music goes on";
}

}  // namespace
}  // namespace hollmar::test
