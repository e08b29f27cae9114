#pragma once
// Encodings shared by the whole program: 0x88 squares, piece codes, move words,
// castling bits and the step tables of the move generator.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace hollmar {

// ---- squares (index = rank * 16 + file; on the board when (index & 0x88) == 0) ----
constexpr bool onBoard(int square) {
    return (square & 0x88) == 0;
}
// Whether any int names one of the 64 squares (onBoard alone wraps for values past 127).
constexpr bool isBoardSquare(int square) {
    return square >= 0 && square < 128 && onBoard(square);
}
constexpr int rankOf(int square) {
    return square >> 4;
}
constexpr int fileOf(int square) {
    return square & 7;
}
constexpr int makeSquare(int rank, int file) {
    return rank * 16 + file;
}

constexpr int SQ_A1 = 0, SQ_B1 = 1, SQ_C1 = 2, SQ_D1 = 3, SQ_E1 = 4, SQ_F1 = 5, SQ_G1 = 6,
              SQ_H1 = 7;
constexpr int SQ_A8 = 112, SQ_B8 = 113, SQ_C8 = 114, SQ_D8 = 115, SQ_E8 = 116, SQ_F8 = 117,
              SQ_G8 = 118, SQ_H8 = 119;

// "e4" for 52. Any index is accepted; the file is taken modulo 8 and a rank outside 0..7
// still yields a character, so the result is only meaningful for board squares.
std::string squareName(int square);
// Inverse of squareName: the square its first two characters name, or -1 unless they are
// a file letter a-h followed by a rank digit 1-8.
int squareIndex(std::string_view text);
// Number of pieces in a FEN's board field (its letters before the first space).
int pieceCount(std::string_view fen);

// ---- piece codes: type in the low three bits, 8 for black ----
constexpr int WHITE = 0;
constexpr int BLACK = 8;
constexpr int EMPTY = 0, PAWN = 1, KNIGHT = 2, BISHOP = 3, ROOK = 4, QUEEN = 5, KING = 6;
constexpr int pieceType(int code) {
    return code & 7;
}
constexpr int pieceColor(int code) {
    return code & 8;
}
constexpr int makePiece(int type, int color) {
    return type | color;
}
// Letter of a type: index into " pnbrqk" (lower case for black in FEN).
inline constexpr std::string_view PIECE_LETTERS = " pnbrqk";

// ---- move word: from (0-6), to (7-13), promo (14-17), flags (18-21); 0 = no move ----
using Move = std::uint32_t;
constexpr int FLAG_CAPTURE = 1;
constexpr int FLAG_EP = 2;  // always together with FLAG_CAPTURE
constexpr int FLAG_CASTLE = 4;
constexpr int FLAG_DOUBLE = 8;

constexpr Move packMove(int from, int to, int promo = 0, int flags = 0) {
    return static_cast<Move>(from) | (static_cast<Move>(to) << 7) |
           (static_cast<Move>(promo) << 14) | (static_cast<Move>(flags) << 18);
}
constexpr int moveFrom(Move m) {
    return static_cast<int>(m & 127);
}
constexpr int moveTo(Move m) {
    return static_cast<int>((m >> 7) & 127);
}
constexpr int movePromo(Move m) {
    return static_cast<int>((m >> 14) & 15);
}
constexpr int moveFlags(Move m) {
    return static_cast<int>((m >> 18) & 15);
}

// ---- castling rights ----
constexpr int CASTLE_WK = 1;
constexpr int CASTLE_WQ = 2;
constexpr int CASTLE_BK = 4;
constexpr int CASTLE_BQ = 8;

// The rook that moves with a castling king, found from the king's destination alone.
constexpr void castleRook(int kingTo, int& corner, int& rookTo) {
    switch (kingTo) {
        case SQ_G1:
            corner = SQ_H1;
            rookTo = SQ_F1;
            break;
        case SQ_C1:
            corner = SQ_A1;
            rookTo = SQ_D1;
            break;
        case SQ_G8:
            corner = SQ_H8;
            rookTo = SQ_F8;
            break;
        default:
            corner = SQ_A8;
            rookTo = SQ_D8;
            break;
    }
}

// After every move: castle &= CASTLE_MASK[from] & CASTLE_MASK[to].
inline constexpr std::array<std::uint8_t, 128> CASTLE_MASK = [] {
    std::array<std::uint8_t, 128> mask{};
    for (auto& entry : mask) entry = 15;
    mask[SQ_A1] = 13;
    mask[SQ_E1] = 12;
    mask[SQ_H1] = 14;
    mask[SQ_A8] = 7;
    mask[SQ_E8] = 3;
    mask[SQ_H8] = 11;
    return mask;
}();

// ---- step tables, in generation order ----
inline constexpr std::array<int, 8> KNIGHT_OFFSETS = {33, 31, 18, 14, -33, -31, -18, -14};
inline constexpr std::array<int, 4> DIAG_OFFSETS = {15, 17, -15, -17};
inline constexpr std::array<int, 4> ORTHO_OFFSETS = {1, -1, 16, -16};
inline constexpr std::array<int, 8> KING_OFFSETS = {15, 17, -15, -17, 1, -1, 16, -16};

inline constexpr std::string_view START_FEN =
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

}  // namespace hollmar
