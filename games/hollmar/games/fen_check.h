#pragma once
// A strict reading of a FEN that came from outside (an imported game's set-up position).
// The rules core reads any text somehow; a game is only taken from a position the rules can
// play: eight ranks of eight squares, one king a side, no pawn on the first or last rank,
// the side not to move not in check. Castling rights and an en passant square that do not
// fit the board are dropped; castling written for shuffled back ranks is another variant.
#include <string>
#include <string_view>

namespace hollmar::games {

struct FenCheck {
    bool ok = false;
    bool variant = false;  // Chess960-style castling: not standard chess
    std::string fen;       // the position written out again (when ok)
    std::string error;     // why not (when not ok)
};

FenCheck checkFen(std::string_view text);

}  // namespace hollmar::games
