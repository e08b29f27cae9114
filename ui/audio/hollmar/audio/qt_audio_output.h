#pragma once
// The platform's audio output: a QAudioSink in pull mode on its own thread, at the output
// device's own sample rate, reading from a Synth.
#include <memory>

#include "hollmar/audio/audio_output.h"

namespace hollmar {

// Opens the system's default output device. Returns nullptr when there is none (or no Qt
// application); never waits for the device to start.
std::unique_ptr<AudioOutput> openQtAudioOutput();

}  // namespace hollmar
