#pragma once
// What the interface thread hands to the audio thread: short voices with their start time on
// the audio clock. Plain values, copied through a lock-free queue.
#include <array>
#include <cstdint>

namespace hollmar {

enum class Wave : std::uint8_t { Sine, Triangle, Square };
enum class Bus : std::uint8_t { Effects, Music };

// One tone or one noise burst.
struct Voice {
    enum class Kind : std::uint8_t { Tone, Noise };
    Kind kind = Kind::Tone;
    Wave wave = Wave::Sine;
    Bus bus = Bus::Effects;
    double start = 0;         // seconds on the audio clock
    double duration = 0;      // seconds
    double frequency = 0;     // tone: start frequency (Hz)
    double endFrequency = 0;  // tone: glide target (Hz), 0 for a steady tone
    double level = 0;         // tone: envelope peak; noise: fixed gain
    double centre = 0;        // noise: band-pass centre (Hz)
};

// A tone: starts at `start`, frequency glides exponentially to endFrequency (when given) over
// the duration d; envelope 0.0001 -> peak in 10 ms -> 0.0001 at d; stops at d + 0.02.
inline Voice tone(double frequency, double duration, Wave wave, double peak,
                  double endFrequency = 0, double start = 0, Bus bus = Bus::Effects) {
    Voice v;
    v.kind = Voice::Kind::Tone;
    v.wave = wave;
    v.bus = bus;
    v.start = start;
    v.duration = duration;
    v.frequency = frequency;
    v.endFrequency = endFrequency;
    v.level = peak;
    return v;
}

// A noise burst: linearly decaying white noise through a band-pass (Q 0.8) at `centre`, then
// a fixed gain; always on the effects bus.
inline Voice noise(double duration, double gain, double centre, double start = 0) {
    Voice v;
    v.kind = Voice::Kind::Noise;
    v.start = start;
    v.duration = duration;
    v.level = gain;
    v.centre = centre;
    return v;
}

// The voices of one effect or one music step, kept together so that a batch that arrives
// late on the audio thread is shifted as a whole and keeps its rhythm.
struct VoiceBatch {
    static constexpr int CAPACITY = 8;
    std::array<Voice, CAPACITY> voices{};
    int count = 0;

    bool add(const Voice& v) {
        if (count == CAPACITY) return false;
        voices[count++] = v;
        return true;
    }
};

}  // namespace hollmar
