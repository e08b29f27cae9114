/*
 * Feeds the system's default audio device from a Synth through a Qt sink on a dedicated thread.
 * Calls that touch the sink are posted to a context object living on that thread, while the clock
 * and the voice batches go straight to the synth. The sink then pulls samples through a
 * SynthDevice at its own pace.
 */
#include "hollmar/audio/qt_audio_output.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QCoreApplication>
#include <QMediaDevices>
#include <QThread>

#include "hollmar/audio/synth.h"
#include "hollmar/audio/synth_device.h"
#include "hollmar/audio/system_audio_output.h"

namespace hollmar {

namespace {

class QtAudioOutput final : public AudioOutput {
  public:
    QtAudioOutput(const QAudioDevice& device, const QAudioFormat& format)
        : synth_(format.sampleRate()) {
        thread_.setObjectName("hollmar-audio");
        thread_.start(QThread::TimeCriticalPriority);
        context_ = new QObject;
        // This must come before the first invokeMethod: the object's thread decides where the
        // posted functions run.
        context_->moveToThread(&thread_);
        // The sink is made, started and later used only on the audio thread.
        QMetaObject::invokeMethod(context_, [this, device, format] {
            // The constructor does not wait for this, hence the copies of device and format.
            // Batches submitted before the sink starts wait in the synth's queue.
            device_ = new SynthDevice(synth_, format);
            device_->open(QIODevice::ReadOnly);
            sink_ = new QAudioSink(device, format);
            // About 100 ms queued in the device: effects still feel immediate, and the
            // audio thread keeps ahead while the engine keeps both cores busy.
            sink_->setBufferSize(format.bytesForDuration(100'000));
            sink_->start(device_);
        });
    }

    ~QtAudioOutput() override {
        // Blocks until the sink and then the device it reads from are gone, because both depend on
        // synth_, which dies with this object. Calling the destructor on the audio thread itself
        // would deadlock.
        QMetaObject::invokeMethod(
            context_,
            [this] {
                if (sink_) sink_->stop();
                delete sink_;
                delete device_;
                sink_ = nullptr;
                device_ = nullptr;
            },
            Qt::BlockingQueuedConnection);
        thread_.quit();
        thread_.wait();
        // Deleted only after the thread has ended, so no event can still be running on it.
        delete context_;
    }

    double now() const override { return synth_.now(); }
    bool submit(const VoiceBatch& batch) override { return synth_.submit(batch); }
    void resume() override {
        QMetaObject::invokeMethod(context_, [this] {
            if (sink_ && sink_->state() == QAudio::SuspendedState) sink_->resume();
        });
    }

  private:
    Synth synth_;
    QThread thread_;
    QObject* context_ = nullptr;
    // Owned by the audio thread.
    QAudioSink* sink_ = nullptr;
    SynthDevice* device_ = nullptr;
};

}  // namespace

std::unique_ptr<AudioOutput> openQtAudioOutput() {
    if (!QCoreApplication::instance()) return nullptr;
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull()) return nullptr;
    QAudioFormat format = device.preferredFormat();
    if (format.sampleRate() <= 0 || format.channelCount() <= 0) return nullptr;
    // Only the sample type is changed; rate and channel count stay the device's own, and an
    // unsupported float format leaves the preferred one in place.
    QAudioFormat floatFormat = format;
    floatFormat.setSampleFormat(QAudioFormat::Float);
    if (device.isFormatSupported(floatFormat)) format = floatFormat;
    return std::make_unique<QtAudioOutput>(device, format);
}

std::unique_ptr<AudioOutput> openSystemAudioOutput() {
    return openQtAudioOutput();
}

}  // namespace hollmar
