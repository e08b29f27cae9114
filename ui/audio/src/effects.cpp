/*
 * Translates effect names and music step numbers into batches of voices; nothing is played or
 * remembered here. Effects are written with delays relative to zero and then shifted to the
 * requested time. Music voices follow from the step number alone, so a caller may skip steps
 * without upsetting the tune.
 */
#include "hollmar/audio/effects.h"

#include <cmath>
#include <initializer_list>

namespace hollmar {

namespace {

// A run of equal triangle tones, the k-th starting at k * spacing.
VoiceBatch arpeggio(std::initializer_list<double> frequencies, double duration, double peak,
                    double spacing) {
    VoiceBatch batch;
    int k = 0;
    // A batch holds eight voices and add() drops a ninth without notice; the longest run here,
    // "win", has seven.
    for (double f : frequencies)
        batch.add(tone(f, duration, Wave::Triangle, peak, 0, spacing * k++));
    return batch;
}

// Each effect's voices, their start times being delays from the request.
VoiceBatch recipe(std::string_view name) {
    using W = Wave;
    VoiceBatch b;
    if (name == "move") {
        b.add(noise(0.04, 0.35, 1400));
        b.add(tone(330, 0.05, W::Sine, 0.1, 260));
    } else if (name == "capture") {
        b.add(noise(0.08, 0.45, 900));
        b.add(tone(196, 0.08, W::Triangle, 0.12, 150));
    } else if (name == "check") {
        b.add(tone(880, 0.1, W::Square, 0.05));
        // Starts 80 ms in, while the first tone still has 20 ms to go, so the two overlap.
        b.add(tone(660, 0.12, W::Square, 0.05, 0, 0.08));
    } else if (name == "castle") {
        b.add(noise(0.04, 0.3, 1400));
        b.add(noise(0.04, 0.3, 1200));
        b.add(tone(392, 0.06, W::Sine, 0.08, 0, 0.07));
    } else if (name == "promote") {
        b = arpeggio({523, 659, 784}, 0.1, 0.08, 0.05);
    } else if (name == "solved") {
        b = arpeggio({659, 784, 988, 1319}, 0.14, 0.1, 0.07);
    } else if (name == "wrong") {
        b.add(tone(311, 0.12, W::Triangle, 0.08, 233));
    } else if (name == "hint") {
        b.add(tone(988, 0.12, W::Sine, 0.08, 1319));
    } else if (name == "ui") {
        b.add(tone(740, 0.05, W::Triangle, 0.07));
    } else if (name == "lose") {
        b = arpeggio({392, 330, 262}, 0.3, 0.1, 0.16);
    } else if (name == "win") {
        b = arpeggio({523, 659, 784, 1047, 784, 1047, 1319}, 0.25, 0.13, 0.11);
    }
    return b;
}

struct Chord {
    int notes[3];
};
// D major, B minor, E minor, A major.
constexpr Chord CHORDS[4] = {{{62, 66, 69}}, {{59, 62, 66}}, {{64, 67, 71}}, {{57, 61, 64}}};
constexpr int ARPEGGIO_PATTERN[8] = {0, 1, 2, 1, 2, 1, 0, 2};

}  // namespace

bool effectVoices(std::string_view name, double now, VoiceBatch& out) {
    // The output is overwritten even when the name is unknown, leaving an empty batch.
    out = recipe(name);
    for (int i = 0; i < out.count; ++i) out.voices[i].start += now;
    return out.count > 0;
}

double midiFrequency(int note) {
    return 440.0 * std::pow(2.0, (note - 69) / 12.0);
}

VoiceBatch musicStepVoices(std::int64_t step, double at) {
    // Step 13 is position 5 of the second chord, and step 32 is back at the first. The step must
    // not be negative, since the remainder would then index before the tables.
    const Chord& chord = CHORDS[(step / 8) % 4];
    const int i = static_cast<int>(step % 8);
    VoiceBatch batch;
    if (i % 2 == 0)
        batch.add(tone(midiFrequency(chord.notes[0] - 24), 1.8 * MUSIC_STEP, Wave::Triangle, 0.5, 0,
                       at, Bus::Music));
    // Step 0 has note 62, giving a bass of 38 and an arpeggio note of 74. At 1.6 steps long, each
    // arpeggio note overlaps the next.
    batch.add(tone(midiFrequency(chord.notes[ARPEGGIO_PATTERN[i]] + 12), 1.6 * MUSIC_STEP,
                   Wave::Sine, 0.16, 0, at, Bus::Music));
    return batch;
}

}  // namespace hollmar
