#pragma once
// Measuring rendered audio: offline rendering through the AudioEngine, frequency estimates
// and an exact model of a tone to compare against.
#include <algorithm>
#include <cmath>
#include <complex>
#include <memory>
#include <numbers>
#include <vector>

#include "hollmar/audio/audio_engine.h"
#include "hollmar/audio/synth.h"
#include "hollmar/ports/virtual_scheduler.h"

namespace hollmar::test {

inline constexpr int RATE = 48000;

inline std::size_t frameAt(double seconds) {
    return static_cast<std::size_t>(std::llround(seconds * RATE));
}

// An AudioEngine whose output is a Synth rendered on demand; the 60 ms timer runs on a
// virtual clock that advances with the rendered audio. `out` is what a listener hears:
// silence while the output is closed, and each output opened anew starts its own clock.
struct OfflineAudio {
    static constexpr std::size_t BLOCK = 240;  // 5 ms: the audio thread's period

    // The output the engine holds: a Synth that says when the engine closes it.
    struct Output final : AudioOutput {
        Output(OfflineAudio& owner, std::uint32_t seed) : owner(owner), synth(RATE, seed) {
            owner.synth = &synth;
        }
        ~Output() override {
            owner.synth = nullptr;
            ++owner.closed;
        }
        double now() const override { return synth.now(); }
        bool submit(const VoiceBatch& batch) override { return synth.submit(batch); }
        OfflineAudio& owner;
        Synth synth;
    };

    // `outputs`: whether the platform has an output at the 1st, 2nd, ... attempt to open
    // one (the last answer holds from then on).
    explicit OfflineAudio(std::uint32_t noiseSeed = 0x2545f491u, std::vector<bool> outputs = {true})
        : engine(scheduler, [this, noiseSeed, outputs]() -> std::unique_ptr<AudioOutput> {
              const bool there = outputs[std::min<std::size_t>(opened, outputs.size() - 1)];
              ++opened;
              if (!there) return nullptr;
              return std::make_unique<Output>(*this, noiseSeed);
          }) {}

    // Renders `seconds` of audio block by block, running the timer as time passes.
    void run(double seconds) {
        for (std::size_t n = frameAt(seconds); n > 0;) {
            std::size_t block = std::min(BLOCK, n);
            std::size_t at = out.size();
            out.resize(at + block, 0.0f);
            if (synth) synth->render(out.data() + at, block);
            scheduler.advance(1000.0 * block / RATE);
            n -= block;
        }
    }
    // Renders audio while the interface thread is stalled: the timer does not run.
    void stall(double seconds) {
        std::size_t at = out.size();
        out.resize(at + frameAt(seconds));
        for (std::size_t i = at; i < out.size(); i += BLOCK)
            synth->render(out.data() + i, std::min(BLOCK, out.size() - i));
    }
    // The audio clock in seconds (0 while closed).
    double now() const { return synth ? synth->now() : 0.0; }
    // Seconds of `out` so far.
    double elapsed() const { return static_cast<double>(out.size()) / RATE; }

    VirtualScheduler scheduler;
    Synth* synth = nullptr;
    int opened = 0;  // attempts to open an output
    int closed = 0;
    std::vector<float> out;
    AudioEngine engine;
};

inline double peak(const std::vector<float>& x, double from, double to) {
    double m = 0;
    for (std::size_t i = frameAt(from); i < std::min(x.size(), frameAt(to)); ++i)
        m = std::max(m, static_cast<double>(std::abs(x[i])));
    return m;
}

// Seconds of the first and last sample louder than `threshold`; -1 when there is none.
inline double firstAbove(const std::vector<float>& x, double threshold, double from = 0) {
    for (std::size_t i = frameAt(from); i < x.size(); ++i)
        if (std::abs(x[i]) > threshold) return static_cast<double>(i) / RATE;
    return -1;
}
inline double lastAbove(const std::vector<float>& x, double threshold) {
    for (std::size_t i = x.size(); i-- > 0;)
        if (std::abs(x[i]) > threshold) return static_cast<double>(i) / RATE;
    return -1;
}

// Frequency from the rising zero crossings in [from, to), interpolated between samples, for
// a window in which one tone dominates; with the span it was measured over.
struct Crossings {
    double frequency = 0;
    double first = 0, last = 0;
};
inline Crossings zeroCrossings(const std::vector<float>& x, double from, double to) {
    Crossings c{0, -1, -1};
    int count = 0;
    std::size_t end = std::min(x.size(), frameAt(to));
    for (std::size_t i = std::max<std::size_t>(frameAt(from), 1); i < end; ++i) {
        if (x[i - 1] < 0 && x[i] >= 0) {
            double t = (i - 1 + x[i - 1] / (x[i - 1] - x[i])) / RATE;
            if (count++ == 0) c.first = t;
            c.last = t;
        }
    }
    if (count > 1) c.frequency = (count - 1) / (c.last - c.first);
    return c;
}

// Magnitude of the Hann-windowed spectrum of [from, to) at frequency f.
inline double spectrumAt(const std::vector<float>& x, double from, double to, double f) {
    std::size_t a = frameAt(from), b = std::min(x.size(), frameAt(to));
    const double n = static_cast<double>(b - a);
    const std::complex<double> rot = std::polar(1.0, -2 * std::numbers::pi * f / RATE);
    const std::complex<double> windowRot = std::polar(1.0, 2 * std::numbers::pi / n);
    std::complex<double> sum = 0, w = 1, hann = 1;
    for (std::size_t i = a; i < b; ++i, w *= rot, hann *= windowRot)
        sum += (0.5 - 0.5 * hann.real()) * x[i] * w;
    return std::abs(sum);
}

// The strongest frequency of [from, to) between lo and hi: for a tone among others.
inline double spectralPeak(const std::vector<float>& x, double from, double to, double lo,
                           double hi) {
    double best = lo, bestMag = -1;
    for (int pass = 0; pass < 3; ++pass) {
        double step = (hi - lo) / 60;
        for (double f = lo; f <= hi; f += step) {
            double m = spectrumAt(x, from, to, f);
            if (m > bestMag) bestMag = m, best = f;
        }
        lo = best - step;
        hi = best + step;
    }
    return best;
}

// A tone exactly as described: exponential glide and envelope in continuous time.
struct ToneModel {
    Wave wave;
    double f0, f1;  // f1 = f0 for a steady tone
    double d, peak, start;
    double gain = Synth::MASTER_GAIN;  // bus times master

    double envelope(double tau) const {
        const double floor = Synth::ENVELOPE_FLOOR;
        if (tau < 0.01) return floor * std::pow(peak / floor, tau / 0.01);
        if (tau < d) return peak * std::pow(floor / peak, (tau - 0.01) / (d - 0.01));
        return floor;
    }
    double cycles(double tau) const {
        if (f1 == f0) return f0 * tau;
        double r = f1 / f0, k = std::log(r);
        if (tau <= d) return f0 * d / k * (std::pow(r, tau / d) - 1);
        return f0 * d / k * (r - 1) + f1 * (tau - d);
    }
    // Mean frequency over [a, b] (times from the request).
    double meanFrequency(double a, double b) const {
        return (cycles(b - start) - cycles(a - start)) / (b - a);
    }
    double at(double t) const {
        double tau = t - start;
        if (tau < 0 || tau >= d + Synth::RELEASE) return 0;
        double p = cycles(tau);
        p -= std::floor(p);
        double w;
        switch (wave) {
            case Wave::Sine:
                w = std::sin(2 * std::numbers::pi * p);
                break;
            case Wave::Triangle:
                w = p < 0.25 ? 4 * p : p < 0.75 ? 2 - 4 * p : 4 * p - 4;
                break;
            default:
                w = p < 0.5 ? 1 : -1;
                break;
        }
        return gain * envelope(tau) * w;
    }
};

}  // namespace hollmar::test
