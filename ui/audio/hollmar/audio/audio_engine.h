#pragma once
// The game's sounds: effects by name and the background music loop, played through the
// platform's audio output. Lives on the interface thread; the output renders on its own
// thread. Plain C++: the output and the timers come in through interfaces, so the whole
// behaviour runs offline in tests.
//
// The output is open only while something sounds: an open stream wakes the system dozens
// of times a second and keeps it from sleeping. It opens for a sound (or the music) after
// the first unlock and closes again after IDLE_CLOSE_MS of silence, at once (once the last
// note has ended) when neither effects nor music can sound, and when the window is out of
// sight.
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
    // Opens the platform's output; nullptr when it has none (no device now: it is asked
    // again at the next sound, so headphones switched on later are found).
    using OutputOpener = std::function<std::unique_ptr<AudioOutput>()>;

    static constexpr double MUSIC_LEAD = 0.1;        // first note this long after the start
    static constexpr double MUSIC_LOOKAHEAD = 0.25;  // notes are queued this far ahead
    static constexpr double MUSIC_TIMER_MS = 60;
    // Silence after which the output closes.
    static constexpr double IDLE_CLOSE_MS = 3000;
    // A freshly opened output starts with this much silence before its first note, so a
    // device that starts late or fades its stream in loses nothing of that note.
    static constexpr double OPEN_LEAD = 0.03;

    AudioEngine(Scheduler& scheduler, OutputOpener openOutput);
    ~AudioEngine() override;
    // The scheduler holds callbacks into this object.
    AudioEngine(const AudioEngine&) = delete;
    AudioEngine& operator=(const AudioEngine&) = delete;

    // Allows sound from now on and starts the music the first time only.
    void unlock() override;
    void setSound(bool on) override;
    // Switching music off stops it at once; switching it on never starts it.
    void setMusic(bool on) override;
    void play(const std::string& name) override;
    // Stops scheduling music; notes already queued play out.
    void stopMusic() override;
    // The window was hidden or minimised (false) or shown again (true). Out of sight the
    // output closes and running music pauses; it goes on when the window is back.
    void setVisible(bool visible);

    bool isOpen() const { return ctx_ != nullptr; }
    bool musicRunning() const { return musicTimer_ != 0; }

  private:
    bool open();
    void startMusic();
    void scheduleMusic();
    void submit(const VoiceBatch& batch);
    // (Re)arms the timer that closes the output once it has been quiet long enough.
    void scheduleClose();
    void closeIfQuiet();
    double closeGraceMs() const;

    Scheduler& scheduler_;
    OutputOpener openOutput_;
    std::unique_ptr<AudioOutput> ctx_;

    bool unlocked_ = false;
    bool visible_ = true;
    bool sound_ = true;
    bool music_ = true;
    Scheduler::TaskId musicTimer_ = 0;
    double nextNote_ = 0;
    std::int64_t step_ = 0;
    bool started_ = false;
    // The music should be playing but is not: no output yet, or the window is away.
    bool musicWaiting_ = false;

    // Scheduler time at which the last voice handed over ends.
    double quietAtMs_ = 0;
    Scheduler::TaskId closeTimer_ = 0;
};

}  // namespace hollmar
