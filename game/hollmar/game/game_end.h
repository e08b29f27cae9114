#pragma once
// The texts and numbers of a game's end and of the HUD, as pure functions of the play's
// facts. The controller gathers the facts; these decide what they mean.
#include <array>
#include <string>
#include <utility>
#include <vector>

namespace hollmar {

// Milliseconds before the result screen: after a resignation, after any other end.
inline constexpr int RESIGN_RESULT_MS = 100;
inline constexpr int RESULT_MS = 1100;

// Value of a captured piece by type code (none, pawn, knight, bishop, rook, queen, king).
inline constexpr std::array<int, 7> MATERIAL = {0, 1, 3, 3, 5, 9, 0};

// Which count of the level's record a finished game adds to.
enum class LevelStat { None, Win, Loss, Draw };

struct GameOutcome {
    std::string title;
    std::string sub;
    bool win = false;
    LevelStat stat = LevelStat::None;
    int points = 0;     // season points
    std::string sound;  // "win", "lose" or "ui"
    int resultDelayMs = 0;
};

// mode "ai" or "friend"; reason a status of the position or "resign-human" / "resign-side";
// sideToMove and humanSide 0 (white) or 8 (black), sideToMove read in the final position.
GameOutcome gameOutcome(const std::string& mode, const std::string& reason, int sideToMove,
                        int humanSide, int levelIndex, const std::string& levelName);

// What the status line needs to know about the play.
struct HudFacts {
    std::string mode;
    bool ended = false;
    bool thinking = false;
    bool busy = false;
    int sideToMove = 0;
    bool inCheck = false;  // the side to move
    int humanSide = 0;
    std::string levelName;
    int mateLeft = 0;  // puzzles: the solver's moves left
};

std::string hudStatus(const HudFacts& facts);

// (top name, bottom name) of the two player bars.
std::pair<std::string, std::string> barNames(const std::string& mode, bool flipped,
                                             const std::string& levelName);

int materialOf(const std::vector<int>& types);

// Whether Undo may be pressed: against the computer once the player has a move of their
// own on the board, in two-player games once any move was made, never in puzzles.
bool undoEnabled(const std::string& mode, bool ended, int movesMade, int humanSide);

// The main menu's "Continue" line for a stored game.
std::string resumeText(const std::string& storedMode, const std::string& levelName,
                       int storedMoves);

}  // namespace hollmar
