#pragma once
// What the audio sink pulls from: renders the synthesiser on demand and converts the mono
// mix to the device's sample format and channel count (clamped to full scale).
#include <QAudioFormat>
#include <QIODevice>
#include <vector>

#include "hollmar/audio/synth.h"

namespace hollmar {

class SynthDevice final : public QIODevice {
  public:
    SynthDevice(Synth& synth, const QAudioFormat& format);

    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override;

  protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char*, qint64) override { return -1; }

  private:
    void writeSample(char* out, float s) const;

    Synth& synth_;
    QAudioFormat format_;
    std::vector<float> mono_;
};

}  // namespace hollmar
