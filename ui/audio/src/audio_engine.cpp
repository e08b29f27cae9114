#include "hollmar/audio/audio_engine.h"

#include <algorithm>
#include <utility>

#include "hollmar/audio/effects.h"
#include "hollmar/audio/synth.h"

namespace hollmar {

namespace {

// When the last of these voices has stopped, on the audio clock (a noise burst's filter
// rings on for at most 0.1 s).
double endOf(const VoiceBatch& batch) {
    double end = 0;
    for (int i = 0; i < batch.count; ++i) {
        const Voice& v = batch.voices[i];
        const double tail = v.kind == Voice::Kind::Noise ? 0.1 : Synth::RELEASE;
        end = std::max(end, v.start + v.duration + tail);
    }
    return end;
}

}  // namespace

AudioEngine::AudioEngine(Scheduler& scheduler, OutputOpener openOutput)
    : scheduler_(scheduler), openOutput_(std::move(openOutput)) {}

AudioEngine::~AudioEngine() {
    if (musicTimer_ != 0) scheduler_.cancel(musicTimer_);
    if (closeTimer_ != 0) scheduler_.cancel(closeTimer_);
}

bool AudioEngine::open() {
    if (ctx_) return true;
    if (!unlocked_ || !visible_ || !openOutput_) return false;
    ctx_ = openOutput_();
    return ctx_ != nullptr;
}

void AudioEngine::unlock() {
    unlocked_ = true;
    if (ctx_) ctx_->resume();
    if (!started_) {
        started_ = true;
        musicWaiting_ = music_;
        startMusic();
    }
}

void AudioEngine::setSound(bool on) {
    sound_ = on;
    scheduleClose();
}

void AudioEngine::setMusic(bool on) {
    music_ = on;
    if (!on) stopMusic();
}

void AudioEngine::play(const std::string& name) {
    VoiceBatch batch;
    if (!sound_ || !effectVoices(name, 0, batch)) return;
    const bool fresh = !ctx_;
    if (!open()) return;
    const double at = ctx_->now() + (fresh ? OPEN_LEAD : 0.0);
    for (int i = 0; i < batch.count; ++i) batch.voices[i].start += at;
    submit(batch);
    // Music that found no output at its start plays once one opens.
    if (musicWaiting_) startMusic();
}

void AudioEngine::stopMusic() {
    musicWaiting_ = false;
    if (musicTimer_ != 0) scheduler_.cancel(musicTimer_);
    musicTimer_ = 0;
    scheduleClose();
}

void AudioEngine::setVisible(bool visible) {
    if (visible == visible_) return;
    visible_ = visible;
    if (!visible) {
        if (musicTimer_ != 0) {
            // Paused, not stopped: the loop goes on from this step when the window is back.
            scheduler_.cancel(musicTimer_);
            musicTimer_ = 0;
            musicWaiting_ = true;
        }
        scheduleClose();
    } else if (musicWaiting_) {
        startMusic();
    }
}

void AudioEngine::startMusic() {
    if (!music_ || !musicWaiting_ || musicTimer_ != 0) return;
    const bool fresh = !ctx_;
    if (!open()) return;  // waits for an output
    musicWaiting_ = false;
    nextNote_ = ctx_->now() + std::max(MUSIC_LEAD, fresh ? OPEN_LEAD : 0.0);
    musicTimer_ = scheduler_.after(MUSIC_TIMER_MS, [this] { scheduleMusic(); });
    if (closeTimer_ != 0) scheduler_.cancel(closeTimer_);
    closeTimer_ = 0;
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
        submit(musicStepVoices(step_, nextNote_));
        nextNote_ += MUSIC_STEP;
        ++step_;
    }
}

void AudioEngine::submit(const VoiceBatch& batch) {
    if (!ctx_->submit(batch)) return;
    const double endMs = scheduler_.now() + 1000.0 * std::max(0.0, endOf(batch) - ctx_->now());
    quietAtMs_ = std::max(quietAtMs_, endMs);
    scheduleClose();
}

double AudioEngine::closeGraceMs() const {
    // Nothing more can sound (effects off and no music), or no one is there to hear it.
    if (!visible_ || (!sound_ && musicTimer_ == 0)) return 0;
    return IDLE_CLOSE_MS;
}

void AudioEngine::scheduleClose() {
    if (closeTimer_ != 0) scheduler_.cancel(closeTimer_);
    closeTimer_ = 0;
    if (!ctx_ || musicTimer_ != 0) return;
    const double wait = std::max(0.0, quietAtMs_ + closeGraceMs() - scheduler_.now());
    closeTimer_ = scheduler_.after(wait, [this] { closeIfQuiet(); });
}

void AudioEngine::closeIfQuiet() {
    closeTimer_ = 0;
    if (!ctx_ || musicTimer_ != 0) return;
    if (scheduler_.now() < quietAtMs_ + closeGraceMs()) {
        scheduleClose();
        return;
    }
    ctx_.reset();  // stops the stream and its thread
}

}  // namespace hollmar
