// The end of a game (statistics, season points, sound, result screen) and the
// HUD texts.
#include "hollmar/game/game_controller.h"
#include "hollmar/game/game_end.h"

namespace hollmar {

// An empty status means the play goes on. Otherwise the status text itself becomes the reason
// given to endGame, and true tells the caller to stop.
bool GameController::checkEnd() {
    const std::string status = play_.pos.status();
    if (status.empty()) return false;
    endGame(status);
    return true;
}

void GameController::endGame(const std::string& reason) {
    play_.ended = true;
    ++play_.playToken;  // no computer move or hint answer lands after this
    play_.thinking = false;
    // The finished game must not be offered for resuming; writeSaved below makes that permanent.
    save_.game.reset();

    const GameOutcome out =
        gameOutcome(play_.mode, reason, play_.pos.side, play_.humanSide, play_.level, levelName());
    // Only games against the computer count in the per-level record.
    if (play_.mode == "ai" && out.stat != LevelStat::None) {
        LevelRecord& record = save_.levels[play_.level];
        if (out.stat == LevelStat::Win) ++record.w;
        if (out.stat == LevelStat::Loss) ++record.l;
        if (out.stat == LevelStat::Draw) ++record.d;
    }
    deps_.meta.points(out.points);
    writeSaved();
    // The finished game is kept once, right after the results reach the store.
    const bool kept = keeper_ && (play_.mode == "ai" || play_.mode == "friend");
    if (kept) {
        keeper_->keep(FinishedGame{play_.mode, play_.level, play_.humanSide, play_.startFen,
                                   play_.moves, reason, play_.pos.side});
    }
    deps_.audio.play(out.sound);
    refreshHud();
    clearSelection();

    ResultRecord result{out.title, out.sub, out.win, false, false};
    result.replay = kept;
    // Bound to the token raised above, so the result screen does not appear if the player starts
    // another play or returns to the menu during the delay.
    afterInPlay(out.resultDelayMs, [this, result] { screens_->showResults(result); });
}

void GameController::refreshHud() {
    // Without a board on display there is no HUD to fill.
    if (!view_.pos) return;
    const Position& pos = play_.pos;
    HudFacts facts;
    facts.mode = play_.mode;
    facts.ended = play_.ended;
    facts.thinking = play_.thinking;
    facts.busy = play_.busy;
    facts.sideToMove = pos.side;
    facts.inCheck = pos.inCheck();
    facts.humanSide = play_.humanSide;
    facts.levelName = levelName();
    // A mate in 3 with one move made leaves 2.
    if (play_.currentPuzzle) facts.mateLeft = play_.currentPuzzle->n - play_.puzMade;

    const Captured taken = BoardView::captured(pos);
    HudInfo hud;
    hud.status = hudStatus(facts);
    // White sits at the bottom unless the board is flipped, and each player's captures are shown
    // on their own side.
    hud.bottomCaptures = view_.flipped ? taken.byBlack : taken.byWhite;
    hud.topCaptures = view_.flipped ? taken.byWhite : taken.byBlack;
    std::tie(hud.topName, hud.bottomName) = barNames(play_.mode, view_.flipped, levelName());
    hud.topIsBlack = !view_.flipped;
    // Seen from the bottom player: positive when they have captured more than the opponent.
    hud.material = materialOf(hud.bottomCaptures) - materialOf(hud.topCaptures);
    hud.undoEnabled =
        undoEnabled(play_.mode, play_.ended, static_cast<int>(play_.moves.size()), play_.humanSide);
    lastHud_ = hud;
    screens_->updateHud(hud);
}

}  // namespace hollmar
