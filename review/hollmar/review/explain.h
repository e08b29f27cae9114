#pragma once
// Plain words for a judged move, made from the lines the engine found: the reply that
// refutes the move and the better move's line decide which sentence applies ("Loses the
// knight on f6.", "Allows mate in 2.", "Misses winning the rook on a8.", "Lets the pawn on
// e5 promote.", "Gives back the extra pawn."), followed by "Nf3 was better.".
#include <string>
#include <vector>

#include "hollmar/core/position.h"

namespace hollmar {

struct MoveStory {
    Move played = 0;
    std::vector<Move> reply;      // the engine's line after the move played (opponent first)
    Move best = 0;                // the engine's move; 0 or `played` when that was the best
    std::vector<Move> bestReply;  // the engine's line after the best move
    int moverBefore = 0;          // scores from the mover's side (engine units)
    int moverAfter = 0;
};

// Material a line wins for the side to move of `start` (centipawns, promotions counted).
int materialSwing(const Position& start, const std::vector<Move>& line);

// The sentence for a move judged an inaccuracy or worse, from `before` (the position before
// it). Empty when nothing can be said, not even a better move.
std::string explainMove(const Position& before, const MoveStory& story);

}  // namespace hollmar
