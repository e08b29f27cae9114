#pragma once
// The Windows audio output: the system's waveOut device fed from a Synth by a thread of its
// own, 16-bit PCM on every channel, four 25 ms buffers queued.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "hollmar/audio/audio_output.h"

namespace hollmar {

class Synth;

// Renders the next `frames` of the synthesiser into interleaved 16-bit samples, the same
// clamped value on each of `channels`. `mono` is scratch space (grown as needed).
void renderPcm16(Synth& synth, std::int16_t* out, std::size_t frames, int channels,
                 std::vector<float>& mono);

// Opens the system's default output (the wave mapper). nullptr when the system has no
// output device or refuses the format.
std::unique_ptr<AudioOutput> openWaveOutAudioOutput();

// Buffers the device has handed back and that were filled again, over the output's life
// (0 for any other output); the device pulling shows here.
std::uint64_t waveOutBuffersPulled(const AudioOutput& output);

}  // namespace hollmar
