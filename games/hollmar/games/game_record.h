#pragma once
// A finished game as it is kept: where it started, its moves, how it ended, when, and who
// played. Records are JSON text in the per-user store (one entry a game, see
// game_history.h); reading one never throws, and a record that does not read as a game is
// reported as damaged instead.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "hollmar/core/position.h"

namespace hollmar::games {

inline constexpr const char* RESULT_WHITE = "1-0";
inline constexpr const char* RESULT_BLACK = "0-1";
inline constexpr const char* RESULT_DRAW = "1/2-1/2";
inline constexpr const char* RESULT_UNKNOWN = "*";

// What was said about one move: numeric annotation glyphs ($1 "!", $2 "?", ...) and a
// comment. An imported game keeps the notes its file had.
struct MoveNote {
    std::vector<int> nags;
    std::string comment;
    bool empty() const { return nags.empty() && comment.empty(); }
    bool operator==(const MoveNote&) const = default;
};

struct Tag {
    std::string name;
    std::string value;
    bool operator==(const Tag&) const = default;
};

struct GameRecord {
    // Stable for the record's life: the key it is kept under, never reused. Empty until
    // the record is kept.
    std::string id;
    std::string startFen{START_FEN};
    std::vector<std::string> moves;       // UCI texts since startFen
    std::string result = RESULT_UNKNOWN;  // "1-0", "0-1", "1/2-1/2" or "*"
    // How it ended: "checkmate", "stalemate", "fifty", "repetition", "material",
    // "resign-human", "resign-side"; imported games "resign" for a decisive result without
    // mate, or "" when unknown.
    std::string termination;
    std::string date;         // local date "YYYY-MM-DD"; imported: from the Date tag, may be ""
    std::string time;         // local time "HH:MM"; "" when unknown
    std::int64_t keptMs = 0;  // when it was kept, milliseconds since the epoch
    std::string mode = "ai";  // "ai", "friend" or "imported"
    int level = 1;            // the computer's level index (mode "ai")
    int color = 0;            // the player's colour against the computer: 0 white, 1 black
    std::string eco;          // opening, looked up when kept ("" when none is named)
    std::string opening;
    // Imported games: the file's names, event, site, round and date text, and its other tags.
    std::string white;
    std::string black;
    std::string event;
    std::string site;
    std::string round;
    std::string pgnDate;  // "YYYY.MM.DD", question marks allowed
    std::vector<Tag> tags;
    // Imported games: the file's notes, one per move (empty, or as many as moves), and the
    // comment before the first move.
    std::vector<MoveNote> notes;
    std::string intro;

    bool imported() const { return mode == "imported"; }
    bool operator==(const GameRecord&) const = default;
};

// The game's result from how it ended. Against the computer and between friends the side to
// move in the final position is the mated or resigning one.
std::string resultOf(const std::string& reason, int sideToMove);

// The JSON text of a record (its id is the store key, not written inside) and back. A text
// that is not a record (not JSON, missing or mistyped fields, a result or mode that is not
// one of the known ones, more moves than any game has) gives nullopt.
std::string recordToText(const GameRecord& record);
std::optional<GameRecord> recordFromText(std::string_view text);

// Plies a kept game may have; longer texts are not records.
inline constexpr std::size_t MAX_PLIES = 2000;

// For lists and headings.
// "Computer · Expert", "Friend", or the imported game's "White – Black".
std::string opponentLabel(const GameRecord& record);
// "White" or "Black": the player's colour (imported and friend games: "").
std::string playerColourLabel(const GameRecord& record);
// "Won", "Lost", "Draw" against the computer; "White won", "Black won", "Draw" otherwise;
// "Unfinished" for "*".
std::string outcomeLabel(const GameRecord& record);
// Full moves: 1 for one or two plies.
int fullMoves(const GameRecord& record);

// The SAN of each move that replays from the start (stops at the first that does not).
std::vector<std::string> sanMoves(const GameRecord& record);

// The local date ("YYYY-MM-DD") and time ("HH:MM") of a moment.
std::pair<std::string, std::string> localDateTime(std::int64_t epochMs);

}  // namespace hollmar::games
