/*
 * Runs one play at a time: calls from the screens become moves on play_.pos, the outcome is
 * mirrored into view_ for painting, and progress goes to save_. start() has to come first, since
 * it loads save_ and creates screens_. startAi and startFriend go through resetPlay, then replay
 * any stored moves. A human move passes from commitMove to makeMove, checkEnd and storeGame, after
 * which computerMove is scheduled against the computer. Timers and engine replies compare
 * play_.playToken with the value they were issued under, so an answer meant for an abandoned play
 * is dropped.
 */
#include "hollmar/game/game_controller.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "build_settings.h"
#include "hollmar/game/game_end.h"
#include "hollmar/engine/levels.h"

namespace hollmar {
namespace {

constexpr const char* GAME_ID = "hollmar";

}  // namespace

GameController::GameController(GameDeps deps) : deps_(std::move(deps)) {}

// Timers and engine replies can outlive the controller. Clearing the shared flag makes their guard
// fail even if something else still holds the pointer.
GameController::~GameController() {
    *alive_ = false;
}

std::string GameController::levelName() const {
    return std::string(LEVELS[clampLevel(play_.level)].name);
}

// Nothing is cancelled in the scheduler. The callback carries a weak pointer and turns into a
// no-op once the controller is gone, so fn may capture this freely.
void GameController::later(double ms, std::function<void()> fn) {
    std::weak_ptr<bool> alive = alive_;
    deps_.scheduler.after(ms, [alive, fn = std::move(fn)] {
        if (auto a = alive.lock(); a && *a) fn();
    });
}

// Binds fn to the play running now. If it is scheduled under token 5 and a reset moves the token
// to 6, it does nothing when it fires. Code that raises the token itself must do so before calling
// this.
void GameController::afterInPlay(double ms, std::function<void()> fn) {
    const std::uint64_t token = play_.playToken;
    later(ms, [this, token, fn = std::move(fn)] {
        if (play_.playToken == token) fn();
    });
}

// ---- start-up ----

void GameController::start() {
    // The board view exists with the controller; the saved record comes first of
    // all.
    save_ = loadSave(deps_.store);
    deps_.audio.setSound(save_.settings.sound);
    deps_.audio.setMusic(save_.settings.music);

    play_ = PlayState{};
    // makeScreens is handed save_, so the stored record must have been loaded by this point.
    screens_ = deps_.makeScreens(save_, *this);

    applyTheme();
    // Pointer and hide handlers are the host's: it forwards them from now on.
    previousFrame_ = deps_.scheduler.now();

    // Set before meta.init, which receives the callback that can replace these colours; a look
    // applied during init would be overwritten if the default came later.
    play_.currentPieceColors = PIECE_COLORS;
    deps_.meta.init(metaOptions());

    relayout();
    screens_->showMenu(resumeLabel());

    loadPieces();

    // A null view_.pos means no board is on display, so a play begun during the delay is not
    // interrupted.
    later(GameTimings::AUTO_DAILY, [this] {
        if (!view_.pos) deps_.meta.autoDaily();
    });

    // Only the exact value "1" switches this on; an absent key counts as off.
    const std::optional<std::string> debug = deps_.store.get(DEBUG_KEY);
    debugMode_ = debug && *debug == "1";

    later(debugMode_ ? GameTimings::DEBUG_SPLASH_FADE : GameTimings::SPLASH_FADE,
          [this] { deps_.host.fadeSplash(); });
    later(debugMode_ ? GameTimings::DEBUG_SPLASH_GONE : GameTimings::SPLASH_GONE,
          [this] { deps_.host.removeSplash(); });

    deps_.meta.helloPing(GAME_ID);
}

// The apply and onClose callbacks capture this directly, without the alive check of later(), so
// they may be called only while the controller exists.
MetaOptions GameController::metaOptions() {
    MetaOptions options;
    options.game = GAME_ID;
    options.title = GAME_ID;
    options.version = settings::VERSION;
    options.slotList = {{"board", "Boards", "board"}, {"pieces", "Piece colors", "piece set"}};
    options.apply = [this](const std::string& slot, const std::optional<LookItem>& item) {
        applyLook(slot, item);
    };
    // With a board on display the player returns to it; otherwise the menu is shown again with a
    // freshly built resume label.
    options.onClose = [this] {
        if (!view_.pos) screens_->showMenu(resumeLabel());
    };
    options.preview = [](const std::string& slot, const LookItem& item, PreviewCanvas& canvas,
                         double width, double height) {
        if (slot != "board") return false;
        // Cells are squares sized from the width alone: a width of 80 gives cells of 20, the first
        // light and its right-hand neighbour in the base colour.
        const double cell = width / 4;
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                canvas.fillRect(c * cell, r * cell, cell, cell,
                                (r + c) % 2 ? item.palette.base : item.palette.light);
        if (item.style == "deluxe" || item.style == "supporter")
            canvas.strokeRect(2, 2, width - 4, height - 4, "#ffe48a", 4);
        return true;
    };
    return options;
}

// An empty item means the look was taken off: the board returns to the saved theme and the pieces
// to PIECE_COLORS. Other slot names are ignored.
void GameController::applyLook(const std::string& slot, const std::optional<LookItem>& item) {
    if (slot == "board") {
        if (item)
            play_.lookTheme = themeFromLook(item->id, item->name, item->palette.light,
                                            item->palette.base, item->palette.deep);
        else
            play_.lookTheme.reset();
        applyTheme();
    } else if (slot == "pieces") {
        play_.currentPieceColors =
            item
                ? pieceColorsFromLook(item->palette.light, item->palette.deep, item->palette.accent)
                : PIECE_COLORS;
        loadPieces();
    }
}

// The twelve piece images in the colours in force; frames start once they are here.
void GameController::loadPieces() {
    // framesRunning_ has to be set before invalidate(), which requests no frame while it is false.
    deps_.host.loadPieceImages(play_.currentPieceColors, [this, alive = std::weak_ptr(alive_)] {
        if (auto a = alive.lock(); !a || !*a) return;
        framesRunning_ = true;
        invalidate();
    });
}

// ---- layout, theme, frames ----

void GameController::relayout() {
    const double w = deps_.host.windowWidth();
    const double h = deps_.host.windowHeight();
    double dpr = deps_.host.pixelRatio();
    // Written as a negation so that NaN falls back to 1 along with zero and negative ratios.
    if (!(dpr > 0)) dpr = 1;
    // Limits the pixel count: at ratio 3 a 400 x 800 window gets a surface of 800 x 1600 rather
    // than 1200 x 2400.
    dpr = std::min(dpr, 2.0);
    deps_.host.resizeSurface(static_cast<int>(std::lround(w * dpr)),
                             static_cast<int>(std::lround(h * dpr)));
    // Both bands are inputs of layout(), which fits the board between them, so they are set first.
    view_.top = 118;
    view_.bottomSpace = 140;
    view_.layout(w, h, dpr);
    const double f = view_.frameWidth();
    // The bars align with the outer edge of the frame. With by 200, bx 24, size 352 and a frame of
    // 10, they get y 148 and 568, x 14 and width 372. A relayout before start() has no screens to
    // place.
    if (screens_)
        screens_->placeBars(view_.by - f - 42, view_.by + view_.size + f + 6, view_.bx - f,
                            view_.size + 2 * f);
    invalidate();
}

// Copies the coordinate and legal-marker settings along with the theme, so one call brings the
// view in line with save_. An equipped look takes precedence over the saved theme id.
void GameController::applyTheme() {
    view_.theme = themeInForce(play_.lookTheme, save_.theme);
    view_.coords = save_.settings.coords;
    view_.showLegal = save_.settings.legal;
    invalidate();
}

// The hint counts only while it has time left; view_.hint can stay set after the arrow has faded
// and would otherwise keep the loop awake.
bool GameController::animating() const {
    return view_.slide || view_.drag || (view_.hint && view_.hintT > 0) || view_.wrongT > 0;
}

void GameController::invalidate() {
    // Marked before the early return, so a change made while the images load or a frame is pending
    // is still painted by the next frame. frameRequested_ keeps repeated calls from piling up
    // requests.
    dirty_ = true;
    if (!framesRunning_ || frameRequested_) return;
    // Waking from idle: count the first frame's time from now, as a loop that
    // never stopped would have.
    previousFrame_ = deps_.scheduler.now();
    frameRequested_ = true;
    deps_.host.requestFrame();
}

// t is in milliseconds on the same clock as scheduler.now(), because previousFrame_ takes values
// from both.
void GameController::frame(double t) {
    frameRequested_ = false;
    double dt = std::max(0.0, (t - previousFrame_) / 1000);
    previousFrame_ = t;
    // After a stall of 2500 ms the step is 0.1 s, not 2.5 s, so a slide of 0.22 s is not skipped
    // in a single frame.
    dt = std::min(dt, 0.1);
    if (!framesRunning_) return;
    if (dirty_ || animating()) {
        // Cleared before painting, so that an invalidate() made during the paint is not lost.
        dirty_ = false;
        deps_.host.paint(dt);
    }
    // Keep the loop going while something moves; an idle board asks for no
    // frames.
    if (animating()) {
        frameRequested_ = true;
        deps_.host.requestFrame();
    }
}

// Saves on hiding, because the program may be ended without another call arriving.
void GameController::hidden() {
    storeGame();
}

// ---- plays ----

void GameController::resetPlay(const std::string& fen) {
    // Raised first: from here on, timers and replies of the former play fail their token check.
    ++play_.playToken;
    play_.thinking = false;
    play_.busy = false;
    // With no hint on record, a late reply to an earlier one cannot clear the busy flag of the new
    // play.
    busyHint_ = 0;
    play_.pos.load(fen);
    // The starting position is kept beside the move list because saved games and engine requests
    // are both expressed as startFen plus moves.
    play_.startFen = fen;
    if (!play_.pos.hasBothKings()) {
        // Only a damaged stored game can get here; it restarts from the initial
        // position.
        play_.pos.load(START_FEN);
        play_.startFen = std::string(START_FEN);
    }
    play_.moves.clear();
    play_.ended = false;
    // The view points at the controller's own position, so later moves show without assigning it
    // again. Being non-null also marks that a play is on display.
    view_.pos = &play_.pos;
    view_.selected = -1;
    view_.targets.clear();
    view_.lastMove = 0;
    stopBoardMotion();
    play_.promoChoices.clear();
    invalidate();
}

// Used when the position is replaced or leaves the screen. A leftover slide or flash would show
// squares of the old position, and animating() would go on asking for frames.
void GameController::stopBoardMotion() {
    view_.slide.reset();
    view_.drag.reset();
    view_.hint.reset();
    view_.hintT = 0;
    view_.wrongT = 0;
    view_.wrongSq = -1;
}

// Expects resetPlay to have loaded the starting position. Each text is read against the position
// reached so far, so order matters, and moves are made directly, without sound, slide or end
// check.
void GameController::replay(const std::vector<std::string>& storedMoves) {
    for (const std::string& text : storedMoves) {
        const Move m = play_.pos.fromUci(text);
        if (!m) continue;  // a text that names no legal move here is skipped
        play_.pos.make(m);
        play_.moves.push_back(Position::uci(m));
        view_.lastMove = m;
    }
}

// Starts a new game, or continues one when stored is given. The side and level come from the
// arguments, while the position and moves come from the stored game.
void GameController::startAi(int level, bool black, const std::optional<StoredGame>& stored) {
    deps_.audio.unlock();
    play_.mode = "ai";
    play_.level = clampLevel(level);
    play_.humanSide = black ? BLACK : WHITE;
    resetPlay(stored ? stored->fen : std::string(START_FEN));
    if (stored) replay(stored->moves);
    view_.flipped = play_.humanSide == BLACK;
    screens_->showHud("vs " + levelName(), "ai");
    relayout();
    refreshHud();
    // Resumed games are not counted again.
    if (!stored) ++save_.games;
    // Covers both a human playing black from the initial position and a game stored while the
    // computer was to move.
    if (play_.pos.side != play_.humanSide)
        afterInPlay(GameTimings::FIRST_MOVE, [this] { computerMove(); });
}

void GameController::startFriend(const std::optional<StoredGame>& stored) {
    deps_.audio.unlock();
    play_.mode = "friend";
    resetPlay(stored ? stored->fen : std::string(START_FEN));
    if (stored) replay(stored->moves);
    // Read after the replay, since the side to move depends on the moves made.
    view_.flipped = save_.settings.flip && play_.pos.side == BLACK;
    screens_->showHud("Two players", "friend");
    relayout();
    refreshHud();
}

void GameController::startPuzzle(int set, int index) {
    if (puzzles_)
        puzzles_->startPuzzle(set, index);
    else
        menu();
}

void GameController::startDaily() {
    if (puzzles_)
        puzzles_->startDaily();
    else
        menu();
}

// An empty label means there is nothing to resume. The count passed on is in half-moves, which
// resumeText converts.
std::string GameController::resumeLabel() const {
    if (!save_.game) return "";
    const StoredGame& game = *save_.game;
    return resumeText(game.mode, std::string(LEVELS[clampLevel(game.level)].name),
                      static_cast<int>(game.moves.size()));
}

void GameController::writeSaved() {
    writeSave(deps_.store, save_);
}

// Puzzles, ended plays and plays without a move leave save_.game as it is, so merely opening a new
// game does not replace the one that can be resumed. The record itself is written in every case.
void GameController::storeGame() {
    if ((play_.mode == "ai" || play_.mode == "friend") && !play_.ended && !play_.moves.empty())
        save_.game = StoredGame{play_.mode, play_.level, play_.humanSide == BLACK ? 1 : 0,
                                play_.startFen, play_.moves};
    writeSaved();
}

// ---- moves ----

void GameController::clearSelection() {
    view_.selected = -1;
    view_.targets.clear();
    invalidate();
}

// Makes a legal move and prepares its slide and sound. Ending the play, storing it and refreshing
// the HUD are left to the caller.
void GameController::makeMove(Move move) {
    Position& pos = play_.pos;
    const int from = moveFrom(move);
    const int to = moveTo(move);
    // Read before pos.make, which empties the origin square.
    const int moving = pos.b[from];
    play_.moves.push_back(Position::uci(move));
    pos.make(move);
    // The piece is taken from the destination after the move, so a promoting pawn slides as the
    // piece it becomes.
    view_.slide = Slide{pos.b[to] ? pos.b[to] : moving, from, to, 0};
    view_.lastMove = move;
    view_.selected = -1;
    view_.targets.clear();
    view_.hint.reset();
    // One sound per move, the first match winning: a promotion that captures and gives check plays
    // "check", and without the check it plays "promote".
    const char* sound = "move";
    if (pos.inCheck())
        sound = "check";
    else if (movePromo(move))
        sound = "promote";
    else if (moveFlags(move) & FLAG_CASTLE)
        sound = "castle";
    else if (moveFlags(move) & FLAG_CAPTURE)
        sound = "capture";
    deps_.audio.play(sound);
    invalidate();
}

// Entry point for the human's moves. Puzzle and daily moves are only handed on for judging here,
// not made. While a hint is pending, busy rejects the move, so the position the engine was asked
// about stays put.
void GameController::commitMove(Move move) {
    if (play_.ended || play_.busy) return;
    if (play_.mode == "puzzle" || play_.mode == "daily") {
        if (puzzles_) puzzles_->judgePuzzleMove(move);
        return;
    }
    makeMove(move);
    refreshHud();
    // endGame has already written the record, so a finished play needs no board turn, no storing
    // and no reply.
    if (checkEnd()) return;
    if (play_.mode == "friend" && save_.settings.flip) {
        // Checks the mode and the end of the play rather than the token: a
        // take-back in between has already turned the board the same way.
        later(GameTimings::BOARD_TURN, [this] {
            if (play_.mode != "friend" || play_.ended) return;
            view_.flipped = play_.pos.side == BLACK;
            relayout();
            refreshHud();
        });
    }
    // Stored before the computer answers. Resuming from this point finds the computer to move, and
    // startAi schedules the reply.
    storeGame();
    if (play_.mode == "ai") afterInPlay(GameTimings::REPLY, [this] { computerMove(); });
}

// The conditions are checked again because this runs from timers, and the play may have ended or
// the turn changed since it was scheduled.
void GameController::computerMove() {
    if (play_.mode != "ai" || play_.ended || play_.pos.side == play_.humanSide) return;
    play_.thinking = true;
    refreshHud();
    // A token of its own makes any earlier request stale. undo, menu and a new start raise it
    // again, which discards this request in turn.
    const std::uint64_t token = ++play_.playToken;
    const double asked = deps_.scheduler.now();

    EngineRequest request = playRequest(play_, "move");
    request.level = play_.level;
    // Variation is asked for only while fewer than eight half-moves have been made since the
    // starting position.
    request.vary = play_.moves.size() < 8;
    std::weak_ptr<bool> alive = alive_;
    deps_.engine.ask(request, [this, alive, token, asked](const EngineReply& reply) {
        if (auto a = alive.lock(); !a || !*a) return;
        // The move text is copied because show may run from a timer, after the reply reference is
        // no longer valid. It checks the token itself, so later() is enough to delay it.
        auto show = [this, token, move = reply.move] {
            if (play_.playToken != token || play_.ended) return;
            play_.thinking = false;
            // An empty text, or one that names no legal move, makes no move; thinking is already
            // off, and the HUD is refreshed to say so.
            const Move m = move.empty() ? 0 : play_.pos.fromUci(move);
            if (!m) {
                refreshHud();
                return;
            }
            makeMove(m);
            refreshHud();
            if (!checkEnd()) storeGame();
        };
        // Holds back quick answers. If the minimum were 500 ms, a reply after 180 ms would wait
        // another 320 ms, and one after 700 ms would be shown at once.
        const double wait = GameTimings::MIN_THINK - (deps_.scheduler.now() - asked);
        if (wait > 0)
            later(wait, std::move(show));
        else
            show();
    });
}

// ---- callbacks of the screens ----

void GameController::newAi(int level, int colour) {
    // Colour 0 is white, 1 is black and 2 draws one of them with equal chance.
    if (colour == 2) colour = deps_.random() < 0.5 ? 0 : 1;
    startAi(level, colour == 1, std::nullopt);
}

// A position without both kings, or one already over, is refused before anything is touched, so
// the current play goes on when this returns false.
bool GameController::playFrom(const std::string& fen, int level, int colour) {
    Position probe(fen);
    if (!probe.hasBothKings() || !probe.status().empty()) return false;
    if (colour == 2) colour = deps_.random() < 0.5 ? 0 : 1;
    // A stored game with an empty move list makes startAi begin from this position instead of the
    // initial one.
    StoredGame from{"ai", clampLevel(level), colour == 1 ? 1 : 0, fen, {}};
    startAi(level, colour == 1, from);
    ++save_.games;  // a new game, though it starts from a stored position
    return true;
}

void GameController::friendGame() {
    startFriend(std::nullopt);
}

void GameController::puzzle(int set, int index) {
    startPuzzle(set, index);
}

void GameController::daily() {
    startDaily();
}

void GameController::resume() {
    if (!save_.game) {
        menu();
        return;
    }
    const StoredGame stored = *save_.game;  // the start may store over it
    if (stored.mode == "ai")
        startAi(stored.level, stored.color != 0, stored);
    else
        startFriend(stored);
}

void GameController::persist() {
    writeSaved();
    deps_.audio.setSound(save_.settings.sound);
    deps_.audio.setMusic(save_.settings.music);
    if (!save_.settings.music) deps_.audio.stopMusic();
}

void GameController::menu() {
    // Drops the pending computer move, hint arrow and result screen of the play being left.
    ++play_.playToken;
    // Must precede setting ended, as storeGame skips ended plays. The resume label below is then
    // built from the game just stored.
    storeGame();
    play_.ended = true;
    view_.pos = nullptr;
    stopBoardMotion();
    view_.selected = -1;
    view_.targets.clear();
    play_.promoChoices.clear();
    deps_.audio.stopMusic();
    screens_->showMenu(resumeLabel());
    invalidate();
}

// Against the computer it goes back to the human's turn; between two players it takes back one
// half-move. Other modes have no take-back.
void GameController::undo() {
    if (play_.ended || play_.busy) return;
    Position& pos = play_.pos;
    const bool vsComputer = play_.mode == "ai";
    // Keeps the position's history and the move list in step; callers make sure the list is not
    // empty.
    auto takeBack = [&] {
        pos.undo();
        play_.moves.pop_back();
    };
    if (vsComputer) {
        ++play_.playToken;
        play_.thinking = false;
        // On the human's turn both the computer's reply and the human's move go; while the
        // computer is to move, only the human's. If the computer's opening is the sole move, 2 is
        // cut to 1.
        int n = pos.side == play_.humanSide ? 2 : 1;
        n = std::min<int>(n, static_cast<int>(play_.moves.size()));
        for (int i = 0; i < n; ++i) takeBack();
        if (pos.side != play_.humanSide && !play_.moves.empty()) takeBack();
    } else if (play_.mode == "friend") {
        if (play_.moves.empty()) return;
        takeBack();
        if (save_.settings.flip) view_.flipped = pos.side == BLACK;
        relayout();
    } else {
        return;
    }
    view_.lastMove = pos.hist.empty() ? 0 : pos.hist.back().m;
    view_.selected = -1;
    view_.targets.clear();
    view_.hint.reset();
    // The moved piece is back on its square; an unfinished slide or drag would
    // show it elsewhere.
    view_.slide.reset();
    view_.drag.reset();
    play_.promoChoices.clear();
    refreshHud();
    storeGame();
    // Reached when the computer's own first move was taken back; it has to move again or the play
    // would stand still.
    if (vsComputer && pos.side != play_.humanSide)
        afterInPlay(GameTimings::AFTER_UNDO, [this] { computerMove(); });
    invalidate();
}

void GameController::hint() {
    if (play_.ended || play_.busy || play_.thinking) return;
    // True means the puzzle side has dealt with the hint; otherwise the engine is asked as in an
    // ordinary game.
    if ((play_.mode == "puzzle" || play_.mode == "daily") && puzzles_ && puzzles_->puzzleHint())
        return;
    play_.busy = true;
    // The serial identifies the request and the token identifies the play. Both are needed: the
    // first decides who may clear busy, the second whether the arrow still fits the board.
    const std::uint64_t serial = ++hintSerial_;
    busyHint_ = serial;
    refreshHud();
    const std::uint64_t token = play_.playToken;
    EngineRequest request = playRequest(play_, "hint");
    request.timeMs = GameTimings::HINT_BUDGET;
    std::weak_ptr<bool> alive = alive_;
    deps_.engine.ask(request, [this, alive, token, serial](const EngineReply& reply) {
        if (auto a = alive.lock(); !a || !*a) return;
        // Only the request that set `busy` clears it: a play started meanwhile
        // may have a hint of its own waiting.
        if (busyHint_ == serial) {
            play_.busy = false;
            busyHint_ = 0;
        }
        if (play_.playToken != token) return;
        const Move m = reply.move.empty() ? 0 : play_.pos.fromUci(reply.move);
        if (m) showHint(m);
        refreshHud();
        invalidate();
    });
}

// The arrow gets three seconds. Setting hintT makes animating() true, but the caller must
// invalidate() to wake an idle loop.
void GameController::showHint(Move m) {
    view_.hint = std::pair{moveFrom(m), moveTo(m)};
    view_.hintT = 3;
    deps_.audio.play("hint");
}

void GameController::flip() {
    view_.flipped = !view_.flipped;
    relayout();
    refreshHud();
}

// The dialog closes even if the play is already over. Puzzles cannot be resigned.
void GameController::resign() {
    screens_->close();
    if (play_.ended) return;
    if (play_.mode == "ai")
        endGame("resign-human");
    else if (play_.mode == "friend")
        endGame("resign-side");
}

// Keeps the side the human actually had, so a colour drawn at random is not drawn again.
void GameController::again() {
    if (play_.mode == "ai")
        startAi(play_.level, play_.humanSide == BLACK, std::nullopt);
    else if (play_.mode == "friend")
        startFriend(std::nullopt);
    else if (play_.mode == "daily")
        startDaily();
    else
        startPuzzle(play_.puzzleSet, play_.puzzleIndex);
}

void GameController::next() {
    if (play_.mode == "puzzle" && puzzles_)
        puzzles_->next();
    else
        menu();
}

// The choices are cleared before the move is committed, so each set serves once. A type without a
// match leaves chosen at 0 and nothing is played.
void GameController::promote(int type) {
    Move chosen = 0;
    for (Move m : play_.promoChoices)
        if (movePromo(m) == type) chosen = m;
    play_.promoChoices.clear();
    // The choices belong to the position they were made in; never make a stale
    // one.
    if (chosen && play_.pos.legal().contains(chosen)) commitMove(chosen);
}

void GameController::setTheme() {
    applyTheme();
}

// Sends the start and all moves rather than the current position, which gives the engine the
// game's history. Level, variation and time keep their defaults unless the caller sets them.
EngineRequest playRequest(const PlayState& play, std::string kind) {
    EngineRequest request;
    request.kind = std::move(kind);
    request.fen = play.startFen;
    request.moves = play.moves;
    return request;
}

}  // namespace hollmar
