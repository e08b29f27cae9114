#pragma once
// A game's review in its PGN text and back: the marks as NAGs ($6 "?!", $2 "?", $4 "??"),
// every move's score as a [%eval] comment (pawns from white's side, "#-3" for mates), the
// plain words of a judged move after it, and an Annotator tag naming the program. Reading
// a file's [%eval] comments back gives an imported game its graph before it is reviewed.
#include <optional>
#include <string>
#include <vector>

#include "hollmar/games/game_record.h"
#include "hollmar/games/pgn_writer.h"
#include "hollmar/review/review.h"

namespace hollmar::games {

inline constexpr const char* REVIEW_ANNOTATOR = "hollmar";

// The notes of a reviewed game. The record's own notes (an imported game's comments) follow
// the review's on each move, without [%eval] comments of their own.
PgnAnnotations reviewAnnotations(const GameRecord& record, const GameReview& review);

// White's score after each move from the notes' [%eval] comments (nothing where a move has
// none); the side to move, which a mate's distance needs, follows from the start position.
std::vector<std::optional<int>> evalsFromNotes(const GameRecord& record);

// The text of a [%eval] command in a comment, when there is one.
std::optional<std::string> evalCommand(const std::string& comment);
// A comment with its [%eval] commands taken out (and the spaces they leave).
std::string withoutEval(const std::string& comment);

}  // namespace hollmar::games
