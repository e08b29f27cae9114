// Attack test, pseudo-legal generation, make/undo, legality and game status.
#include "attack.h"
#include "hollmar/core/position.h"

namespace hollmar {

namespace {

// A piece's moves are at most 27 (a queen in the open); the generator stops before a
// piece whose moves might not fit.
constexpr int MAX_PIECE_MOVES = 28;

// Each promoting push or capture emits four move words in this order, so a pawn with a push and
// both captures open adds 12.
constexpr int PROMO_ORDER[4] = {QUEEN, ROOK, BISHOP, KNIGHT};

template <int Us>
struct PawnGeometry;
template <>
struct PawnGeometry<WHITE> {
    // Ranks count from 0 and the capture steps are named by file: from e4 (52), capLeft 15 reaches
    // d5 (67) and capRight 17 reaches f5 (69).
    static constexpr int forward = 16, capLeft = 15, capRight = 17, doubleRank = 1, promoRank = 7;
};
template <>
struct PawnGeometry<BLACK> {
    static constexpr int forward = -16, capLeft = -17, capRight = -15, doubleRank = 6,
                         promoRank = 0;
};

// With CapturesOnly, plain pushes are dropped but promoting pushes stay.
template <int Us, bool CapturesOnly>
inline void genPawn(const Position& p, int sq, MoveList& list) {
    using G = PawnGeometry<Us>;
    constexpr int Them = Us ^ 8;
    const auto& b = p.b;
    const int f = sq + G::forward;
    if (onBoard(f) && b[f] == 0) {
        if (rankOf(f) == G::promoRank) {
            for (int promo : PROMO_ORDER) list.push_back(packMove(sq, f, promo));
        } else if (!CapturesOnly) {
            list.push_back(packMove(sq, f));
            // Reached only when the square in front is empty, so a double step cannot jump a
            // piece.
            const int ff = f + G::forward;
            if (rankOf(sq) == G::doubleRank && b[ff] == 0)
                list.push_back(packMove(sq, ff, 0, FLAG_DOUBLE));
        }
    }
    for (int step : {G::capLeft, G::capRight}) {
        // The 0x88 test also stops wrapping at the edge files: h4 (55) plus 17 is 72, which has
        // bit 8 set and is refused instead of landing on another file.
        const int t = sq + step;
        if (!onBoard(t)) continue;
        const int code = b[t];
        if (code != 0 && pieceColor(code) == Them) {
            if (rankOf(t) == G::promoRank) {
                for (int promo : PROMO_ORDER) list.push_back(packMove(sq, t, promo, FLAG_CAPTURE));
            } else {
                list.push_back(packMove(sq, t, 0, FLAG_CAPTURE));
            }
        } else if (t == p.ep && code == 0) {
            // In play the en passant square is always empty; the test only keeps a stray
            // square from a loaded text from turning into a capture of one's own piece.
            list.push_back(packMove(sq, t, 0, FLAG_CAPTURE | FLAG_EP));
        }
    }
}

template <int Us, bool CapturesOnly, std::size_t N>
inline void genSteps(const Position& p, int sq, const std::array<int, N>& steps, MoveList& list) {
    constexpr int Them = Us ^ 8;
#pragma GCC unroll 8
    for (int step : steps) {
        const int t = sq + step;
        if (!onBoard(t)) continue;
        const int code = p.b[t];
        if (code == 0) {
            if (!CapturesOnly) list.push_back(packMove(sq, t));
        } else if (pieceColor(code) == Them) {
            list.push_back(packMove(sq, t, 0, FLAG_CAPTURE));
        }
    }
}

template <int Us, bool CapturesOnly, std::size_t N>
inline void genSlides(const Position& p, int sq, const std::array<int, N>& dirs, MoveList& list) {
    constexpr int Them = Us ^ 8;
#pragma GCC unroll 8
    // Each ray runs over empty squares until the board edge or the first piece, which is added as
    // a capture if hostile and ends the ray either way.
    for (int dir : dirs) {
        for (int t = sq + dir; onBoard(t); t += dir) {
            const int code = p.b[t];
            if (code == 0) {
                if (!CapturesOnly) list.push_back(packMove(sq, t));
                continue;
            }
            if (pieceColor(code) == Them) list.push_back(packMove(sq, t, 0, FLAG_CAPTURE));
            break;
        }
    }
}

// make() tests just the king's final square, so the start and crossing squares have to be tested
// here. The perft counter also relies on this, as it accepts castling moves without a test of its
// own.
template <int Us>
inline void genCastles(const Position& p, int sq, MoveList& list) {
    constexpr int Them = Us ^ 8;
    const auto& b = p.b;
    if (Us == WHITE) {
        if (sq != SQ_E1) return;
        // The right alone is not enough: the rook's presence is checked too, because make() moves
        // whatever stands on the corner.
        if ((p.castle & CASTLE_WK) && b[SQ_F1] == 0 && b[SQ_G1] == 0 && b[SQ_H1] == ROOK &&
            !detail::attacked(p.b.data(), SQ_E1, Them) &&
            !detail::attacked(p.b.data(), SQ_F1, Them) &&
            !detail::attacked(p.b.data(), SQ_G1, Them))
            list.push_back(packMove(SQ_E1, SQ_G1, 0, FLAG_CASTLE));
        // The b-file square must be empty for the rook to pass, but it may be attacked since the
        // king does not cross it.
        if ((p.castle & CASTLE_WQ) && b[SQ_D1] == 0 && b[SQ_C1] == 0 && b[SQ_B1] == 0 &&
            b[SQ_A1] == ROOK && !detail::attacked(p.b.data(), SQ_E1, Them) &&
            !detail::attacked(p.b.data(), SQ_D1, Them) &&
            !detail::attacked(p.b.data(), SQ_C1, Them))
            list.push_back(packMove(SQ_E1, SQ_C1, 0, FLAG_CASTLE));
    } else {
        if (sq != SQ_E8) return;
        if ((p.castle & CASTLE_BK) && b[SQ_F8] == 0 && b[SQ_G8] == 0 &&
            b[SQ_H8] == (ROOK | BLACK) && !detail::attacked(p.b.data(), SQ_E8, Them) &&
            !detail::attacked(p.b.data(), SQ_F8, Them) &&
            !detail::attacked(p.b.data(), SQ_G8, Them))
            list.push_back(packMove(SQ_E8, SQ_G8, 0, FLAG_CASTLE));
        if ((p.castle & CASTLE_BQ) && b[SQ_D8] == 0 && b[SQ_C8] == 0 && b[SQ_B8] == 0 &&
            b[SQ_A8] == (ROOK | BLACK) && !detail::attacked(p.b.data(), SQ_E8, Them) &&
            !detail::attacked(p.b.data(), SQ_D8, Them) &&
            !detail::attacked(p.b.data(), SQ_C8, Them))
            list.push_back(packMove(SQ_E8, SQ_C8, 0, FLAG_CASTLE));
    }
}

template <int Us, bool CapturesOnly>
void genAll(const Position& p, MoveList& list) {
    // Squares are visited from a1 upwards, which fixes the generation order. At index 8 the jump
    // gives 15 and the loop's own increment then lands on 16, which is a2.
    for (int sq = 0; sq < 128; ++sq) {
        if (!onBoard(sq)) {
            sq += 7;  // skip the off-board half of the rank
            continue;
        }
        const int code = p.b[sq];
        if (code == 0 || pieceColor(code) != Us) continue;
        // Up to 356 moves already listed leave room for 28 more in the 384 slots. The count
        // includes moves the caller had in the list beforehand, since nothing here clears it.
        if (list.size() > MoveList::CAPACITY - MAX_PIECE_MOVES) return;
        switch (pieceType(code)) {
            case PAWN:
                genPawn<Us, CapturesOnly>(p, sq, list);
                break;
            case KNIGHT:
                genSteps<Us, CapturesOnly>(p, sq, KNIGHT_OFFSETS, list);
                break;
            case BISHOP:
                genSlides<Us, CapturesOnly>(p, sq, DIAG_OFFSETS, list);
                break;
            case ROOK:
                genSlides<Us, CapturesOnly>(p, sq, ORTHO_OFFSETS, list);
                break;
            case QUEEN:
                genSlides<Us, CapturesOnly>(p, sq, KING_OFFSETS, list);
                break;
            case KING:
                genSteps<Us, CapturesOnly>(p, sq, KING_OFFSETS, list);
                if (!CapturesOnly) genCastles<Us>(p, sq, list);
                break;
            default:
                break;
        }
    }
}

}  // namespace

bool Position::attacked(int s, int by) const {
    return detail::attacked(b.data(), s, by);
}

// Colour and mode are chosen once here, so the templates below this call carry no run-time test
// for either.
MoveList& Position::gen(MoveList& list, bool capturesOnly) const {
    if (side == WHITE) {
        capturesOnly ? genAll<WHITE, true>(*this, list) : genAll<WHITE, false>(*this, list);
    } else {
        capturesOnly ? genAll<BLACK, true>(*this, list) : genAll<BLACK, false>(*this, list);
    }
    return list;
}

bool Position::make(Move m) {
    const int from = moveFrom(m);
    const int to = moveTo(m);
    const int flags = moveFlags(m);
    const int promo = movePromo(m);
    const int c = side;
    const std::uint32_t oldH1 = h1;
    const std::uint32_t oldH2 = h2;

    // Pieces first, then the test: a refused move only has the board and the two hash
    // halves to put back, and leaves no history behind.
    const int p = take(from);
    int cap = 0;
    int capSquare = to;
    if (flags & FLAG_EP) {
        // The captured pawn stands behind the target: for e5xd6, to is 83 and the pawn is taken
        // from 67 (d5).
        capSquare = c == WHITE ? to - 16 : to + 16;
        cap = take(capSquare);
    } else if (b[to] != 0) {
        // The captured piece must be taken before put() writes the square, or its key would stay
        // in the hash.
        cap = take(to);
    }
    // The promo field holds a bare type, so the mover's colour is added.
    put(to, promo ? (promo | c) : p);
    int corner = 0, rookTo = 0;
    if (flags & FLAG_CASTLE) {
        castleRook(to, corner, rookTo);
        put(rookTo, take(corner));
    }
    // The tracked king square is not updated until the move is accepted, so a refusal has no king
    // record to restore.
    const int kingSquare = pieceType(p) == KING ? to : kings[c >> 3];
    if (detail::attacked(b.data(), kingSquare, c ^ 8)) {
        if (flags & FLAG_CASTLE) {
            b[corner] = b[rookTo];
            b[rookTo] = 0;
        }
        // The target is cleared before the captured piece is written, because in an ordinary
        // capture both are the same square. Direct board writes suffice here, as the hash halves
        // come back from their saved copies.
        b[to] = 0;
        b[capSquare] = static_cast<std::int8_t>(cap);
        b[from] = static_cast<std::int8_t>(p);
        h1 = oldH1;
        h2 = oldH2;
        return false;
    }

    // Castling rights, en passant square and clock are saved before the lines below change them.
    // The hash halves come from the saved copies because take() and put() have already altered h1
    // and h2.
    hist.push_back(HistoryEntry{m, cap, castle, ep, half, oldH1, oldH2});
    kings[c >> 3] = kingSquare;
    if (ep >= 0) {
        h1 ^= EP_KEYS_H1[ep & 7];
        h2 ^= EP_KEYS_H2[ep & 7];
    }
    // Masking both squares covers a king or rook leaving home and a rook captured at home. A rook
    // going h1xh8 with rights 15 gives 15 & 14 & 11 = 10, so both queen-side rights remain.
    const int newCastle = castle & CASTLE_MASK[from] & CASTLE_MASK[to];
    if (newCastle != castle) {
        h1 ^= CASTLE_KEYS_H1[castle] ^ CASTLE_KEYS_H1[newCastle];
        h2 ^= CASTLE_KEYS_H2[castle] ^ CASTLE_KEYS_H2[newCastle];
        castle = newCastle;
    }
    // The midpoint is the square jumped over: e2 (20) to e4 (52) gives 36, which is e3.
    ep = (flags & FLAG_DOUBLE) ? (from + to) >> 1 : -1;
    if (ep >= 0) {
        h1 ^= EP_KEYS_H1[ep & 7];
        h2 ^= EP_KEYS_H2[ep & 7];
    }
    half = (pieceType(p) == PAWN || cap != 0) ? 0 : half + 1;
    if (c == BLACK) ++full;
    side = c ^ 8;
    h1 ^= SIDE_KEY_H1;
    h2 ^= SIDE_KEY_H2;
    // One key is pushed per history entry, null moves included, so the undo functions can pop both
    // vectors together.
    keys.push_back(h1);
    return true;
}

// Takes back the latest make(); with no history it does nothing. A null move must go through
// undoNull() instead, since this function lowers the move number after Black's turn and makeNull()
// does not raise it.
void Position::undo() {
    if (hist.empty()) return;
    const HistoryEntry entry = hist.back();
    hist.pop_back();
    keys.pop_back();
    side ^= 8;
    const int c = side;
    const Move m = entry.m;
    const int from = moveFrom(m);
    const int to = moveTo(m);
    const int flags = moveFlags(m);

    // After a promotion the target holds the new piece, so the pawn is rebuilt from the mover's
    // colour.
    const int moved = movePromo(m) ? (PAWN | c) : b[to];
    b[to] = 0;
    b[from] = static_cast<std::int8_t>(moved);
    if (flags & FLAG_EP) {
        b[c == WHITE ? to - 16 : to + 16] = static_cast<std::int8_t>(entry.cap);
    } else if (entry.cap != 0) {
        b[to] = static_cast<std::int8_t>(entry.cap);
    }
    if (flags & FLAG_CASTLE) {
        int corner, rookTo;
        castleRook(to, corner, rookTo);
        b[corner] = b[rookTo];
        b[rookTo] = 0;
    }
    if (pieceType(moved) == KING) kings[c >> 3] = from;
    if (c == BLACK) --full;
    // These values are restored whole from the entry, which is why the board writes above bypass
    // put() and take().
    castle = entry.castle;
    ep = entry.ep;
    half = entry.half;
    h1 = entry.h1;
    h2 = entry.h2;
}

// Passes the turn without testing for check. The en passant right lapses, while castling rights,
// clock and move number stay as they are, so undoNull() does not restore those three.
void Position::makeNull() {
    hist.push_back(HistoryEntry{0, 0, castle, ep, half, h1, h2});
    if (ep >= 0) {
        h1 ^= EP_KEYS_H1[ep & 7];
        h2 ^= EP_KEYS_H2[ep & 7];
        ep = -1;
    }
    side ^= 8;
    h1 ^= SIDE_KEY_H1;
    h2 ^= SIDE_KEY_H2;
    keys.push_back(h1);
}

void Position::undoNull() {
    if (hist.empty()) return;
    const HistoryEntry entry = hist.back();
    hist.pop_back();
    keys.pop_back();
    side ^= 8;
    ep = entry.ep;
    h1 = entry.h1;
    h2 = entry.h2;
}

// Tries each pseudo-legal move on this position and takes it back, so the result keeps generation
// order and the position ends unchanged.
MoveList Position::legal() {
    MoveList pseudo;
    gen(pseudo);
    MoveList out;
    for (Move m : pseudo) {
        if (make(m)) {
            undo();
            out.push_back(m);
        }
    }
    return out;
}

bool Position::hasLegal() {
    MoveList pseudo;
    gen(pseudo);
    for (Move m : pseudo) {
        if (make(m)) {
            undo();
            return true;
        }
    }
    return false;
}

// Counts earlier occurrences of the current position, stepping two plies so that the same side is
// to move. The clock bounds the search, as positions before a capture or pawn move cannot recur.
// After both sides move a knight out and back twice from the start, there are 9 keys and half is
// 8; indices 4 and 0 match, giving 2.
int Position::repetitions() const {
    const int k = static_cast<int>(keys.size());
    const int stop = k - 1 - half;
    int count = 0;
    for (int i = k - 3; i >= 0 && i >= stop; i -= 2) {
        if (keys[i] == h1) ++count;
    }
    return count;
}

bool Position::insufficient() const {
    int minors = 0;
    bool knight = false, darkBishop = false, lightBishop = false;
    for (int sq = 0; sq < 128; ++sq) {
        if (!onBoard(sq)) continue;
        switch (pieceType(b[sq])) {
            case PAWN:
            case ROOK:
            case QUEEN:
                return false;
            case KNIGHT:
                knight = true;
                ++minors;
                break;
            // An even sum of rank and file is a dark square: a1 gives 0, h1 gives 7 and is light.
            case BISHOP:
                ((rankOf(sq) + fileOf(sq)) % 2 == 0 ? darkBishop : lightBishop) = true;
                ++minors;
                break;
            default:
                break;
        }
    }
    // A lone minor piece on the whole board, or none, cannot mate. With more, the material is
    // insufficient only if they are all bishops on one square colour, whichever side owns them.
    if (minors <= 1) return true;
    return !knight && !(darkBishop && lightBishop);
}

// Having no legal move is decided first, so a mate delivered on the hundredth half-move is still a
// checkmate.
std::string Position::status() {
    if (hasLegal()) {
        if (half >= 100) return "fifty";
        // The count leaves out the current position, so 2 means its third occurrence.
        if (repetitions() >= 2) return "repetition";
        if (insufficient()) return "material";
        return "";
    }
    return inCheck() ? "checkmate" : "stalemate";
}

}  // namespace hollmar
