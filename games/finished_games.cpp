/*
 * Maps a finished game onto the fields of a record and stores it through the history, which fills
 * in its id, date and opening.
 */
#include "hollmar/games/finished_games.h"

namespace hollmar::games {

GameRecord recordOf(const FinishedGame& g) {
    GameRecord r;
    r.mode = g.mode == "ai" ? "ai" : "friend";
    r.level = g.level;
    r.color = g.humanSide == BLACK ? 1 : 0;
    r.startFen = g.startFen;
    r.moves = g.moves;
    r.termination = g.reason;
    r.result = resultOf(g.reason, g.sideToMove);
    return r;
}

FinishedGames::FinishedGames(GameHistory& history, const Clock& clock)
    : history_(history), clock_(clock) {}

void FinishedGames::keep(const FinishedGame& game) {
    const auto kept = history_.keep(recordOf(game), clock_.epochMs());
    // A refused write clears the id, so that an earlier game is not taken for this one.
    lastId_ = kept ? kept->id : std::string();
}

}  // namespace hollmar::games
