#pragma once
// The sound effects and music as the game logic uses them.
#include <string>

namespace hollmar {

class SoundPort {
  public:
    virtual ~SoundPort() = default;
    virtual void unlock() = 0;
    virtual void play(const std::string& name) = 0;
    virtual void setSound(bool on) = 0;
    virtual void setMusic(bool on) = 0;
    virtual void stopMusic() = 0;
};

}  // namespace hollmar
