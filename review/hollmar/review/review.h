#pragma once
// What a review says about a game: the score of every position, and for every move its
// class, the better move with its line, and a sentence in plain words; per side the
// accuracy and the counts of inaccuracies, mistakes and blunders; the key moments.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "hollmar/core/board.h"

namespace hollmar {

// Where a review starts: the game's first position, its moves in UCI text, and how many
// of the first plies stand in a named opening line (those are "book" and not judged).
struct ReviewInput {
    std::string startFen{START_FEN};
    std::vector<std::string> moves;
    int bookPlies = 0;
};

enum class MoveClass { Book, Best, Excellent, Good, OnlyMove, Inaccuracy, Mistake, Blunder, Miss };
// How bad a judged move is; a "miss" carries the severity its drop alone would have.
enum class Severity { None, Inaccuracy, Mistake, Blunder };

std::string_view className(MoveClass cls);  // "book", "best", ..., "only move", "miss"
std::string_view severityMark(Severity s);  // "", "?!", "?", "??"
int severityNag(Severity s);                // 0, 6, 2, 4 (PGN's numeric annotation)

// Scores are in the engine's units from white's side: centipawns, or a forced mate as
// MATE minus its distance in plies (negative when black mates).
bool isMateScore(int score);
// Moves to mate, negative when black mates; 0 when the side to move is already mated.
int mateMoves(int score);
// "0.35", "-1.20", "#3", "#-2" (pawns or mates from white's side, as in PGN comments).
std::string evalText(int score);
// Reads evalText's form back for a position with the given side to move (which fixes a
// mate's distance in plies); false when the text is not one.
bool parseEvalText(std::string_view text, bool whiteToMove, int& score);
// The score a position has as Win% from white's side (mates count as WIN_CP_CLAMP).
double whiteWinPercent(int score, double constant);

struct MoveReview {
    std::string uci;
    std::string san;
    bool white = true;      // whose move it was
    int before = 0;         // score of the position before the move, white's side
    int after = 0;          // and after it
    double winBefore = 50;  // white's Win% before and after
    double winAfter = 50;
    double drop = 0;  // the mover's Win% lost by the move (never below 0)
    double accuracy = 100;
    MoveClass cls = MoveClass::Best;
    Severity severity = Severity::None;
    std::string better;                   // SAN of the engine's move; empty when it was played
    std::vector<std::string> betterLine;  // SAN, the better move first
    std::string sentence;                 // plain words for a judged move; empty otherwise
    // The engine's answer to the move: its move in the position after it (UCI); empty when
    // that position has none. Not kept with a stored review.
    std::string reply;
};

struct SideSummary {
    double accuracy = 100;
    int inaccuracies = 0;
    int mistakes = 0;
    int blunders = 0;
};

struct GameReview {
    std::string startFen{START_FEN};
    std::vector<MoveReview> moves;
    SideSummary white;
    SideSummary black;
    std::vector<int> keyMoments;  // indices into moves of the biggest swings, in game order
    std::int64_t nodes = 0;       // searched in all
    // A review still under way: only the moves from knownFrom on are scored and marked so far,
    // by the first look alone (the rest of the review may change them); no words, better
    // moves, accuracies or key moments yet. Never kept.
    bool provisional = false;
    int knownFrom = 0;
};

// The thresholds of the drop in Win% points.
struct Thresholds {
    double inaccuracy = 5;
    double mistake = 10;
    double blunder = 15;
};

}  // namespace hollmar
