#pragma once
// The synthesiser: mixes tone and noise voices into a mono float buffer at a fixed sample
// rate. Plain C++ so it can be rendered offline in tests and benchmarks.
//
// Threads: submit() is called by one producer (the interface thread) and render() by one
// consumer (the audio thread); they meet in a lock-free single-producer/single-consumer
// queue. now() may be read from anywhere. render() never allocates or locks.
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "hollmar/audio/audio_output.h"

namespace hollmar {

class Synth final : public AudioOutput {
  public:
    // Bus gains: effects and music both feed the master gain.
    static constexpr double MASTER_GAIN = 0.8;
    static constexpr double EFFECTS_GAIN = 1.0;
    static constexpr double MUSIC_GAIN = 0.22;
    // The envelope's floor: tones start and end here, never at full level.
    static constexpr double ENVELOPE_FLOOR = 0.0001;
    static constexpr double ATTACK = 0.01;   // seconds from floor to peak
    static constexpr double RELEASE = 0.02;  // a tone stops this long after its duration
    static constexpr double NOISE_Q = 0.8;

    static constexpr int MAX_VOICES = 192;      // voices alive at once; more are dropped
    static constexpr int QUEUE_CAPACITY = 128;  // batches waiting for the audio thread

    explicit Synth(int sampleRate, std::uint32_t noiseSeed = 0x2545f491u);
    Synth(const Synth&) = delete;  // the audio thread holds a reference
    Synth& operator=(const Synth&) = delete;

    int sampleRate() const { return rate_; }

    // Seconds rendered so far: the audio clock.
    double now() const override;
    // Interface thread. Never blocks; false when the queue is full.
    bool submit(const VoiceBatch& batch) override;

    // Audio thread: mixes the next `frames` samples into out (overwriting it) and moves the
    // clock on. Full scale is 1.0; the mix is not clamped here.
    void render(float* out, std::size_t frames);
    // Audio thread: voices scheduled or sounding.
    int activeVoices() const { return voiceCount_; }
    // Audio thread: voices taken from the hand-over so far (including any dropped because
    // MAX_VOICES were sounding).
    std::uint64_t voicesReceived() const { return received_; }

  private:
    void drain(std::int64_t blockStart);
    void startVoice(const Voice& voice, std::int64_t startFrame);
    std::int64_t startFrameOf(double seconds) const;

    const int rate_;
    std::uint32_t noiseSeed_;

    alignas(64) std::atomic<std::size_t> head_{0};  // next batch the audio thread reads
    alignas(64) std::atomic<std::size_t> tail_{0};  // next free slot for the producer
    alignas(64) std::atomic<std::int64_t> frames_{0};
    std::array<VoiceBatch, QUEUE_CAPACITY> queue_{};

    struct Active {
        Voice::Kind kind;
        Wave wave;
        float gain;  // bus gain times master gain
        std::int64_t startFrame;
        std::int64_t stopFrame;
        std::int64_t pos;  // frames rendered since startFrame
        // tone: oscillator phase in cycles and its increment per frame, gliding until glideEnd
        double phase, inc, incRatio, endInc;
        std::int64_t glideEnd;
        // tone: envelope value, rising until attackEnd then falling until decayEnd
        double env, attackRatio, decayRatio, peak;
        std::int64_t attackEnd, decayEnd;
        // noise: source length, random state, band-pass coefficients and state
        std::int64_t noiseLen;
        double invNoiseLen, level;
        std::uint32_t rng;
        double b0, b2, a1, a2, x1, x2, y1, y2;
    };
    std::array<Active, MAX_VOICES> voices_{};
    int voiceCount_ = 0;
    std::uint64_t received_ = 0;
};

// Audio EQ Cookbook band-pass (constant 0 dB peak gain), normalised by a0; b1 is zero.
struct BandPass {
    double b0, b2, a1, a2;
    static BandPass design(double centre, double q, double sampleRate);
};

}  // namespace hollmar
