/*
 * Turns a position text into a normalized FEN for standard chess, or into an error sentence for
 * the user. Placement, kings and side to move must be right, whereas castling rights and en
 * passant squares that do not fit the board are dropped and bad clocks replaced by defaults. The
 * board array filled from the first field is what the later castling and en passant steps test
 * against. A Position is built from the cleaned text only after those steps, and its own FEN is
 * the result.
 */
#include "hollmar/games/fen_check.h"

#include <array>
#include <vector>

#include "hollmar/core/position.h"

namespace hollmar::games {
namespace {

// The pieces are views into `text`, which must stay alive while they are used. Collecting stops at
// seven, enough for checkFen to see that there are more than six.
std::vector<std::string_view> fields(std::string_view text) {
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i < text.size() && out.size() < 7) {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
        const std::size_t start = i;
        while (i < text.size() && text[i] != ' ' && text[i] != '\t') ++i;
        if (i > start) out.push_back(text.substr(start, i - start));
    }
    return out;
}

// A clock field: digits only, at most 5 of them; otherwise the default.
int clockOr(std::string_view text, int fallback, int least) {
    // Five digits keep v at 99999 or less, so it cannot overflow. A value below `least` also gives
    // the default: a move number of 0 becomes 1.
    if (text.empty() || text.size() > 5) return fallback;
    int v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return fallback;
        v = v * 10 + (c - '0');
    }
    return v < least ? fallback : v;
}

FenCheck bad(std::string why) {
    FenCheck out;
    out.error = std::move(why);
    return out;
}

}  // namespace

FenCheck checkFen(std::string_view text) {
    if (text.size() > 200) return bad("the position is not a FEN");
    const auto f = fields(text);
    if (f.size() < 4 || f.size() > 6) return bad("the position is not a FEN");

    // Squares are rank * 8 + file, so e1 is 4 and e8 is 60; 0 marks an empty square.
    std::array<char, 64> board{};  // rank 0 first
    int rank = 7;
    int file = 0;
    int kings[2] = {0, 0};
    for (char c : f[0]) {
        if (c == '/') {
            // A rank must be full before its slash, and a slash after the last rank would start a
            // ninth.
            if (file != 8 || rank == 0) return bad("the position's ranks are not 8 by 8");
            --rank;
            file = 0;
        } else if (c >= '1' && c <= '8') {
            file += c - '0';
            if (file > 8) return bad("the position's ranks are not 8 by 8");
        } else if (std::string_view("pnbrqkPNBRQK").find(c) != std::string_view::npos) {
            if (file >= 8) return bad("the position's ranks are not 8 by 8");
            if ((c == 'p' || c == 'P') && (rank == 0 || rank == 7))
                return bad("the position has a pawn on the first or last rank");
            if (c == 'K') ++kings[0];
            if (c == 'k') ++kings[1];
            board[rank * 8 + file++] = c;
        } else {
            return bad("the position is not a FEN");
        }
    }
    // Catches a text that ends early, with ranks missing or the last one incomplete.
    if (rank != 0 || file != 8) return bad("the position's ranks are not 8 by 8");
    if (kings[0] != 1 || kings[1] != 1) return bad("the position needs one king of each colour");
    if (f[1] != "w" && f[1] != "b") return bad("the position's side to move is not w or b");
    const bool white = f[1] == "w";

    // Castling: standard letters whose king and rook stand at home; anything naming other
    // rook files (or kings off the e-file with rights) is Chess960.
    std::string castle;
    if (f[2] != "-") {
        for (char c : f[2]) {
            const bool upper = c >= 'A' && c <= 'Z';
            const char lower = upper ? static_cast<char>(c - 'A' + 'a') : c;
            const int home = upper ? 0 : 7;
            const char king = upper ? 'K' : 'k';
            const char rook = upper ? 'R' : 'r';
            // File letters are how Chess960 positions name their castling rooks. `variant` lets
            // the caller tell this refusal from a malformed text.
            if (lower >= 'a' && lower <= 'h') {
                FenCheck v = bad("the position is set up for Chess960");
                v.variant = true;
                return v;
            }
            if (lower != 'k' && lower != 'q')
                return bad("the position's castling rights are unreadable");
            const int corner = lower == 'k' ? 7 : 0;
            // A right whose king stands elsewhere on its home rank is taken as Chess960; if the
            // king has left that rank, the right is merely dropped.
            if (board[home * 8 + 4] != king) {
                bool kingOnHomeRank = false;
                for (int x = 0; x < 8; ++x) kingOnHomeRank |= board[home * 8 + x] == king;
                if (kingOnHomeRank) {
                    FenCheck v = bad("the position is set up for Chess960");
                    v.variant = true;
                    return v;
                }
                continue;  // no king at home: the right cannot be, drop it
            }
            // Without a rook in the corner the right is dropped; a repeated letter is kept once.
            if (board[home * 8 + corner] != rook) continue;
            if (castle.find(c) == std::string::npos) castle += c;
        }
    }
    // Written in the usual order.
    std::string ordered;
    for (char c : std::string_view("KQkq"))
        if (castle.find(c) != std::string::npos) ordered += c;
    if (ordered.empty()) ordered = "-";

    // En passant: kept only where a pawn of the side that just moved stands in front of it.
    std::string ep = "-";
    if (f[3] != "-" && f[3].size() == 2 && f[3][0] >= 'a' && f[3][0] <= 'h') {
        const int x = f[3][0] - 'a';
        const int y = f[3][1] - '1';
        const int pawnRank = white ? 4 : 3;
        const char pawn = white ? 'p' : 'P';
        // With White to move, "e6" needs a black pawn on e5 (index 36) and an empty e6 (index 44).
        // A square that fails this, even "e9", becomes "-" and is no error.
        if (y == (white ? 5 : 2) && board[pawnRank * 8 + x] == pawn && board[y * 8 + x] == 0)
            ep = std::string(f[3]);
    } else if (f[3] != "-") {
        return bad("the position's en passant square is unreadable");
    }

    // Both clocks may be left out and then read as 0 and 1.
    const int half = clockOr(f.size() > 4 ? f[4] : "", 0, 0);
    const int full = clockOr(f.size() > 5 ? f[5] : "", 1, 1);
    std::string fen = std::string(f[0]) + " " + std::string(f[1]) + " " + ordered + " " + ep + " " +
                      std::to_string(half) + " " + std::to_string(full);
    const Position pos(fen);
    // XOR with BLACK gives the other side. If that side were in check, its king could be taken at
    // once, which no legal game reaches.
    if (pos.inCheck(pos.side ^ BLACK)) return bad("the side not to move is in check");

    FenCheck out;
    out.ok = true;
    out.fen = pos.fen();
    return out;
}

}  // namespace hollmar::games
