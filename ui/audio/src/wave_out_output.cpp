#include "hollmar/audio/wave_out_output.h"

// clang-format off
#include <windows.h>
#include <mmsystem.h>
// clang-format on

#include <algorithm>
#include <array>
#include <atomic>
#include <thread>

#include "hollmar/audio/synth.h"
#include "hollmar/audio/system_audio_output.h"

namespace hollmar {

void renderPcm16(Synth& synth, std::int16_t* out, std::size_t frames, int channels,
                 std::vector<float>& mono) {
    if (mono.size() < frames) mono.resize(frames);
    synth.render(mono.data(), frames);
    for (std::size_t i = 0; i < frames; ++i) {
        const auto v = static_cast<std::int16_t>(std::clamp(mono[i], -1.0f, 1.0f) * 32767.0f);
        for (int c = 0; c < channels; ++c) *out++ = v;
    }
}

namespace {

constexpr int RATE = 48000;
constexpr int CHANNELS = 2;
// 25 ms each, 100 ms queued in all: long enough that the audio thread, woken 40 times a
// second, keeps ahead of the device while the engine keeps both cores busy (12.5 ms
// buffers woke it 80 times a second). The output closes when quiet, so these wake-ups
// happen only while something sounds.
constexpr int BUFFERS = 4;
constexpr int FRAMES_PER_BUFFER = RATE / 40;

class WaveOutAudioOutput final : public AudioOutput {
  public:
    WaveOutAudioOutput(HWAVEOUT device, HANDLE doneEvent)
        : synth_(RATE), device_(device), doneEvent_(doneEvent) {
        for (int i = 0; i < BUFFERS; ++i) {
            samples_[i].assign(std::size_t(FRAMES_PER_BUFFER) * CHANNELS, 0);
            WAVEHDR& h = headers_[i];
            h = WAVEHDR{};
            h.lpData = reinterpret_cast<LPSTR>(samples_[i].data());
            h.dwBufferLength = DWORD(samples_[i].size() * sizeof(std::int16_t));
            waveOutPrepareHeader(device_, &h, sizeof h);
            h.dwFlags |= WHDR_DONE;  // free: the thread fills it first
        }
        thread_ = std::thread([this] { run(); });
    }

    ~WaveOutAudioOutput() override {
        stop_ = true;
        SetEvent(doneEvent_);
        thread_.join();
        waveOutReset(device_);  // hands every queued buffer back
        for (WAVEHDR& h : headers_) waveOutUnprepareHeader(device_, &h, sizeof h);
        waveOutClose(device_);
        CloseHandle(doneEvent_);
    }

    double now() const override { return synth_.now(); }
    bool submit(const VoiceBatch& batch) override { return synth_.submit(batch); }
    void resume() override { waveOutRestart(device_); }

    std::uint64_t pulled() const { return pulled_.load(); }

  private:
    void run() {
        SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_TIME_CRITICAL);
        std::vector<float> mono(FRAMES_PER_BUFFER);
        while (!stop_) {
            for (int i = 0; i < BUFFERS && !stop_; ++i) {
                WAVEHDR& h = headers_[i];
                if (!(h.dwFlags & WHDR_DONE)) continue;
                h.dwFlags &= ~DWORD(WHDR_DONE);
                renderPcm16(synth_, samples_[i].data(), FRAMES_PER_BUFFER, CHANNELS, mono);
                if (waveOutWrite(device_, &h, sizeof h) != MMSYSERR_NOERROR) {
                    h.dwFlags |= WHDR_DONE;  // try again on the next wake
                    continue;
                }
                pulled_.fetch_add(1);
            }
            // The device signals each buffer it is done with; the time-out only bounds a
            // wake that never comes from a stalled device.
            WaitForSingleObject(doneEvent_, 100);
        }
    }

    Synth synth_;
    HWAVEOUT device_;
    HANDLE doneEvent_;
    std::array<std::vector<std::int16_t>, BUFFERS> samples_;
    std::array<WAVEHDR, BUFFERS> headers_{};
    std::atomic<bool> stop_{false};
    std::atomic<std::uint64_t> pulled_{0};
    std::thread thread_;
};

}  // namespace

std::unique_ptr<AudioOutput> openWaveOutAudioOutput() {
    if (waveOutGetNumDevs() == 0) return nullptr;
    WAVEFORMATEX format{};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = CHANNELS;
    format.nSamplesPerSec = RATE;
    format.wBitsPerSample = 16;
    format.nBlockAlign = WORD(format.nChannels * format.wBitsPerSample / 8);
    format.nAvgBytesPerSec = format.nSamplesPerSec * format.nBlockAlign;
    HANDLE doneEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (!doneEvent) return nullptr;
    HWAVEOUT device = nullptr;
    if (waveOutOpen(&device, WAVE_MAPPER, &format, reinterpret_cast<DWORD_PTR>(doneEvent), 0,
                    CALLBACK_EVENT) != MMSYSERR_NOERROR) {
        CloseHandle(doneEvent);
        return nullptr;
    }
    return std::make_unique<WaveOutAudioOutput>(device, doneEvent);
}

std::uint64_t waveOutBuffersPulled(const AudioOutput& output) {
    auto* waveOut = dynamic_cast<const WaveOutAudioOutput*>(&output);
    return waveOut ? waveOut->pulled() : 0;
}

std::unique_ptr<AudioOutput> openSystemAudioOutput() {
    return openWaveOutAudioOutput();
}

}  // namespace hollmar
