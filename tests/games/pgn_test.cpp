// PGN written in the export format and read back leniently: a golden game, the bounds of
// the format (lines, escapes, set-up starts, annotations), and a table of real-world and
// hostile texts with the games kept and the messages given.
#include <gtest/gtest.h>

#include <sstream>

#include "hollmar/games/pgn_reader.h"
#include "hollmar/games/pgn_writer.h"

namespace hollmar::games {
namespace {

// The golden text and the round trip both start from this record, so a change to a field can alter
// the expected export. Color 0 gives the player White, and level 5 is the "Expert" in the Black
// tag.
GameRecord scholarsMate() {
    GameRecord r;
    r.mode = "ai";
    r.level = 5;
    r.color = 0;
    r.moves = {"e2e4", "e7e5", "f1c4", "b8c6", "d1h5", "g8f6", "h5f7"};
    r.result = RESULT_WHITE;
    r.termination = "checkmate";
    r.date = "2026-12-18";
    r.time = "05:10";
    r.eco = "C23";
    r.opening = "Bishop's Opening";
    return r;
}

TEST(PgnWriterTest, WritesTheExportFormat) {
    // The text is compared as a whole, so the order of the tags counts too. "checkmate" is written
    // as "normal", the date's dashes become dots, PlyCount 7 is the number of half-moves, and the
    // record's time appears nowhere. A game from the usual start gets no SetUp or FEN tag.
    EXPECT_EQ(writePgn(scholarsMate()),
              "[Event \"Game against the computer\"]\n"
              "[Site \"hollmar\"]\n"
              "[Date \"2026.12.18\"]\n"
              "[Round \"-\"]\n"
              "[White \"Player\"]\n"
              "[Black \"hollmar (Expert)\"]\n"
              "[Result \"1-0\"]\n"
              "[ECO \"C23\"]\n"
              "[Opening \"Bishop's Opening\"]\n"
              "[PlyCount \"7\"]\n"
              "[Termination \"normal\"]\n"
              "[TimeControl \"-\"]\n"
              "\n"
              "1. e4 e5 2. Bc4 Nc6 3. Qh5 Nf6 4. Qxf7# 1-0\n"
              "\n");
}

TEST(PgnWriterTest, SetUpStartsEscapesAnnotationsAndLineLength) {
    GameRecord r;
    r.mode = "imported";
    // A quote or a backslash would break a quoted tag value, so each must come out with a
    // backslash before it. A line break in a name becomes a space, which keeps the tag on one
    // line.
    r.white = "O\"Brien \\ Sons";
    r.black = "Line\nbreak";
    // Black moves first at move 40, so the four moves are numbered 40..., 41., 41... and 42.
    r.startFen = "4k3/8/8/8/8/8/4P3/4K3 b - - 0 40";
    r.moves = {"e8d7", "e2e4", "d7e6", "e1e2"};
    r.result = RESULT_UNKNOWN;
    PgnAnnotations notes;
    notes.tags = {{"Annotator", "hollmar"}};
    notes.intro = "A king and pawn ending.";
    // Notes are indexed by half-move, one slot for each entry of r.moves: 0 is Kd7 and 2 is Ke6.
    notes.moves.resize(4);
    // A closing brace would end a PGN comment early, so braces are expected back as parentheses.
    // The number 2 is written as $2.
    notes.moves[0] = {{2}, "Kd7 loses time; {braces} go."};
    // These 200 characters have no space to break at, so the line bound holds only if the writer
    // cuts inside a word.
    notes.moves[2] = {{}, std::string(200, 'x')};
    const std::string text = writePgn(r, notes);
    EXPECT_NE(text.find("[White \"O\\\"Brien \\\\ Sons\"]\n"), std::string::npos) << text;
    EXPECT_NE(text.find("[Black \"Line break\"]\n"), std::string::npos);
    // The set-up tags follow the usual ones, and the tags passed in the annotations come last,
    // just before the blank line that opens the movetext.
    EXPECT_NE(text.find("[Termination \"unterminated\"]\n[TimeControl \"-\"]\n[SetUp \"1\"]\n"
                        "[FEN \"4k3/8/8/8/8/8/4P3/4K3 b - - 0 40\"]\n[Annotator \"hollmar\"]\n\n"),
              std::string::npos)
        << text;
    // The line that begins with the intro is exactly 80 characters long up to "e4", so Ke6 has to
    // start the next one. Ke6 carries no number because no comment stands between it and 41. e4.
    EXPECT_NE(
        text.find("\n\n{ A king and pawn ending. } 40... Kd7 $2 { Kd7 loses time; (braces) go. } "
                  "41. e4\nKe6 {\n"),
        std::string::npos)
        << text;
    // Every line of at most 80 characters, the movetext ends with the result, a blank line
    // after the game.
    std::istringstream lines(text);
    std::string line;
    std::string last;
    while (std::getline(lines, line)) {
        EXPECT_LE(line.size(), PGN_LINE) << line;
        // The text ends in a blank line, so only lines with content are remembered; otherwise the
        // result could not be found in the last one.
        if (!line.empty()) last = line;
    }
    // The space before the asterisk matters: the result must share its line with the move before
    // it.
    EXPECT_EQ(last.substr(last.size() - 2), " *");
    EXPECT_EQ(text.substr(text.size() - 2), "\n\n");
    // After a comment black's move is numbered again.
    EXPECT_NE(text.find("} 42. Ke2 *"), std::string::npos) << text;
}

TEST(PgnRoundTripTest, WhatIsWrittenReadsBackAsTheSameGame) {
    GameRecord r = scholarsMate();
    r.color = 1;
    r.startFen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
    PgnAnnotations notes;
    notes.moves.resize(r.moves.size());
    // Half-move 4 is 3. Qh5. The bracketed eval is plain comment text to the reader and must come
    // back unchanged inside the comment.
    notes.moves[4] = {{6}, "[%eval 2.5] Dubious."};
    const std::string text = writePgn(r, notes);
    const PgnRead read = readPgn(text);
    ASSERT_EQ(read.games.size(), 1u) << text;
    EXPECT_TRUE(read.problems.empty());
    const PgnGame& g = read.games[0];
    EXPECT_EQ(g.moves, r.moves);
    EXPECT_EQ(g.result, r.result);
    EXPECT_EQ(g.notes.at(4).nags, std::vector<int>{6});
    EXPECT_EQ(g.notes.at(4).comment, "[%eval 2.5] Dubious.");
    // pgnTags gives the tags the writer derives from the record, so this checks that each is read
    // back with the same value and in the same order.
    const std::vector<Tag> written = pgnTags(r);
    EXPECT_EQ(g.tags, written);
    // Imported and written again: the same text.
    GameRecord again = importedRecord(g);
    // Both opening fields are copied over so that they cannot make the two texts differ; the
    // comparison below is about everything else.
    again.eco = r.eco;
    again.opening = r.opening;
    // The Termination tag says only "normal" for this game, so the mate cannot have been taken
    // from that tag.
    EXPECT_EQ(again.termination, "checkmate");
    // No annotations are passed for the imported record, yet the texts must match: its notes
    // travel inside the record itself.
    EXPECT_EQ(writePgn(again), writePgn(r, notes));
}

// The cases fill this by position, so the order of the fields matters. A game that fails is left
// out of games entirely, even if its first moves were fine, and appears only in problems.
struct ImportCase {
    const char* name;
    std::string text;
    std::vector<std::vector<std::string>> games;  // UCI moves of every game kept
    std::vector<std::string> problems;            // PgnProblem::text() of each
    std::string summary;
};

// Most failing cases put a good game after the bad one to show that reading resumes there. An
// unclosed comment is different: it swallows the rest of the text, so the second game is lost with
// it.
std::vector<ImportCase> importCases() {
    const std::string crlf =
        "\xEF\xBB\xBF[Event \"Club\"]\r\n[White \"A\"]\r\n[Black \"B\"]\r\n[Result \"1-0\"]\r\n\r\n"
        "1. e4 e5 2. Nf3 1-0\r\n";
    // One game more than the reader takes, so the last must be dropped with a message. Each game
    // ends in its own result, which is enough to separate it from the next without tags or blank
    // lines.
    std::string tenThousand;
    for (int i = 0; i < 10001; ++i) tenThousand += "1. d4 *\n";
    return {
        {"byte-order mark and CRLF", crlf, {{"e2e4", "e7e5", "g1f3"}}, {}, "Read 1 game."},
        {"comments, NAGs, marks, variations, escapes and missing numbers",
         "% a line for software only\n"
         "[Event \"Nested (variations)\"]\n[Site \"x\\\"y\"]\n\n"
         "{Before.} 1. e4! $1 e5?! ; to the end of the line\n"
         "2. Nf3 (2. f4 exf4 (2... d5) 3. Nf3) Nc6 3 Bb5 a6 4. Ba4 Nf6 0-0 Be7 *\n",
         {{"e2e4", "e7e5", "g1f3", "b8c6", "f1b5", "a7a6", "b5a4", "g8f6", "e1g1", "f8e7"}},
         {},
         "Read 1 game."},
        {"several games, one without a result, one moves only",
         "[White \"A\"]\n1. e4 e5\n\n[White \"B\"]\n1. d4 d5 1/2-1/2\n1. c4 0-1\n",
         {{"e2e4", "e7e5"}, {"d2d4", "d7d5"}, {"c2c4"}},
         {},
         "Read 3 games."},
        {"a set-up position",
         "[SetUp \"1\"]\n[FEN \"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1\"]\n\n1. e4 Kd7 2. Kd2 *\n",
         {{"e2e4", "e8d7", "e1d2"}},
         {},
         "Read 1 game."},
        {"black to move in a set-up position, numbers with dots",
         "[FEN \"4k3/8/8/8/8/8/4P3/4K3 b - - 0 30\"]\n30... Kd7 31. e4 *\n",
         {{"e8d7", "e2e4"}},
         {},
         "Read 1 game."},
        {"a variant",
         "[Variant \"Atomic\"]\n[White \"X\"]\n[Black \"Y\"]\n1. e4 *\n\n1. d4 *\n",
         {{"d2d4"}},
         {"Game 1 (X – Y), line 1: the variant \"Atomic\" is not standard chess."},
         "Read 1 game; 1 game could not be read."},
        {"Chess960 castling rights",
         "[FEN \"bqnbrkrn/pppppppp/8/8/8/8/PPPPPPPP/BQNBRKRN w KQkq - 0 1\"]\n1. e4 *\n",
         {},
         {"Game 1, line 1: the start position is set up for Chess960, not standard chess."},
         "Read 0 games; 1 game could not be read."},
        {"an illegal move, and the games around it still kept",
         "[White \"Carlsen\"]\n[Black \"Caruana\"]\n1. e4 e5\n2. Ke3 Nc6 1-0\n\n"
         "[White \"C\"]\n1. d4 *\n",
         {{"d2d4"}},
         {"Game 1 (Carlsen – Caruana), line 4: 2. Ke3 is not a legal move here."},
         "Read 1 game; 1 game could not be read."},
        {"an ambiguous move",
         "[FEN \"4k3/8/8/2N5/8/8/8/2N1K3 w - - 0 1\"]\n\n1. Nb3 *\n",
         {},
         {"Game 1, line 3: 1. Nb3 is ambiguous: more than one piece can make it."},
         "Read 0 games; 1 game could not be read."},
        {"a bad FEN",
         "[FEN \"8/8/8 w - - 0 1\"]\n1. e4 *\n",
         {},
         {"Game 1, line 1: bad FEN: the position's ranks are not 8 by 8."},
         "Read 0 games; 1 game could not be read."},
        {"text that is not PGN",
         "Dear friend,\nhere is my game.\n",
         {},
         {"Game 1, line 1: this is not PGN (it begins \"Dear\")."},
         "Read 0 games; 1 game could not be read."},
        {"nothing at all", "\n \n{just a comment}\n", {}, {}, "No games found in this text."},
        {"an unreadable tag",
         "[White Carlsen]\n1. e4 *\n\n1. d4 *\n",
         {{"d2d4"}},
         {"Game 1, line 1: unreadable tag."},
         "Read 1 game; 1 game could not be read."},
        {"an unclosed comment",
         "1. e4 {never closed\n1. d4 *\n",
         {},
         {"Game 1, line 1: a comment opened here is never closed."},
         "Read 0 games; 1 game could not be read."},
        {"an unclosed variation before the next game's tags",
         "1. e4 (1. d4 d5\n\n[White \"B\"]\n1. c4 *\n",
         {{"c2c4"}},
         {"Game 1, line 3: a variation is never closed."},
         "Read 1 game; 1 game could not be read."},
        {"variations nested too deeply",
         "1. e4 " + std::string(40, '(') + "1. d4" + std::string(40, ')') + " e5 *\n1. c4 *\n",
         {{"c2c4"}},
         {"Game 1, line 1: variations are nested more than 32 deep."},
         "Read 1 game; 1 game could not be read."},
        {"a null move",
         "1. e4 -- 2. d4 *\n",
         {},
         {"Game 1, line 1: a null move (\"--\") is not a move of chess."},
         "Read 0 games; 1 game could not be read."},
        {"a line too long",
         "1. e4 {" + std::string(70000, 'x') + "} e5 *\n[White \"B\"]\n1. d4 *\n",
         {{"d2d4"}},
         {"Game 1, line 1: line 1 is longer than 65536 characters."},
         "Read 1 game; 1 game could not be read."},
        {"more than 10,000 games", tenThousand, {}, {}, ""},
    };
}

TEST(PgnReaderTest, RealWorldAndHostileTexts) {
    for (const ImportCase& c : importCases()) {
        SCOPED_TRACE(c.name);
        const PgnRead read = readPgn(c.text);
        // The name is a char pointer, so it is made a string to compare the text and not the
        // address. This case has its own checks because its games and summary are left empty in
        // the table.
        if (std::string(c.name) == "more than 10,000 games") {
            EXPECT_EQ(read.games.size(), 10000u);
            // An ASSERT leaves the whole test, not just this case, but indexing an empty list
            // below would be worse.
            ASSERT_EQ(read.problems.size(), 1u);
            EXPECT_EQ(read.problems[0].text(), "Only the first 10000 games were read.");
            continue;
        }
        std::vector<std::vector<std::string>> games;
        for (const PgnGame& g : read.games) games.push_back(g.moves);
        EXPECT_EQ(games, c.games);
        std::vector<std::string> problems;
        for (const PgnProblem& p : read.problems) problems.push_back(p.text());
        EXPECT_EQ(problems, c.problems);
        EXPECT_EQ(read.summary(), c.summary);
    }
}

TEST(PgnReaderTest, KeepsNotesTagsAndResults) {
    const PgnRead read = readPgn(
        "[Event \"Nested (variations)\"]\n[Site \"x\\\"y\"]\n[Result \"0-1\"]\n[WhiteElo "
        "\"2100\"]\n\n"
        "{Before.} 1. e4! $1 e5?! {An [%eval 0.3] eval.} 2. Nf3 {one} {two} (2. f4 {skipped}) "
        "0-1\n");
    ASSERT_EQ(read.games.size(), 1u);
    const PgnGame& g = read.games[0];
    EXPECT_EQ(g.intro, "Before.");
    // "!" counts as 1 and the "$1" after it adds another 1: marks and numbers go into one list,
    // and duplicates stay.
    EXPECT_EQ(g.notes.at(0).nags, (std::vector<int>{1, 1}));
    EXPECT_EQ(g.notes.at(1).nags, std::vector<int>{6});
    EXPECT_EQ(g.notes.at(1).comment, "An [%eval 0.3] eval.");
    // Two comments after one move are joined with a space, while the comment inside the variation
    // is dropped along with its moves.
    EXPECT_EQ(g.notes.at(2).comment, "one two");
    EXPECT_EQ(g.tag("Site"), "x\"y");
    EXPECT_EQ(g.result, "0-1");
    EXPECT_EQ(g.san, (std::vector<std::string>{"e4", "e5", "Nf3"}));
    const GameRecord r = importedRecord(g);
    EXPECT_EQ(r.event, "Nested (variations)");
    // There is no Termination tag and no mate on the board, so a decisive result is taken as a
    // resignation.
    EXPECT_EQ(r.termination, "resign");
    // Event, Site and Result are not repeated here; the list keeps the tag that has no such place
    // of its own.
    EXPECT_EQ(r.tags, (std::vector<Tag>{{"WhiteElo", "2100"}}));
}

TEST(PgnReaderTest, RefusesTextOverTheSizeBound) {
    PgnLimits small;
    small.maxBytes = 1 << 20;
    // One byte over the bound of 1,048,576. The text is all spaces, so without the refusal it
    // would merely count as a text with no games.
    const PgnRead read = readPgn(std::string((1 << 20) + 1, ' '), small);
    EXPECT_TRUE(read.refused);
    EXPECT_TRUE(read.games.empty());
    EXPECT_EQ(read.summary(), "The text is larger than 1 MB.");
}

TEST(PgnReaderTest, ImportedRecordsTakeNamesDatesAndEndings) {
    const PgnRead read = readPgn(
        "[Event \"?\"]\n[Date \"2024.03.??\"]\n[White \"Anna\"]\n[Black \"?\"]\n[Result \"0-1\"]\n"
        "1. f3 e5 2. g4 Qh4# 0-1\n\n"
        "[Date \"2023.11.02\"]\n[Result \"1/2-1/2\"]\n1. e4 1/2-1/2\n");
    ASSERT_EQ(read.games.size(), 2u);
    const GameRecord a = importedRecord(read.games[0]);
    EXPECT_EQ(a.white, "Anna");
    // A "?" in a tag means unknown and is stored as an empty string; opponentLabel turns it back
    // into "?" for display.
    EXPECT_EQ(a.black, "");
    EXPECT_EQ(a.event, "");
    EXPECT_EQ(a.date, "");  // a partial date is kept as PGN text only
    EXPECT_EQ(a.pgnDate, "2024.03.??");
    EXPECT_EQ(a.termination, "checkmate");
    EXPECT_EQ(opponentLabel(a), "Anna – ?");
    EXPECT_EQ(outcomeLabel(a), "Black won");
    const GameRecord b = importedRecord(read.games[1]);
    EXPECT_EQ(b.date, "2023-11-02");
    // Unlike a decisive result, a draw without a tag does not say how it came about, so the ending
    // stays empty.
    EXPECT_EQ(b.termination, "");
    EXPECT_EQ(outcomeLabel(b), "Draw");
    // The date field is empty for this game, so the writer must fall back on the PGN text to keep
    // the known year and month.
    EXPECT_NE(writePgn(a).find("[Date \"2024.03.??\"]"), std::string::npos);
}

}  // namespace
}  // namespace hollmar::games
