// When the output is open: only while something sounds. An open stream wakes the system
// many times a second and keeps it from sleeping, so it closes after a few seconds of
// silence, as soon as nothing can sound, and while the window is out of sight; the next
// sound opens it again and is heard whole.
#include <gtest/gtest.h>

#include "hollmar/audio/effects.h"
#include "signal.h"

namespace hollmar::test {
namespace {

const double IDLE = AudioEngine::IDLE_CLOSE_MS / 1000.0;

std::vector<float> slice(const std::vector<float>& x, double from, double to) {
    return {x.begin() + frameAt(from), x.begin() + std::min(x.size(), frameAt(to))};
}

TEST(OutputLifetime, ClosesAfterSilenceAndTheNextSoundIsHeardWhole) {
    OfflineAudio a;
    a.engine.setMusic(false);
    a.engine.unlock();
    EXPECT_EQ(a.opened, 0) << "nothing to play yet";
    a.run(0.2);
    a.engine.play("move");
    EXPECT_TRUE(a.engine.isOpen());
    // The effect is over within 0.2 s.
    a.run(0.2 + IDLE - a.elapsed());
    EXPECT_TRUE(a.engine.isOpen()) << "closed before " << IDLE << " s of silence";
    a.run(0.25);
    EXPECT_FALSE(a.engine.isOpen());
    EXPECT_EQ(a.closed, 1);
    EXPECT_EQ(a.scheduler.pending(), 0u) << "a closed output costs no timer";

    // A later sound opens it again, keeping it open for its own silence.
    a.run(2.0);
    const double again = a.elapsed();
    a.engine.play("move");
    a.run(1.5);
    a.engine.play("ui");  // the wait starts over
    a.run(IDLE - 0.2);
    EXPECT_TRUE(a.engine.isOpen());
    a.run(0.5);
    EXPECT_FALSE(a.engine.isOpen());
    EXPECT_EQ(a.opened, 2);
    // The first sound of a new stream, sample for sample as the first one of the run.
    EXPECT_EQ(slice(a.out, again, again + 0.3), slice(a.out, 0.2, 0.5));
    EXPECT_GT(peak(a.out, again, again + 0.3), 0.1);
    EXPECT_EQ(peak(a.out, again, again + AudioEngine::OPEN_LEAD - 0.001), 0.0)
        << "the stream begins with silence";
}

// Effects off and no music: nothing can sound, so the output goes as soon as the last note
// has ended. With music playing it stays.
TEST(OutputLifetime, ClosesOnceTheLastNoteEndsWhenNothingCanSound) {
    OfflineAudio a;
    a.engine.setMusic(false);
    a.engine.unlock();
    a.engine.play("lose");  // 0.62 s long
    a.run(0.1);
    a.engine.setSound(false);
    a.run(0.5);
    EXPECT_TRUE(a.engine.isOpen()) << "cut the sounding note";
    a.run(0.1);
    EXPECT_FALSE(a.engine.isOpen());
    OfflineAudio whole;
    whole.engine.setMusic(false);
    whole.engine.unlock();
    whole.engine.play("lose");
    whole.run(0.7);
    EXPECT_EQ(a.out, whole.out) << "the note played out";

    OfflineAudio music;
    music.engine.unlock();
    music.engine.setSound(false);
    music.run(IDLE + 1);
    EXPECT_TRUE(music.engine.isOpen());
    music.engine.setMusic(false);
    music.run(1.2);
    EXPECT_FALSE(music.engine.isOpen()) << "both off";
}

// Out of sight the output closes and the music pauses; back in sight the loop goes on
// where it was, and effects requested meanwhile made no sound.
TEST(OutputLifetime, AHiddenWindowClosesTheOutputAndPausesTheMusic) {
    OfflineAudio a;
    a.engine.unlock();
    a.run(2.5);  // steps 0 to 6 are queued by now
    a.engine.setVisible(false);
    EXPECT_FALSE(a.engine.musicRunning());
    a.run(1.2);  // the notes already queued play out
    EXPECT_FALSE(a.engine.isOpen());
    a.engine.play("win");
    a.run(1.0);
    EXPECT_EQ(a.opened, 1);
    EXPECT_EQ(peak(a.out, 3.7, 4.7), 0.0);

    a.engine.setVisible(true);
    EXPECT_TRUE(a.engine.musicRunning());
    a.run(1.0);
    EXPECT_EQ(a.opened, 2);
    const double back = firstAbove(a.out, 0, 4.7);
    EXPECT_NEAR(back - 4.7, AudioEngine::MUSIC_LEAD, 0.001);
    // Step 7 follows: the first chord's arpeggio at 880 Hz alone, not the loop's first
    // step again (587 Hz over a bass note).
    const double heard = spectralPeak(a.out, back + 0.05, back + 0.35, 400, 1000);
    EXPECT_NEAR(heard, midiFrequency(69 + 12), 5.0);
}

// No device at first (headphones not yet on): every later sound asks again, and the one
// that finds a device is heard, with the music that was waiting for it.
TEST(OutputLifetime, AMissingDeviceIsLookedForAgainAtLaterSounds) {
    OfflineAudio a(7, {false, false, true});
    a.engine.unlock();
    EXPECT_EQ(a.opened, 1);
    a.engine.play("move");
    a.run(0.5);
    EXPECT_EQ(a.opened, 2);
    EXPECT_FALSE(a.engine.isOpen());
    a.engine.play("move");
    EXPECT_EQ(a.opened, 3);
    EXPECT_TRUE(a.engine.isOpen());
    EXPECT_TRUE(a.engine.musicRunning());
    a.run(1.0);
    EXPECT_GT(peak(a.out, 0.5, 0.6), 0.1);
    EXPECT_GT(peak(a.out, 0.7, 1.5), 0.01) << "the music";
}

}  // namespace
}  // namespace hollmar::test
