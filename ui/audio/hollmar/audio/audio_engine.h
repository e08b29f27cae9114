#pragma once
// The game's sounds: effects by name and the background music loop, played through one
// audio output for the whole run. Lives on the interface thread; the output renders on its
// own thread. Plain C++: the output and the 60 ms music timer come in through interfaces,
// so the whole behaviour runs offline in tests.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "hollmar/audio/audio_output.h"
#include "hollmar/game/sound_port.h"
#include "hollmar/ports/scheduler.h"

namespace hollmar {

class AudioEngine final : public SoundPort {
  public:
    // Opens the output on the first unlock; returns nullptr when the platform has none, and
    // the engine then stays silent for the rest of the run.
    using OutputOpener = std::function<std::unique_ptr<AudioOutput>()>;

    static constexpr double MUSIC_LEAD = 0.1;        // first note this long after the start
    static constexpr double MUSIC_LOOKAHEAD = 0.25;  // notes are queued this far ahead
    static constexpr double MUSIC_TIMER_MS = 60;

    AudioEngine(Scheduler& scheduler, OutputOpener openOutput);
    ~AudioEngine() override;
    // The scheduler holds callbacks into this object.
    AudioEngine(const AudioEngine&) = delete;
    AudioEngine& operator=(const AudioEngine&) = delete;

    // Opens the output on first use and starts the music the first time only.
    void unlock() override;
    void setSound(bool on) override { sound_ = on; }
    // Switching music off stops it at once; switching it on never starts it.
    void setMusic(bool on) override;
    void play(const std::string& name) override;
    // Stops scheduling music; notes already queued play out.
    void stopMusic() override;

    bool isOpen() const { return ctx_ != nullptr; }
    bool musicRunning() const { return musicTimer_ != 0; }

  private:
    void startMusic();
    void scheduleMusic();

    Scheduler& scheduler_;
    OutputOpener openOutput_;
    std::unique_ptr<AudioOutput> ctx_;
    bool unavailable_ = false;  // the platform offered no output: silent for good

    bool sound_ = true;
    bool music_ = true;
    Scheduler::TaskId musicTimer_ = 0;
    double nextNote_ = 0;
    std::int64_t step_ = 0;
    bool started_ = false;
};

}  // namespace hollmar
