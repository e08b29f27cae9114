#pragma once
// The recipes: which voices each sound effect and each music step is made of.
#include <cstdint>
#include <string_view>

#include "hollmar/audio/voice.h"

namespace hollmar {

// Fills `out` with the voices of the named effect ("move", "capture", "check", "castle",
// "promote", "solved", "wrong", "hint", "ui", "lose", "win"), starting from `now` on the audio
// clock. A name without a recipe gives false and no voices.
bool effectVoices(std::string_view name, double now, VoiceBatch& out);

// The music loop: four chords of eight steps, eighth notes at 72 beats per minute.
inline constexpr double MUSIC_STEP = 60.0 / 72.0 / 2.0;

// Equal temperament, A4 (MIDI 69) = 440 Hz.
double midiFrequency(int note);

// The voices of music step `step` (counted from the start of the music), starting at `at`:
// a bass note on even positions of the chord and one arpeggio note, both on the music bus.
VoiceBatch musicStepVoices(std::int64_t step, double at);

}  // namespace hollmar
