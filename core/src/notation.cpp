// Move text: UCI (the program's exchange form) and SAN (for display).
#include "hollmar/core/position.h"

namespace hollmar {

// A promotion adds a lower-case letter: e7 to e8 with a queen (5) reads index 4 and gives "e7e8q".
std::string Position::uci(Move m) {
    std::string text = squareName(moveFrom(m)) + squareName(moveTo(m));
    const int promo = movePromo(m);
    if (promo >= KNIGHT && promo <= QUEEN) text += " nbrq"[promo - 1];
    return text;
}

// Matching against the legal list supplies the flags the text lacks, and text that matches no
// legal move gives 0. Characters after the fifth are ignored.
Move Position::fromUci(std::string_view text) {
    if (text.size() < 4) return 0;
    const int from = squareIndex(text.substr(0, 2));
    const int to = squareIndex(text.substr(2, 2));
    int promo = 0;
    if (text.size() >= 5) {
        const auto at = std::string_view("nbrq").find(text[4]);
        // An unknown letter becomes 1, a pawn, which no generated move promotes to, so the search
        // fails.
        promo = at == std::string_view::npos ? 1 : static_cast<int>(at) + 2;
    }
    for (Move m : legal()) {
        if (moveFrom(m) == from && moveTo(m) == to && movePromo(m) == promo) return m;
    }
    return 0;
}

std::string Position::san(Move m) {
    // Only moves of the legal list have a text; anything else (a stale or made-up word)
    // gets the empty text rather than being made on the board.
    const MoveList moves = legal();
    if (m == 0 || !moves.contains(m)) return "";
    const int from = moveFrom(m);
    const int to = moveTo(m);
    const int flags = moveFlags(m);
    const int type = pieceType(b[from]);
    const bool capture = (flags & FLAG_CAPTURE) != 0;
    std::string text;

    if (flags & FLAG_CASTLE) {
        text = fileOf(to) == 6 ? "O-O" : "O-O-O";
    } else if (type == PAWN) {
        if (capture) {
            text += "abcdefgh"[fileOf(from)];
            text += 'x';
        }
        text += squareName(to);
        if (movePromo(m)) {
            text += '=';
            text += " NBRQ"[movePromo(m) - 1];
        }
    } else {
        // Rivals come from the legal list, so a pinned piece causes no ambiguity. The file is
        // preferred, then the rank, then the full square: with queens on e4, h4 and h1 all able to
        // reach e1, the one on h4 is written "Qh4e1".
        bool rivals = false, sameFile = false, sameRank = false;
        for (Move other : moves) {
            if (other == m || moveTo(other) != to) continue;
            const int otherFrom = moveFrom(other);
            if (pieceType(b[otherFrom]) != type) continue;
            rivals = true;
            if (fileOf(otherFrom) == fileOf(from)) sameFile = true;
            if (rankOf(otherFrom) == rankOf(from)) sameRank = true;
        }
        text += " PNBRQK"[type];
        if (rivals) {
            if (!sameFile) {
                text += "abcdefgh"[fileOf(from)];
            } else if (sameRank) {
                text += squareName(from);
            } else {
                text += static_cast<char>('1' + rankOf(from));
            }
        }
        if (capture) text += 'x';
        text += squareName(to);
    }

    if (make(m)) {
        // After make() the opponent is to move, so both calls ask about the opponent.
        if (inCheck()) text += hasLegal() ? '+' : '#';
        undo();
    }
    return text;
}

}  // namespace hollmar
