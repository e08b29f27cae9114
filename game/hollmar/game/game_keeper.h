#pragma once
// Where a finished game goes: the controller hands every game against the computer or a
// friend that ends (mate, a draw, a resignation) to the keeper once, right after the
// results are written. Puzzles never reach it. The games feature implements it.
#include <string>
#include <vector>

namespace hollmar {

struct FinishedGame {
    std::string mode;   // "ai" or "friend"
    int level = 1;      // index into LEVELS (against the computer)
    int humanSide = 0;  // 0 white, 8 black: the player's colour against the computer
    std::string startFen;
    std::vector<std::string> moves;  // UCI texts since startFen
    // "checkmate", "stalemate", "fifty", "repetition", "material", "resign-human" or
    // "resign-side".
    std::string reason;
    int sideToMove = 0;  // in the final position: the mated or resigning side
};

class GameKeeper {
  public:
    virtual ~GameKeeper() = default;
    virtual void keep(const FinishedGame& game) = 0;
};

}  // namespace hollmar
