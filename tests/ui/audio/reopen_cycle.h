// The output's lifetime as both back ends must show it: closed until something sounds,
// open while it does and pulled by the device, closed again after the idle time, and
// opened anew by the next sound. `open` makes the back end's output; `pulled` waits until
// the device has taken the new stream (or gives up) and says whether it did.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "hollmar/audio/audio_engine.h"
#include "hollmar/ports/virtual_scheduler.h"

namespace hollmar {

template <class Open, class Pulled>
void expectClosesWhenQuietAndOpensAgain(Open open, Pulled pulled) {
    VirtualScheduler scheduler;
    AudioOutput* current = nullptr;
    int opened = 0;
    AudioEngine engine(scheduler, [&]() -> std::unique_ptr<AudioOutput> {
        auto out = open();
        current = out.get();
        ++opened;
        return out;
    });
    engine.setMusic(false);
    engine.unlock();
    EXPECT_FALSE(engine.isOpen());
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        engine.play("move");
        ASSERT_TRUE(engine.isOpen());
        EXPECT_EQ(opened, round);
        EXPECT_TRUE(pulled(*current)) << "the device pulls the new stream";
        scheduler.advance(AudioEngine::IDLE_CLOSE_MS + 500);
        EXPECT_FALSE(engine.isOpen());
    }
}

}  // namespace hollmar
