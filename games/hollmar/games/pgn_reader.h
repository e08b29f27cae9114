#pragma once
// Reading PGN as people have it: the import format, leniently. A byte-order mark, CRLF or
// LF, several games a text, comments in braces and after ";", "%" escape lines, NAGs and
// "!"/"?" marks, variations (skipped), move numbers missing or extra, "0-0" castling, SetUp
// and FEN, games without a result. Every game that reads cleanly is kept; each one that
// does not gets a message naming it (number and players) and the line. Bounded in size,
// games, plies, nesting, comment and line length, so no text takes long or much memory.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "hollmar/games/game_record.h"

namespace hollmar::games {

struct PgnLimits {
    std::size_t maxBytes = 20u << 20;  // 20 MB: larger texts are refused whole
    std::size_t maxGames = 10000;      // games past this are not read
    std::size_t maxLine = 64u << 10;   // a longer line spoils its game (and is skipped)
    int maxDepth = 32;                 // variations nested deeper spoil their game
    std::size_t maxComment = 4000;     // kept of one comment; the rest is dropped
    std::size_t maxPlies = MAX_PLIES;  // a longer game is not read
    std::size_t maxTags = 100;         // tags kept of one game
    std::size_t maxTagValue = 1000;    // kept of one tag value
};

struct PgnGame {
    int number = 0;  // 1 for the text's first game
    int line = 0;    // where it starts
    std::vector<Tag> tags;
    std::string startFen{START_FEN};
    std::vector<std::string> moves;  // UCI
    std::vector<std::string> san;    // as the rules write them (not as the file did)
    std::vector<MoveNote> notes;     // one a move
    std::string intro;               // comment before the first move
    std::string result = RESULT_UNKNOWN;

    // A tag's value, "" when absent.
    std::string tag(std::string_view name) const;
};

struct PgnProblem {
    int game = 0;  // 0: about the whole text
    int line = 0;
    std::string players;  // "White – Black" when the game names them
    std::string message;
    // "Game 3 (Carlsen – Caruana), line 57: Nf9 is not a legal move here"
    std::string text() const;
};

struct PgnRead {
    std::vector<PgnGame> games;
    std::vector<PgnProblem> problems;
    int skipped = 0;       // games that did not read
    bool refused = false;  // the whole text was refused (too large)
    // "Read 12 games; 2 could not be read." and the like.
    std::string summary() const;
};

PgnRead readPgn(std::string_view text, const PgnLimits& limits = {});

// The record of an imported game: names, event, site, round and date from its tags, how it
// ended worked out from its last position and result.
GameRecord importedRecord(const PgnGame& game);

}  // namespace hollmar::games
