/*
 * Feeds a mono float synthesiser to a Qt audio reader as a pull-style byte stream. A read is split
 * into blocks that fit the scratch buffer mono_; each sample is clamped, then encoded by
 * writeSample once per channel in the device's own format.
 */
#include "hollmar/audio/synth_device.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace hollmar {

SynthDevice::SynthDevice(Synth& synth, const QAudioFormat& format)
    : synth_(synth), format_(format), mono_(2048) {}

qint64 SynthDevice::bytesAvailable() const {
    // Always ready: the synthesiser renders whatever is asked for.
    return std::numeric_limits<qint32>::max() + QIODevice::bytesAvailable();
}

qint64 SynthDevice::readData(char* data, qint64 maxSize) {
    const int bytesPerFrame = format_.bytesPerFrame();
    const int channels = format_.channelCount();
    const int bytesPerSample = format_.bytesPerSample();
    // A format without a valid sample type has no frame size; leaving here avoids a division by
    // zero.
    if (bytesPerFrame <= 0) return 0;
    const qint64 frames = maxSize / bytesPerFrame;
    char* out = data;
    for (qint64 done = 0; done < frames;) {
        // With the 2048-sample buffer, 5000 frames are rendered as 2048, 2048 and 904.
        auto n = static_cast<std::size_t>(std::min<qint64>(frames - done, mono_.size()));
        synth_.render(mono_.data(), n);
        for (std::size_t i = 0; i < n; ++i) {
            const float s = std::clamp(mono_[i], -1.0f, 1.0f);
            for (int c = 0; c < channels; ++c) {
                writeSample(out, s);
                out += bytesPerSample;
            }
        }
        done += static_cast<qint64>(n);
    }
    // Counts whole frames only: at 4 bytes a frame, a request for 10 bytes yields 8.
    return frames * bytesPerFrame;
}

void SynthDevice::writeSample(char* out, float s) const {
    switch (format_.sampleFormat()) {
        case QAudioFormat::Float:
            std::memcpy(out, &s, sizeof s);
            break;
        case QAudioFormat::Int32: {
            // The largest float below 2^31, so that full scale still fits a qint32.
            auto v = static_cast<qint32>(s * 2147483520.0f);
            std::memcpy(out, &v, sizeof v);
            break;
        }
        case QAudioFormat::Int16: {
            auto v = static_cast<qint16>(s * 32767.0f);
            std::memcpy(out, &v, sizeof v);
            break;
        }
        case QAudioFormat::UInt8:
            *reinterpret_cast<unsigned char*>(out) = static_cast<unsigned char>(128 + s * 127);
            break;
        default:
            std::memset(out, 0, format_.bytesPerSample());
            break;
    }
}

}  // namespace hollmar
