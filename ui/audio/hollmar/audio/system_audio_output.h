#pragma once
// The system's own audio output for this platform, behind the AudioOutput port: Qt
// Multimedia's sink on Linux (qt_audio_output.h), waveOut on Windows (wave_out_output.h).
#include <memory>

#include "hollmar/audio/audio_output.h"

namespace hollmar {

// The default output device, or nullptr when there is none; never waits for it to start.
std::unique_ptr<AudioOutput> openSystemAudioOutput();

}  // namespace hollmar
