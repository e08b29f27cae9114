#pragma once
// The position record: one chess position, changed in place by make/undo and restored
// exactly. Owned by one thread at a time; no locking.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "hollmar/core/board.h"
#include "hollmar/core/hash_keys.h"
#include "hollmar/core/move_list.h"

namespace hollmar {

// Written by make/makeNull, consumed by undo/undoNull.
struct HistoryEntry {
    Move m = 0;      // 0 for a null move
    int cap = 0;     // captured piece code (the pawn for en passant), 0 if none
    int castle = 0;  // the position's values before the move
    int ep = -1;
    int half = 0;
    std::uint32_t h1 = 0;
    std::uint32_t h2 = 0;

    friend bool operator==(const HistoryEntry&, const HistoryEntry&) = default;
};

class Position {
  public:
    std::array<std::int8_t, 128> b{};  // piece code per 0x88 index; off-board entries stay 0
    int side = WHITE;                  // WHITE (0) or BLACK (8)
    int castle = 0;                    // CASTLE_* bits
    int ep = -1;                       // en passant target square or -1
    int half = 0;                      // plies since the last capture or pawn move
    int full = 1;                      // full-move number
    std::uint32_t h1 = 0;              // hash halves; h1 is also the repetition key
    std::uint32_t h2 = 0;
    std::array<int, 2> kings{SQ_E1, SQ_E8};  // white king, black king
    std::vector<HistoryEntry> hist;          // moves made and not taken back, oldest first
    std::vector<std::uint32_t> keys;         // h1 after load, then after every move made

    explicit Position(std::string_view fenText = START_FEN);

    // Field-by-field equality, history included.
    friend bool operator==(const Position&, const Position&) = default;

    // ---- text form and hash ----
    // Never fails; how text the program did not write is read is described at its definition.
    void load(std::string_view text);
    std::string fen() const;
    void rehash();

    // ---- attacks, generation, make/undo ----
    bool attacked(int square, int by) const;
    bool inCheck(int colour) const { return attacked(kings[colour >> 3], colour ^ 8); }
    bool inCheck() const { return inCheck(side); }
    // One king of each colour on the board: the only boards the rules and the search can
    // work with. Reads the tracked king squares, which load and make keep.
    bool hasBothKings() const {
        return b[kings[0]] == makePiece(KING, WHITE) && b[kings[1]] == makePiece(KING, BLACK);
    }
    // Appends the pseudo-legal moves of the side to move (captures and forward promotions
    // only when capturesOnly) and returns the same list.
    MoveList& gen(MoveList& list, bool capturesOnly = false) const;

    void put(int square, int code) {
        b[square] = static_cast<std::int8_t>(code);
        h1 ^= PIECE_KEYS_H1[code * 128 + square];
        h2 ^= PIECE_KEYS_H2[code * 128 + square];
    }
    int take(int square) {
        const int code = b[square];
        h1 ^= PIECE_KEYS_H1[code * 128 + square];
        h2 ^= PIECE_KEYS_H2[code * 128 + square];
        b[square] = 0;
        return code;
    }

    // False (and no trace left) when the move would leave the mover's king attacked.
    // The move must come from gen or legal of the current position.
    bool make(Move m);
    void undo();
    void makeNull();
    void undoNull();

    MoveList legal();
    bool hasLegal();
    int repetitions() const;
    bool insufficient() const;
    // "", "checkmate", "stalemate", "fifty", "repetition" or "material".
    std::string status();

    // ---- move text ----
    static std::string uci(Move m);
    Move fromUci(std::string_view text);
    std::string san(Move m);
};

}  // namespace hollmar
