#pragma once
// The keeper the game controller hands every finished game to: it turns the game into a
// record (date and time of its end, mode, level, colour, result, how it ended) and keeps it
// in the history, whose listeners then hear of it.
#include <optional>
#include <string>

#include "hollmar/game/game_keeper.h"
#include "hollmar/games/game_history.h"
#include "hollmar/ports/clock.h"

namespace hollmar::games {

GameRecord recordOf(const FinishedGame& game);

class FinishedGames final : public GameKeeper {
  public:
    FinishedGames(GameHistory& history, const Clock& clock);
    void keep(const FinishedGame& game) override;
    // The id of the last game kept this run ("" before the first, or when the store
    // refused it): what the result screen's "Replay" opens.
    const std::string& lastId() const { return lastId_; }

  private:
    GameHistory& history_;
    const Clock& clock_;
    std::string lastId_;
};

}  // namespace hollmar::games
