/*
 * Proves forced mates by exhaustive recursion. canMate asks whether one attacking move works,
 * allRepliesLose whether every defence fails, and they call each other until a mate in one or a
 * count of zero ends the line. The move count drops only on the attacker's moves. Table and killer
 * moves persist between calls and only save time. Each search takes back the moves it makes, so
 * the caller's position comes back as it was.
 */
#include "mate_prover.h"

#include <algorithm>

namespace hollmar {

namespace {

// Table entries beyond this are dropped wholesale; a proof only needs a few thousand.
constexpr std::size_t TABLE_LIMIT = 4'000'000;

}  // namespace

// Packs 16 squares into each word, four bits apiece: square 17 goes to board[1], shifted left by
// 4.
MateProver::Key MateProver::keyOf(const Position& pos) {
    Key key;
    for (int square = 0; square < 64; ++square) {
        const std::uint64_t code =
            static_cast<std::uint8_t>(pos.b[makeSquare(square / 8, square % 8)]) & 15;
        key.board[square / 16] |= code << (4 * (square % 16));
    }
    key.side = pos.side;
    key.castle = pos.castle;
    key.ep = pos.ep;
    key.hash = (static_cast<std::uint64_t>(pos.h1) << 32) | pos.h2;
    return key;
}

bool MateProver::canMate(Position& pos, int n) {
    if (n <= 0) return false;
    const Key key = keyOf(pos);
    if (auto it = table_.find(key); it != table_.end()) {
        // Bounds carry over to other depths: a mate proven within 2 also answers n = 3, and a
        // failure at 3 also answers n = 2.
        if (it->second.mates <= n) return true;
        if (it->second.fails >= n) return false;
    }
    ++nodes_;
    MoveList moves = pos.legal();
    // Checks first: they end most mating lines and are the only moves that mate at once.
    Move ordered[MoveList::CAPACITY];
    int count = 0;
    int quiet = 0;
    Move quietMoves[MoveList::CAPACITY];
    bool result = false;
    for (Move m : moves) {
        pos.make(m);
        const bool check = pos.inCheck();
        const bool mate = check && !pos.hasLegal();
        pos.undo();
        if (mate) {
            result = true;
            break;
        }
        if (check)
            ordered[count++] = m;
        else
            quietMoves[quiet++] = m;
    }
    if (!result && n > 1) {
        for (int i = 0; i < quiet; ++i) ordered[count++] = quietMoves[i];
        Move& killer = mateKiller_[std::min(n, MAX_DEPTH - 1)];
        for (int i = 0; i < count; ++i) {
            if (ordered[i] == killer) {
                // Brings the killer to the front and shifts the moves before it back by one, so
                // the remaining checks stay ahead of the quiet moves.
                std::rotate(ordered, ordered + i, ordered + i + 1);
                break;
            }
        }
        for (int i = 0; i < count && !result; ++i) {
            pos.make(ordered[i]);
            // A move leaving the defender without moves and not in check is stalemate.
            if (pos.hasLegal() && allRepliesLose(pos, n - 1)) result = true;
            pos.undo();
            if (result) killer = ordered[i];
        }
    }
    // Clearing waits until the recursion is done, and the reference is taken after it, since a
    // clear would leave the reference dangling.
    if (table_.size() > TABLE_LIMIT) table_.clear();
    Bounds& bounds = table_[key];
    if (result)
        bounds.mates = static_cast<std::int8_t>(std::min<int>(bounds.mates, n));
    else
        bounds.fails = static_cast<std::int8_t>(std::max<int>(bounds.fails, n));
    return result;
}

// An empty reply list gives true, for stalemate as well as mate, so callers first make sure the
// defender has a legal move.
bool MateProver::allRepliesLose(Position& pos, int n) {
    ++nodes_;
    MoveList replies = pos.legal();
    Move& killer = refutationKiller_[std::min(n, MAX_DEPTH - 1)];
    for (int i = 0; i < replies.size(); ++i) {
        if (replies[i] == killer) {
            std::swap(replies[0], replies[i]);
            break;
        }
    }
    for (Move r : replies) {
        pos.make(r);
        const bool lost = canMate(pos, n);
        pos.undo();
        if (!lost) {
            killer = r;
            return false;
        }
    }
    return true;
}

bool MateProver::forcesMate(Position& pos, Move first, int n) {
    if (n <= 0 || !pos.make(first)) return false;
    bool result;
    // Without replies the game is over: mate if the defender is in check, otherwise stalemate,
    // which proves nothing.
    if (!pos.hasLegal())
        result = pos.inCheck();
    else
        result = n > 1 && allRepliesLose(pos, n - 1);
    pos.undo();
    return result;
}

MateAnalysis MateProver::analyse(Position& pos, int maxN, Move hint) {
    MateAnalysis analysis;
    for (int n = 1; n <= maxN; ++n) {
        // Depths rise from 1, so the first success is the shortest mate.
        if (canMate(pos, n)) {
            analysis.n = n;
            break;
        }
    }
    if (analysis.n == 0) return analysis;
    MoveList moves = pos.legal();
    for (int i = 0; i < moves.size(); ++i) {
        if (moves[i] == hint) {
            std::swap(moves[0], moves[i]);
            break;
        }
    }
    for (Move m : moves) {
        if (forcesMate(pos, m, analysis.n)) {
            analysis.keys.push_back(m);
            // Two keys already show that the solution is not unique.
            if (analysis.keys.size() >= 2) break;
        }
    }
    return analysis;
}

std::string MateProver::verify(const std::string& fen, int n, const std::string& move) {
    Position pos(fen);
    if (pos.fen() != fen) return "FEN does not read back as written: " + pos.fen();
    const Move stored = pos.fromUci(move);
    if (stored == 0 || !pos.legal().contains(stored)) return "move " + move + " is not legal";
    if (!forcesMate(pos, stored, n)) return move + " does not force mate in " + std::to_string(n);
    // Failure at n - 1 rules out every shorter mate too.
    if (n > 1 && canMate(pos, n - 1)) return "a shorter mate exists";
    for (Move m : pos.legal()) {
        if (m != stored && forcesMate(pos, m, n))
            return Position::uci(m) + " also forces mate in " + std::to_string(n);
    }
    return {};
}

}  // namespace hollmar
