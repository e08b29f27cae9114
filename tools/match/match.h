#pragma once
// A match between one of the game's levels and an outside UCI engine: the openings, one
// game played under the game's own end rules, and the score with its Elo difference.
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hollmar/engine/engine.h"
#include "uci_engine.h"

namespace hollmar::match {

// Common first moves, so that the games of a match differ. Each opening is played twice,
// once with each colour for the level.
inline constexpr std::array<std::string_view, 10> OPENINGS = {
    "e2e4 e7e5", "d2d4 d7d5", "e2e4 c7c5", "d2d4 g8f6", "c2c4 e7e5",
    "g1f3 d7d5", "e2e4 e7e6", "e2e4 c7c6", "c2c4 g8f6", "e2e4 d7d6",
};

// One player's answer to "your move".
struct Answer {
    enum Kind { Move, Silent, Died } kind = Move;
    std::string move;  // UCI text as given, unchecked
};

class Player {
  public:
    virtual ~Player() = default;
    // Before each game; false when the player cannot play it.
    virtual bool newGame() = 0;
    // fen: the game's start position (empty: the standard one); moves: all moves since.
    virtual Answer move(const std::string& fen, const std::vector<std::string>& moves) = 0;
};

// One of the game's levels, asked exactly as the game asks its engine service: the same
// request (start, moves so far, level, a varied choice during the first eight moves) and
// the same answering code, with one engine kept for the whole match.
class LevelPlayer final : public Player {
  public:
    explicit LevelPlayer(int level);
    bool newGame() override { return true; }
    Answer move(const std::string& fen, const std::vector<std::string>& moves) override;

  private:
    int level_;
    std::unique_ptr<Engine> engine_;
};

// An outside engine given a fixed time per move. One that died or fell silent is started
// afresh for the next game.
class UciPlayer final : public Player {
  public:
    UciPlayer(UciEngine& engine, int moveTimeMs) : engine_(engine), moveTimeMs_(moveTimeMs) {}
    bool newGame() override;
    Answer move(const std::string& fen, const std::vector<std::string>& moves) override;

  private:
    UciEngine& engine_;
    int moveTimeMs_;
};

struct GameResult {
    std::string result;  // "1-0", "0-1" or "1/2-1/2"
    // "checkmate", "stalemate", "repetition", "fifty", "material" (the game's end rules), or
    // "illegal move <text>", "no answer", "engine died", "not started" (the offender loses).
    std::string reason;
    double levelScore = 0;  // 1, 0.5 or 0
    std::vector<std::string> moves;
};

// Plays one game from fen (empty: the standard start) after the opening's moves.
GameResult playGame(const std::string& fen, std::string_view opening, bool levelWhite,
                    Player& level, Player& opponent);

struct EloEstimate {
    double score = 0;  // fraction of the points, 0 to 1
    // Elo difference from the opponent; infinite for a score of 0 or 1.
    double elo = 0;
    double low = 0, high = 0;  // 95 % interval
};

// From the level's wins, losses and draws: the logistic Elo difference, and its interval
// from the normal approximation of the mean score per game.
EloEstimate estimateElo(int wins, int losses, int draws);

}  // namespace hollmar::match
