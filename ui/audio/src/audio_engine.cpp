#include "hollmar/audio/audio_engine.h"

#include <utility>

#include "hollmar/audio/effects.h"

namespace hollmar {

AudioEngine::AudioEngine(Scheduler& scheduler, OutputOpener openOutput)
    : scheduler_(scheduler), openOutput_(std::move(openOutput)) {}

AudioEngine::~AudioEngine() {
    stopMusic();
}

void AudioEngine::unlock() {
    if (!ctx_) {
        if (unavailable_ || !openOutput_) return;
        ctx_ = openOutput_();
        if (!ctx_) {
            unavailable_ = true;
            return;
        }
    }
    ctx_->resume();
    if (!started_) {
        started_ = true;
        startMusic();
    }
}

void AudioEngine::setMusic(bool on) {
    music_ = on;
    if (!on) stopMusic();
}

void AudioEngine::play(const std::string& name) {
    if (!sound_ || !ctx_) return;
    VoiceBatch batch;
    if (effectVoices(name, ctx_->now(), batch)) ctx_->submit(batch);
}

void AudioEngine::stopMusic() {
    if (musicTimer_ != 0) scheduler_.cancel(musicTimer_);
    musicTimer_ = 0;
}

void AudioEngine::startMusic() {
    if (!ctx_ || !music_ || musicTimer_ != 0) return;
    nextNote_ = ctx_->now() + MUSIC_LEAD;
    step_ = 0;
    musicTimer_ = scheduler_.after(MUSIC_TIMER_MS, [this] { scheduleMusic(); });
}

void AudioEngine::scheduleMusic() {
    musicTimer_ = scheduler_.after(MUSIC_TIMER_MS, [this] { scheduleMusic(); });
    const double now = ctx_->now();
    // After a stall of the interface thread longer than the queue ahead, the steps whose
    // time has wholly passed are skipped: played late they would all sound at once.
    while (nextNote_ + MUSIC_STEP <= now) {
        nextNote_ += MUSIC_STEP;
        ++step_;
    }
    while (nextNote_ < now + MUSIC_LOOKAHEAD) {
        ctx_->submit(musicStepVoices(step_, nextNote_));
        nextNote_ += MUSIC_STEP;
        ++step_;
    }
}

}  // namespace hollmar
