/*
 * Renders queued voices into mono blocks. The producer puts batches into a ring; at the start of
 * each block the audio thread empties it, turns each accepted voice into an entry with precomputed
 * per-frame ratios, and adds the entries into the buffer one after another. Finished voices are
 * removed as the block ends. The count of rendered frames doubles as the clock that callers use to
 * time new voices, and it moves on only once a block is complete.
 */
#include "hollmar/audio/synth.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace hollmar {

namespace {

constexpr int SINE_TABLE_SIZE = 4096;
constexpr std::int64_t NEVER = INT64_MAX;

// One cycle of sine plus a guard point, read with linear interpolation (error ~1e-7).
const std::array<float, SINE_TABLE_SIZE + 1>& sineTable() {
    static const auto table = [] {
        std::array<float, SINE_TABLE_SIZE + 1> t{};
        // The loop includes the end point so that reading table[i + 1] stays in range at the last
        // index, 4095.
        for (int i = 0; i <= SINE_TABLE_SIZE; ++i)
            t[i] = static_cast<float>(std::sin(2 * std::numbers::pi * i / SINE_TABLE_SIZE));
        return t;
    }();
    return table;
}

// Residual of a band-limited step (polyBLEP) at phase t for an increment dt: smooths the
// square wave's jumps so it does not alias into harsh partials.
inline double blep(double t, double dt) {
    // Only phases within one increment of the jump are corrected. The value is -1 right at the
    // jump and reaches 0 one increment later; the branch below mirrors this just before the wrap.
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1.0;
    }
    if (t > 1.0 - dt) {
        t = (t - 1.0) / dt;
        return t * t + t + t + 1.0;
    }
    return 0.0;
}

template <Wave W>
inline double oscillator(double phase, double inc) {
    if constexpr (W == Wave::Sine) {
        const auto& table = sineTable();
        double x = phase * SINE_TABLE_SIZE;
        int i = static_cast<int>(x);
        double frac = x - i;
        return table[i] + (table[i + 1] - table[i]) * frac;
    } else if constexpr (W == Wave::Triangle) {
        // 0 at phase 0, rising to 1 at a quarter, -1 at three quarters.
        if (phase < 0.25) return 4 * phase;
        if (phase < 0.75) return 2 - 4 * phase;
        return 4 * phase - 4;
    } else {
        // The wave jumps up at phase 0 and down at 0.5. Shifting by half a cycle puts the downward
        // jump at 0 for the second correction: at phase 0.5 the sum is -1 - (-1) = 0, the middle
        // of the jump.
        double half = phase + 0.5;
        if (half >= 1.0) half -= 1.0;
        return (phase < 0.5 ? 1.0 : -1.0) + blep(phase, inc) - blep(half, inc);
    }
}

// Renders n frames of a tone in which the envelope and frequency ratios stay constant.
template <Wave W>
inline void toneSegment(float* out, int n, float gain, double& phase, double& inc, double incRatio,
                        double& env, double envRatio) {
    for (int i = 0; i < n; ++i) {
        out[i] += gain * static_cast<float>(env * oscillator<W>(phase, inc));
        phase += inc;
        // One subtraction is enough, since startVoice admits only frequencies below half the
        // sample rate and the increment therefore stays under 0.5.
        if (phase >= 1.0) phase -= 1.0;
        inc *= incRatio;
        env *= envRatio;
    }
}

}  // namespace

BandPass BandPass::design(double centre, double q, double sampleRate) {
    // The centre has to lie between 0 and half the sample rate, which keeps the sine, and so
    // alpha, positive; startVoice checks this first.
    double w0 = 2 * std::numbers::pi * centre / sampleRate;
    double alpha = std::sin(w0) / (2 * q);
    double a0 = 1 + alpha;
    return BandPass{alpha / a0, -alpha / a0, -2 * std::cos(w0) / a0, (1 - alpha) / a0};
}

Synth::Synth(int sampleRate, std::uint32_t noiseSeed)
    : rate_(sampleRate > 0 ? sampleRate : 48000), noiseSeed_(noiseSeed ? noiseSeed : 1) {
    sineTable();  // built here rather than on the audio thread
}

double Synth::now() const {
    return static_cast<double>(frames_.load(std::memory_order_acquire)) / rate_;
}

bool Synth::submit(const VoiceBatch& batch) {
    std::size_t tail = tail_.load(std::memory_order_relaxed);
    std::size_t next = (tail + 1) % QUEUE_CAPACITY;
    // One slot stays unused so that a full ring differs from an empty one, where head equals tail;
    // 127 batches fit.
    if (next == head_.load(std::memory_order_acquire)) return false;
    queue_[tail] = batch;
    // The release store publishes the copied batch: the audio thread, loading tail with acquire,
    // cannot see the new index without the data.
    tail_.store(next, std::memory_order_release);
    return true;
}

std::int64_t Synth::startFrameOf(double seconds) const {
    // Rounds up so that a voice does not start early. The small subtraction absorbs rounding
    // noise: a product of 4800.0000000001 gives frame 4800, not 4801.
    return static_cast<std::int64_t>(std::ceil(seconds * rate_ - 1e-6));
}

void Synth::drain(std::int64_t blockStart) {
    std::size_t head = head_.load(std::memory_order_relaxed);
    std::size_t tail = tail_.load(std::memory_order_acquire);
    while (head != tail) {
        const VoiceBatch& batch = queue_[head];
        // A batch that arrives after its time (the interface thread read the clock just
        // before a block was rendered) is moved as a whole to the start of this block.
        std::int64_t earliest = NEVER;
        for (int i = 0; i < batch.count; ++i)
            earliest = std::min(earliest, startFrameOf(batch.voices[i].start));
        // With the block at frame 4800, a batch whose voices start at 4700 and 5000 is shifted by
        // 100 to 4800 and 5100. An empty batch leaves earliest at NEVER and is not shifted.
        std::int64_t shift = earliest < blockStart ? blockStart - earliest : 0;
        for (int i = 0; i < batch.count; ++i)
            startVoice(batch.voices[i], startFrameOf(batch.voices[i].start) + shift);
        received_ += batch.count;
        head = (head + 1) % QUEUE_CAPACITY;
    }
    // Stored only after the voices have been copied out, because this hands the slots back to the
    // producer for overwriting.
    head_.store(head, std::memory_order_release);
}

void Synth::startVoice(const Voice& voice, std::int64_t startFrame) {
    if (voiceCount_ == MAX_VOICES) return;
    // Written as negated ranges so that NaN, which fails every comparison, is rejected too.
    if (!(voice.duration > 0 && voice.duration <= 10) || !(voice.level >= 0 && voice.level <= 1))
        return;
    Active v{};
    v.kind = voice.kind;
    v.wave = voice.wave;
    v.gain =
        static_cast<float>(MASTER_GAIN * (voice.bus == Bus::Music ? MUSIC_GAIN : EFFECTS_GAIN));
    v.startFrame = startFrame;
    v.pos = 0;
    const double nyquist = rate_ / 2.0;
    if (voice.kind == Voice::Kind::Tone) {
        if (!(voice.frequency > 0 && voice.frequency < nyquist)) return;
        // A glide target of zero or beyond half the sample rate turns the voice into a steady tone
        // at its start frequency.
        const double end = voice.endFrequency > 0 && voice.endFrequency < nyquist
                               ? voice.endFrequency
                               : voice.frequency;
        // At least two frames, so that the clamp of attackEnd to 1..length - 1 has a valid range
        // and the decay keeps a frame of its own.
        const std::int64_t length = std::max<std::int64_t>(2, std::llround(voice.duration * rate_));
        v.stopFrame = startFrame + std::llround((voice.duration + RELEASE) * rate_);
        v.phase = 0;
        v.inc = voice.frequency / rate_;
        v.endInc = end / rate_;
        v.glideEnd = end == voice.frequency ? 0 : length;
        // The glide is a constant ratio per frame. From 330 to 260 Hz over 0.05 s at 48 kHz takes
        // 2400 frames, so the ratio is the 2400th root of 260/330.
        v.incRatio = v.glideEnd ? std::pow(end / voice.frequency, 1.0 / length) : 1.0;
        // An exponential envelope cannot start from or reach zero; raising a silent level to the
        // floor keeps both ratios below finite.
        v.peak = std::max(voice.level, ENVELOPE_FLOOR);
        v.attackEnd = std::clamp<std::int64_t>(std::llround(ATTACK * rate_), 1, length - 1);
        v.decayEnd = length;
        v.env = ENVELOPE_FLOOR;
        v.attackRatio = std::pow(v.peak / ENVELOPE_FLOOR, 1.0 / v.attackEnd);
        v.decayRatio = std::pow(ENVELOPE_FLOOR / v.peak, 1.0 / (v.decayEnd - v.attackEnd));
    } else {
        if (!(voice.centre > 0 && voice.centre < nyquist)) return;
        BandPass f = BandPass::design(voice.centre, NOISE_Q, rate_);
        v.b0 = f.b0;
        v.b2 = f.b2;
        v.a1 = f.a1;
        v.a2 = f.a2;
        v.noiseLen = static_cast<std::int64_t>(std::floor(rate_ * voice.duration));
        // Stops here before the division by noiseLen.
        if (v.noiseLen < 1) return;
        v.invNoiseLen = 1.0 / v.noiseLen;
        v.level = voice.level;
        // The filter rings on briefly after its input ends: keep the voice until its
        // output has decayed by 120 dB (a few milliseconds), at most 0.1 s.
        double radius = std::sqrt(std::max(v.a2, 1e-12));
        // The square root of a2 is the radius of the filter's complex poles, the factor by which
        // its ringing shrinks per frame. A radius of 0.95 needs ln(1e-6) / ln(0.95), about 269.3,
        // so 270 frames.
        double ring = radius < 1 ? std::log(1e-6) / std::log(radius) : rate_ * 0.1;
        std::int64_t tail = std::min<std::int64_t>(std::llround(std::ceil(ring)), rate_ / 10);
        v.stopFrame = startFrame + v.noiseLen + tail;
        // Each burst gets its own xorshift sequence; seeded deterministically.
        noiseSeed_ = noiseSeed_ * 1664525u + 1013904223u;
        // Setting the lowest bit keeps the state from being zero, a value xorshift can never
        // leave.
        v.rng = noiseSeed_ | 1u;
    }
    voices_[voiceCount_++] = v;
}

void Synth::render(float* out, std::size_t frames) {
    const std::int64_t blockStart = frames_.load(std::memory_order_relaxed);
    const std::int64_t blockEnd = blockStart + static_cast<std::int64_t>(frames);
    drain(blockStart);
    std::fill(out, out + frames, 0.0f);

    for (int k = 0; k < voiceCount_;) {
        Active& v = voices_[k];
        std::int64_t from = std::max(v.startFrame + v.pos, blockStart);
        // A voice due after this block gets a start at or past this end, so both loops below skip
        // it and it stays in the list.
        std::int64_t to = std::min(v.stopFrame, blockEnd);
        float* dst = out + (from - blockStart);
        if (v.kind == Voice::Kind::Tone) {
            while (from < to) {
                // Run to the next point where the envelope or the glide changes course.
                std::int64_t pos = v.pos;
                // Segment ends count from the voice's start, not from the block's. For a 0.1 s
                // tone at 48 kHz starting with a 512-frame block, the first segment covers the
                // attack, frames 0 to 480, and the second the first 32 frames of the decay, which
                // lasts until 4800. After that the ratio of 1 holds the envelope at its floor
                // until frame 5760.
                std::int64_t segEnd = to - v.startFrame;
                double envRatio = 1.0, incRatio = 1.0;
                if (pos < v.attackEnd) {
                    segEnd = std::min(segEnd, v.attackEnd);
                    envRatio = v.attackRatio;
                } else if (pos < v.decayEnd) {
                    segEnd = std::min(segEnd, v.decayEnd);
                    envRatio = v.decayRatio;
                }
                if (pos < v.glideEnd) {
                    segEnd = std::min(segEnd, v.glideEnd);
                    incRatio = v.incRatio;
                }
                int n = static_cast<int>(segEnd - pos);
                switch (v.wave) {
                    case Wave::Sine:
                        toneSegment<Wave::Sine>(dst, n, v.gain, v.phase, v.inc, incRatio, v.env,
                                                envRatio);
                        break;
                    case Wave::Triangle:
                        toneSegment<Wave::Triangle>(dst, n, v.gain, v.phase, v.inc, incRatio, v.env,
                                                    envRatio);
                        break;
                    case Wave::Square:
                        toneSegment<Wave::Square>(dst, n, v.gain, v.phase, v.inc, incRatio, v.env,
                                                  envRatio);
                        break;
                }
                v.pos = segEnd;
                dst += n;
                from += n;
                // Land exactly on the targets so rounding never accumulates.
                if (v.pos == v.attackEnd) v.env = v.peak;
                if (v.pos == v.decayEnd) v.env = ENVELOPE_FLOOR;
                if (v.pos == v.glideEnd) v.inc = v.endInc;
            }
        } else {
            const float gain = v.gain * static_cast<float>(v.level);
            for (; from < to; ++from, ++v.pos) {
                double x = 0;
                if (v.pos < v.noiseLen) {
                    v.rng ^= v.rng << 13;
                    v.rng ^= v.rng >> 17;
                    v.rng ^= v.rng << 5;
                    // Reading the 32 random bits as signed and dividing by 2^31 gives a value from
                    // -1 up to but not including 1.
                    double u = static_cast<std::int32_t>(v.rng) * (1.0 / 2147483648.0);
                    x = u * (1.0 - static_cast<double>(v.pos) * v.invNoiseLen);
                }
                // Past noiseLen the input is 0 and only the filter's memory sounds. The term for
                // x1 is absent because b1 is zero; x1 is kept just to become x2.
                double y = v.b0 * x + v.b2 * v.x2 - v.a1 * v.y1 - v.a2 * v.y2;
                v.x2 = v.x1;
                v.x1 = x;
                v.y2 = v.y1;
                v.y1 = y;
                *dst++ += gain * static_cast<float>(y);
            }
        }
        if (v.stopFrame <= blockEnd) {
            // The last voice moves into this slot and k stays put, so that voice is mixed next.
            // Advancing k here would leave it out of the block.
            voices_[k] = voices_[--voiceCount_];  // stopped: release the slot
        } else {
            ++k;
        }
    }
    // Published after mixing, so now() does not count a block that is still being rendered.
    frames_.store(blockEnd, std::memory_order_release);
}

}  // namespace hollmar
