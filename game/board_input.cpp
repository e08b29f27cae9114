// Board input: turning pointer presses, drags and drops into selections and
// moves.
#include <algorithm>
#include <cmath>

#include "hollmar/game/game_controller.h"

namespace hollmar {
namespace {

// A press that moves further than this (logical pixels) is a drag, not a tap.
constexpr double DRAG_THRESHOLD = 6;

bool contains(const std::vector<int>& squares, int square) {
    return std::find(squares.begin(), squares.end(), square) != squares.end();
}

}  // namespace

bool GameController::canPick(int square) {
    const PlayState& p = play_;
    if (p.ended || p.busy || p.thinking || !view_.pos) return false;
    // While the promotion chooser waits, the pending move is the only one
    // allowed.
    if (!p.promoChoices.empty()) return false;
    if (!isBoardSquare(square)) return false;
    const int piece = p.pos.b[square];
    if (!piece || pieceColor(piece) != p.pos.side) return false;
    return p.mode == "friend" || p.pos.side == p.humanSide;
}

void GameController::selectSquare(int square) {
    view_.selected = square;
    view_.targets.clear();
    for (Move m : play_.pos.legal())
        if (moveFrom(m) == square) view_.targets.push_back(moveTo(m));
    invalidate();
}

bool GameController::tryMove(int from, int to) {
    std::vector<Move> found;
    for (Move m : play_.pos.legal())
        if (moveFrom(m) == from && moveTo(m) == to) found.push_back(m);
    if (found.empty()) return false;
    if (found.size() == 1) {
        commitMove(found.front());
        return true;
    }
    // A pawn reaching the last rank: one move per promotion piece.
    if (save_.settings.autoQueen) {
        for (Move m : found)
            if (movePromo(m) == QUEEN) commitMove(m);
        return true;
    }
    play_.promoChoices = found;
    clearSelection();
    screens_->showPromotion(play_.pos.side == BLACK);
    return true;
}

void GameController::pointerPress(double x, double y) {
    if (!view_.pos) return;
    deps_.audio.unlock();
    const int s = view_.squareAt(x, y);
    pressX_ = x;
    pressY_ = y;
    moved_ = false;
    if (view_.selected >= 0 && contains(view_.targets, s) && !canPick(s)) {
        tryMove(view_.selected, s);
    } else if (canPick(s)) {
        selectSquare(s);
        view_.drag = Drag{s, x, y};
        deps_.host.capturePointer();
    } else {
        clearSelection();
    }
    invalidate();
}

void GameController::pointerMove(double x, double y) {
    if (!view_.drag) return;
    view_.drag->x = x;
    view_.drag->y = y;
    if (std::hypot(x - pressX_, y - pressY_) > DRAG_THRESHOLD) moved_ = true;
    invalidate();
}

void GameController::pointerRelease(double x, double y) {
    if (!view_.drag) return;
    const int from = view_.drag->from;
    view_.drag.reset();
    invalidate();
    const int s = view_.squareAt(x, y);
    if (moved_ && s >= 0 && s != from && contains(view_.targets, s)) {
        // The dropped piece already stands where it was released: no slide.
        if (tryMove(from, s)) view_.slide.reset();
    }
}

void GameController::pointerCancel() {
    view_.drag.reset();
    invalidate();
}

}  // namespace hollmar
