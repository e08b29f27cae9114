#pragma once
// The audio output as the AudioEngine sees it: a clock and a place to hand voices to.
#include "hollmar/audio/voice.h"

namespace hollmar {

class AudioOutput {
  public:
    virtual ~AudioOutput() = default;
    // Seconds on the output's own clock (safe from any thread).
    virtual double now() const = 0;
    // Hands a batch to the audio thread without blocking; false (batch dropped) when the
    // hand-over is full because the output is not being read.
    virtual bool submit(const VoiceBatch& batch) = 0;
    // Resumes an output the system has suspended.
    virtual void resume() {}
};

}  // namespace hollmar
