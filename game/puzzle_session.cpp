#include "hollmar/game/puzzle_session.h"

#include <utility>

#include "hollmar/game/game_controller.h"
#include "hollmar/ports/clock.h"

namespace hollmar {
namespace {

// The best defence a mated side can find scores at most this for the side to move when
// the solver mates within `plies`.
int matedWithin(int plies) {
    return -(30000 - plies);
}

bool isCheckmate(Position& pos) {
    return pos.inCheck() && !pos.hasLegal();
}

}  // namespace

std::optional<BoardTheme> newlyOpenedTheme(int solvedBefore, int solvedNow) {
    for (const BoardTheme& theme : THEMES)
        if (theme.solved > solvedBefore && theme.solved <= solvedNow) return theme;
    return std::nullopt;
}

PuzzleSession::PuzzleSession(GameController& game, const Clock& clock)
    : game_(game), clock_(clock) {
    game_.setPuzzlePlay(this);
}

PuzzleSession::~PuzzleSession() {
    *alive_ = false;
    game_.setPuzzlePlay(nullptr);
}

void PuzzleSession::afterInPlay(double ms, std::uint64_t token, std::function<void()> fn) {
    std::weak_ptr<bool> alive = alive_;
    game_.scheduler().after(ms, [this, alive, token, fn = std::move(fn)] {
        if (auto a = alive.lock(); !a || !*a) return;
        if (game_.state().playToken == token) fn();
    });
}

// ---- starting ----

void PuzzleSession::startPuzzle(int set, int index) {
    if (!puzzleExists(set, index)) {
        game_.menu();
        return;
    }
    PlayState& play = game_.state();
    play.mode = "puzzle";
    play.puzzleSet = set;
    play.puzzleIndex = index;
    beginPuzzle(SETS[set][index],
                "Puzzle " + std::to_string(index + 1) + " · " + std::string(SET_NAMES[set]));
}

void PuzzleSession::startDaily() {
    // The date is read at every start: after midnight "again" brings the new day's puzzle.
    const Puzzle& record = DAILY_POOL[dailyIndex(todayKey(clock_))];
    game_.state().mode = "daily";
    beginPuzzle(record, "Daily puzzle · Mate in " + std::to_string(record.n));
}

void PuzzleSession::beginPuzzle(const Puzzle& record, const std::string& title) {
    game_.audio().unlock();
    PlayState& play = game_.state();
    play.currentPuzzle = record;
    play.puzMade = 0;
    game_.resetPlay(std::string(record.fen));
    play.humanSide = play.pos.side;
    // The solver always plays up the board.
    game_.view().flipped = play.humanSide == BLACK;
    game_.screens().showHud(title, "puzzle");
    game_.relayout();
    game_.refreshHud();
}

// ---- hint ----

bool PuzzleSession::puzzleHint() {
    PlayState& play = game_.state();
    if (!play.currentPuzzle || play.puzMade != 0) return false;
    const Move m = play.pos.fromUci(play.currentPuzzle->move);
    if (!m) return false;
    game_.showHint(m);
    game_.invalidate();
    return true;
}

// ---- judging ----

void PuzzleSession::judgePuzzleMove(Move move) {
    PlayState& play = game_.state();
    if (!play.currentPuzzle || !move) return;
    // Only legal moves reach here from the board; anything else would corrupt the
    // position record.
    if (!play.pos.legal().contains(move)) return;
    const int t = play.puzMade + 1;
    const int n = play.currentPuzzle->n;
    const std::string u = Position::uci(move);

    game_.makeMove(move);
    game_.refreshHud();

    // Any mate counts, even another move than the stored one or a quicker mate.
    if (isCheckmate(play.pos)) {
        play.puzMade = t;
        puzzleSolved();
        return;
    }
    if (t >= n || (t == 1 && u != play.currentPuzzle->move)) {
        wrongMove(move);
        return;
    }
    if (t == 1) {
        opponentReply(t);
        return;
    }
    checkMiddleMove(move, t, n);
}

void PuzzleSession::checkMiddleMove(Move move, int t, int n) {
    PlayState& play = game_.state();
    play.busy = true;
    game_.refreshHud();  // "…" while the engine checks
    const std::uint64_t token = play.playToken;

    EngineRequest request = playRequest(play, "eval");
    request.timeMs = PuzzleTimings::ENGINE_MS;
    std::weak_ptr<bool> alive = alive_;
    game_.engine().ask(request, [this, alive, token, t, n, move](const EngineReply& reply) {
        if (auto a = alive.lock(); !a || !*a) return;
        PlayState& play = game_.state();
        if (play.playToken != token) return;
        play.busy = false;
        // The opponent, now to move, is mated within the solver's remaining moves.
        if (reply.score <= matedWithin(2 * (n - t)))
            opponentReply(t);
        else
            wrongMove(move);
    });
}

void PuzzleSession::wrongMove(Move move) {
    PlayState& play = game_.state();
    play.busy = true;
    BoardView& view = game_.view();
    view.wrong(moveTo(move));
    game_.audio().play("wrong");
    game_.screens().toast(WRONG_MOVE_TOAST);
    game_.invalidate();
    afterInPlay(PuzzleTimings::WRONG_TAKE_BACK, play.playToken, [this] {
        PlayState& play = game_.state();
        BoardView& view = game_.view();
        if (!play.moves.empty()) {
            play.pos.undo();
            play.moves.pop_back();
        }
        view.lastMove = play.pos.hist.empty() ? 0 : play.pos.hist.back().m;
        // The piece is back on its square; a slide still running would show it elsewhere.
        view.slide.reset();
        play.busy = false;
        game_.refreshHud();
        game_.invalidate();
    });
}

void PuzzleSession::opponentReply(int t) {
    PlayState& play = game_.state();
    play.puzMade = t;
    play.busy = true;
    game_.refreshHud();
    const std::uint64_t token = play.playToken;

    EngineRequest request = playRequest(play, "hint");
    request.timeMs = PuzzleTimings::ENGINE_MS;
    std::weak_ptr<bool> alive = alive_;
    game_.engine().ask(request, [this, alive, token](const EngineReply& reply) {
        if (auto a = alive.lock(); !a || !*a) return;
        afterInPlay(PuzzleTimings::REPLY_PAUSE, token, [this, text = reply.move] {
            PlayState& play = game_.state();
            play.busy = false;
            // No legal move named (the engine failed): the position stays and the puzzle
            // can only be restarted or left.
            const Move m = text.empty() ? 0 : play.pos.fromUci(text);
            if (m) game_.makeMove(m);
            game_.refreshHud();
        });
    });
}

// ---- solved ----

void PuzzleSession::puzzleSolved() {
    PlayState& play = game_.state();
    SaveRecord& save = game_.save();
    play.ended = true;
    game_.audio().play("solved");
    const int before = solvedCount(save);
    const bool daily = play.mode == "daily";

    if (daily) {
        const std::string today = todayKey(clock_);
        DailyRecord& record = save.daily;
        if (record.last != today) {
            record.streak = record.last == dayBefore(today) ? record.streak + 1 : 1;
            record.last = today;
            ++record.solved;
        }
    } else {
        save.solved.insert(puzzleId(play.puzzleSet, play.puzzleIndex));
    }
    // Points at every solve, repeats included.
    game_.meta().points(daily ? DAILY_POINTS : SET_POINTS);
    game_.writeSaved();

    ResultRecord result;
    result.title = "Checkmate! Solved";
    result.win = true;
    result.puzzle = true;
    result.hasNext = !daily;
    if (daily) {
        result.sub = std::to_string(save.daily.streak) + " day streak · a new puzzle tomorrow";
    } else {
        result.sub = std::string(SET_NAMES[play.puzzleSet]) + " · puzzle " +
                     std::to_string(play.puzzleIndex + 1);
        if (auto opened = newlyOpenedTheme(before, solvedCount(save)))
            result.sub += " · new board: " + opened->name;
    }
    game_.refreshHud();
    game_.invalidate();
    // The mated position stays on the board behind the result screen.
    afterInPlay(PuzzleTimings::RESULT, play.playToken,
                [this, result] { game_.screens().showResults(result); });
}

// ---- next ----

void PuzzleSession::next() {
    const PlayState& play = game_.state();
    const int set = play.puzzleSet;
    const int index = play.puzzleIndex;
    if (set >= 0 && set < static_cast<int>(SETS.size()) &&
        index + 1 < static_cast<int>(SETS[set].size()))
        startPuzzle(set, index + 1);
    else if (set + 1 < static_cast<int>(SETS.size()))
        startPuzzle(set + 1, 0);
    else
        game_.menu();
}

}  // namespace hollmar
