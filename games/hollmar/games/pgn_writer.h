#pragma once
// PGN in the standard's export format: the seven tags in their order (Event, Site, Date,
// Round, White, Black, Result), then ECO, Opening, PlyCount, Termination, TimeControl,
// SetUp and FEN for a set-up start, then any extra tags; SAN movetext with move numbers in
// lines of at most 80 characters, notes (NAGs and comments) after their moves, the result
// token at the end, and a blank line after the game.
#include <string>
#include <vector>

#include "hollmar/games/game_record.h"

namespace hollmar::games {

// What a caller may add to a game's text (the review of a game adds its marks and words).
struct PgnAnnotations {
    // One note a move, after it (missing or empty entries write nothing).
    std::vector<MoveNote> moves;
    // A comment before the first move.
    std::string intro;
    // Written after the fixed tags, in this order (for example Annotator).
    std::vector<Tag> tags;
};

// The tags of a record as written, in order.
std::vector<Tag> pgnTags(const GameRecord& record, const std::vector<Tag>& extra = {});

// One game. Without annotations the record's own notes (an imported game's) are written.
std::string writePgn(const GameRecord& record);
std::string writePgn(const GameRecord& record, const PgnAnnotations& annotations);
// Several games, one after another.
std::string writePgn(const std::vector<GameRecord>& records);

// A tag value escaped as the standard asks (backslash and quote), with control characters
// and line breaks turned into spaces.
std::string escapeTagValue(const std::string& value);

// The name the computer plays under: "hollmar (Expert)".
std::string computerName(int level);

// Lines of the movetext (tokens joined by spaces, at most 80 characters a line).
inline constexpr std::size_t PGN_LINE = 80;

}  // namespace hollmar::games
