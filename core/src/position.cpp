// Position record: construction, FEN reading and writing, hashing.
#include "hollmar/core/position.h"

namespace hollmar {

namespace {

// Room for the history of any real game or search, reserved up front so that make and
// makeNull never allocate in steady state.
constexpr std::size_t HISTORY_RESERVE = 1024;

// Clocks above this are clamped: a half-move clock or move number beyond it cannot come
// from a game, and the cap keeps later increments far from overflow.
constexpr int CLOCK_MAX = 1000000;

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// Next whitespace-separated field of text starting at pos; empty when none is left.
std::string_view nextField(std::string_view text, std::size_t& pos) {
    while (pos < text.size() && isSpace(text[pos])) ++pos;
    const std::size_t start = pos;
    while (pos < text.size() && !isSpace(text[pos])) ++pos;
    return text.substr(start, pos - start);
}

// A clock field counts only when it is a plain unsigned decimal number; anything else
// ("x", "-3", "1.5") gives the fallback. Huge values are clamped to CLOCK_MAX.
int readClock(std::string_view field, int fallback) {
    if (field.empty()) return fallback;
    long long value = 0;
    for (char c : field) {
        if (c < '0' || c > '9') return fallback;
        value = value * 10 + (c - '0');
        if (value > CLOCK_MAX) value = CLOCK_MAX;
    }
    return static_cast<int>(value);
}

}  // namespace

Position::Position(std::string_view fenText) {
    hist.reserve(HISTORY_RESERVE);
    keys.reserve(HISTORY_RESERVE + 1);
    load(fenText);
}

// Reads any text without failing. The program only loads FEN it wrote itself or built-in
// positions; for other text the rule is:
//   - placement: characters other than "/", digits and the letters of "pnbrqkPNBRQK" are
//     ignored; pieces beyond the h-file of a rank, and everything after the eighth "/"
//     run below rank 1, are dropped, so nothing is written outside the board;
//   - a missing king leaves its entry of `kings` at its home square (e1 / e8); a second
//     king of the same colour is read as an empty square, since make/undo track one king
//     per side;
//   - side, castling, en passant, clocks: a missing field takes its default (white, none,
//     none, 0, 1); an en passant field that names no board square means none; a clock that
//     is not an unsigned decimal number takes its default, and large ones are clamped;
//   - fields after the sixth are ignored, and only the first six are ever scanned.
void Position::load(std::string_view text) {
    std::size_t pos = 0;
    const std::string_view placement = nextField(text, pos);
    const std::string_view sideField = nextField(text, pos);
    const std::string_view castleField = nextField(text, pos);
    const std::string_view epField = nextField(text, pos);
    const std::string_view halfField = nextField(text, pos);
    const std::string_view fullField = nextField(text, pos);

    b.fill(0);
    kings = {SQ_E1, SQ_E8};
    bool kingFound[2] = {false, false};
    int rank = 7;
    int file = 0;
    for (char c : placement) {
        if (c == '/') {
            if (rank >= 0) --rank;
            file = 0;
        } else if (c >= '0' && c <= '9') {
            file += c - '0';
            if (file > 8) file = 8;
        } else {
            const char lower = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
            const auto type = std::string_view("pnbrqk").find(lower);
            if (type == std::string_view::npos) continue;
            if (rank < 0 || file > 7) continue;
            const int colour = (c == lower) ? BLACK : WHITE;
            const int square = makeSquare(rank, file);
            ++file;
            if (type + 1 == KING) {
                if (kingFound[colour >> 3]) continue;
                kingFound[colour >> 3] = true;
                kings[colour >> 3] = square;
            }
            b[square] = static_cast<std::int8_t>((static_cast<int>(type) + 1) | colour);
        }
    }

    side = (sideField == "b") ? BLACK : WHITE;

    castle = 0;
    for (char c : castleField) {
        if (c == 'K') castle |= CASTLE_WK;
        if (c == 'Q') castle |= CASTLE_WQ;
        if (c == 'k') castle |= CASTLE_BK;
        if (c == 'q') castle |= CASTLE_BQ;
    }

    ep = -1;
    if (!epField.empty() && epField != "-") {
        const int square = squareIndex(epField);
        if (isBoardSquare(square)) ep = square;
    }

    half = readClock(halfField, 0);
    full = readClock(fullField, 1);

    hist.clear();
    rehash();
    keys.clear();
    keys.push_back(h1);
}

std::string Position::fen() const {
    std::string out;
    out.reserve(90);
    for (int rank = 7; rank >= 0; --rank) {
        int empty = 0;
        for (int file = 0; file < 8; ++file) {
            const int code = b[makeSquare(rank, file)];
            if (code == 0) {
                ++empty;
                continue;
            }
            if (empty > 0) out += static_cast<char>('0' + empty);
            empty = 0;
            const char letter = PIECE_LETTERS[pieceType(code)];
            out += pieceColor(code) == WHITE ? static_cast<char>(letter - 'a' + 'A') : letter;
        }
        if (empty > 0) out += static_cast<char>('0' + empty);
        if (rank > 0) out += '/';
    }
    out += side == BLACK ? " b " : " w ";
    if (castle == 0) out += '-';
    if (castle & CASTLE_WK) out += 'K';
    if (castle & CASTLE_WQ) out += 'Q';
    if (castle & CASTLE_BK) out += 'k';
    if (castle & CASTLE_BQ) out += 'q';
    out += ' ';
    out += ep >= 0 ? squareName(ep) : std::string("-");
    out += ' ';
    out += std::to_string(half);
    out += ' ';
    out += std::to_string(full);
    return out;
}

void Position::rehash() {
    std::uint32_t a = 0;
    std::uint32_t c = 0;
    for (int square = 0; square < 128; ++square) {
        const int code = b[square];
        if (!onBoard(square) || code == 0) continue;
        a ^= PIECE_KEYS_H1[code * 128 + square];
        c ^= PIECE_KEYS_H2[code * 128 + square];
    }
    if (side == BLACK) {
        a ^= SIDE_KEY_H1;
        c ^= SIDE_KEY_H2;
    }
    a ^= CASTLE_KEYS_H1[castle];
    c ^= CASTLE_KEYS_H2[castle];
    if (ep >= 0) {
        a ^= EP_KEYS_H1[ep & 7];
        c ^= EP_KEYS_H2[ep & 7];
    }
    h1 = a;
    h2 = c;
}

}  // namespace hollmar
