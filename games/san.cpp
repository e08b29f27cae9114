/*
 * Reads one move written in SAN, or as plain squares, against a given position. readSan strips the
 * marks, handles castling, then reduces the rest to a piece type, a target square and optional
 * origin and promotion, and looks for the legal moves that fit. Exactly one fit is the answer;
 * several are Ambiguous, none is Illegal, and text that does not have the shape of a move is
 * Unreadable.
 */
#include "hollmar/games/san.h"

#include <string>

namespace hollmar::games {
namespace {

bool isFile(char c) {
    return c >= 'a' && c <= 'h';
}
bool isRank(char c) {
    return c >= '1' && c <= '8';
}

// Gives 0 for a letter that names no promotion piece, king and pawn included.
int promoType(char c) {
    switch (c) {
        case 'N':
        case 'n':
            return KNIGHT;
        case 'B':
        case 'b':
            return BISHOP;
        case 'R':
        case 'r':
            return ROOK;
        case 'Q':
        case 'q':
            return QUEEN;
        default:
            return 0;
    }
}

// The king lands on the c file (index 2) when castling queen side, so any other castling move is
// the king side's. Searching the legal moves leaves the rights and checks to the position.
SanMove castle(Position& pos, bool queenSide) {
    for (Move m : pos.legal()) {
        if ((moveFlags(m) & FLAG_CASTLE) && (fileOf(moveTo(m)) == 2) == queenSide) return {m};
    }
    return {0, SanError::Illegal};
}

}  // namespace

SanMove readSan(Position& pos, std::string_view text) {
    // Marks after the move: check, mate, annotation signs, "e.p.".
    std::string s(text.substr(0, 16));
    if (text.size() > 16) return {0, SanError::Unreadable};
    if (s.size() >= 4 && s.compare(s.size() - 4, 4, "e.p.") == 0) s.resize(s.size() - 4);
    while (!s.empty() && (s.back() == '+' || s.back() == '#' || s.back() == '!' || s.back() == '?'))
        s.pop_back();
    if (s.empty()) return {0, SanError::Unreadable};

    if (s == "O-O" || s == "0-0" || s == "o-o") return castle(pos, false);
    if (s == "O-O-O" || s == "0-0-0" || s == "o-o-o") return castle(pos, true);

    int type = PAWN;
    std::size_t at = 0;
    // Only capitals name a piece: "bxc3" is a pawn from the b file, "Bxc3" a bishop.
    if (std::string_view("NBRQK").find(s[0]) != std::string_view::npos) {
        // The leading space shifts the index, so "N" gives 2 and "K" gives 6; this has to agree
        // with the piece constants.
        type = static_cast<int>(std::string_view(" PNBRQK").find(s[0]));
        at = 1;
    }
    // What is left: [from file][from rank][x|-|:]to-square[[=]promotion]
    std::string body;
    // Separators carry nothing the search needs: "exd5" becomes "ed5" and "e8=Q" becomes "e8Q".
    for (std::size_t i = at; i < s.size(); ++i) {
        const char c = s[i];
        if (c == 'x' || c == '-' || c == ':' || c == '=') continue;
        body += c;
    }
    int promo = 0;
    if (!body.empty() && promoType(body.back()) && body.size() >= 3 &&
        isRank(body[body.size() - 2])) {
        // "e8Q", "e8=Q", "e7e8q"; a lone "b" after a rank is a promotion too ("a1b" is no move).
        promo = promoType(body.back());
        body.pop_back();
    }
    if (body.size() < 2 || body.size() > 4) return {0, SanError::Unreadable};
    const std::size_t n = body.size();
    if (!isFile(body[n - 2]) || !isRank(body[n - 1])) return {0, SanError::Unreadable};
    const int to = makeSquare(body[n - 1] - '1', body[n - 2] - 'a');
    // -1 means not given. "Nbd7" sets only the file, "R1a3" only the rank, and a second file or
    // rank is Unreadable.
    int fromFile = -1;
    int fromRank = -1;
    for (std::size_t i = 0; i + 2 < n; ++i) {
        if (isFile(body[i]) && fromFile < 0)
            fromFile = body[i] - 'a';
        else if (isRank(body[i]) && fromRank < 0)
            fromRank = body[i] - '1';
        else
            return {0, SanError::Unreadable};
    }
    if (type != PAWN && promo) return {0, SanError::Unreadable};

    Move found = 0;
    int count = 0;
    for (Move m : pos.legal()) {
        const int from = moveFrom(m);
        if (moveTo(m) != to || pieceType(pos.b[from]) != type) continue;
        // Must match exactly, so "e8" without a piece does not pick a promotion for the writer and
        // ends as Illegal.
        if (movePromo(m) != promo) continue;
        if (fromFile >= 0 && fileOf(from) != fromFile) continue;
        if (fromRank >= 0 && rankOf(from) != fromRank) continue;
        // A king's two-square step is castling, written as such ("Kg1" is no castle here).
        if (moveFlags(m) & FLAG_CASTLE) continue;
        found = m;
        // The search goes on after a match to notice a second: with knights on b1 and f3 both able
        // to reach d2, "Nd2" is Ambiguous and "Nbd2" is not.
        ++count;
    }
    if (count == 1) return {found};
    if (count > 1) return {0, SanError::Ambiguous};
    // Written as squares, as some programs do: "e2e4", "e7e8q".
    if (type == PAWN && fromFile >= 0 && fromRank >= 0) {
        // "g1f3" has no piece letter, so the search above looked for a pawn and found none;
        // fromUci takes whatever piece stands on g1.
        const Move m = pos.fromUci(squareName(makeSquare(fromRank, fromFile)) + squareName(to) +
                                   (promo ? std::string(1, " pnbrqk"[promo]) : std::string()));
        if (m) return {m};
    }
    return {0, SanError::Illegal};
}

}  // namespace hollmar::games
