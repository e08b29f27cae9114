// A reviewed game's PGN carries its marks, scores and words, and our importer reads the
// scores back as they were.
#include "hollmar/games/review_notes.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "hollmar/games/pgn_reader.h"
#include "hollmar/games/pgn_writer.h"
#include "hollmar/review/reviewer.h"

namespace hollmar::games {
namespace {

GameRecord playedGame(std::vector<std::string> moves, const char* result) {
    GameRecord record;
    record.id = "p00000000000000000001";
    record.moves = std::move(moves);
    record.result = result;
    record.termination = "resign-human";
    record.date = "2026-12-18";
    return record;
}

TEST(ReviewNotes, TheExportReadsBackToTheSameEvaluations) {
    struct Case {
        GameRecord record;
        const char* marked;    // a judged move as written, with its glyph
        const char* sentence;  // its words
    } cases[] = {
        {playedGame({"e2e4", "e7e5", "g1f3", "b8c6", "f3g5", "d8g5", "d2d4", "g5g4", "d1g4", "d7d6",
                     "g4c8", "a8c8"},
                    RESULT_BLACK),
         "Ng5 $4 { [%eval ", "Loses the knight on g5."},
        // A mate on the board: "#1" after Nf6, and the mating move carries no score.
        {playedGame({"e2e4", "e7e5", "f1c4", "b8c6", "d1h5", "g8f6", "h5f7"}, RESULT_WHITE),
         "Nf6 $4 { [%eval #1]", "Allows mate in 1."},
    };
    ReviewOptions options;
    options.nodes = 10'000;
    Reviewer reviewer(options);
    for (const Case& c : cases) {
        const GameRecord& record = c.record;
        const GameReview review = *reviewer.review({record.startFen, record.moves, 2});
        const std::string pgn = writePgn(record, reviewAnnotations(record, review));
        SCOPED_TRACE(pgn);
        // No line of the moves begins with "[" (simple readers take such a line for a tag).
        EXPECT_EQ(pgn.find("\n[%"), std::string::npos);
        std::string flat = pgn;  // the words as read, across the line breaks
        std::replace(flat.begin(), flat.end(), '\n', ' ');
        EXPECT_NE(flat.find("[Annotator \"hollmar\"]"), std::string::npos);
        EXPECT_NE(flat.find(c.marked), std::string::npos);
        EXPECT_NE(flat.find(c.sentence), std::string::npos);

        const PgnRead read = readPgn(pgn);
        ASSERT_EQ(read.games.size(), 1u) << read.summary();
        const GameRecord imported = importedRecord(read.games[0]);
        const auto evals = evalsFromNotes(imported);
        ASSERT_EQ(evals.size(), review.moves.size());
        for (std::size_t i = 0; i < evals.size(); ++i) {
            SCOPED_TRACE(i);
            const int after = review.moves[i].after;
            if (isMateScore(after) && mateMoves(after) == 0) {
                EXPECT_FALSE(evals[i].has_value());
            } else {
                ASSERT_TRUE(evals[i].has_value());
                EXPECT_EQ(*evals[i], after);
            }
            EXPECT_EQ(read.games[0].notes[i].nags.empty(),
                      severityNag(review.moves[i].severity) == 0);
        }
    }
}

TEST(ReviewNotes, AnImportedGamesOwnNotesStayBesideTheReviews) {
    GameRecord record = playedGame({"e2e4", "e7e5", "g1f3"}, RESULT_UNKNOWN);
    record.notes = {{{1}, "[%eval 0.20] Fine."}, {}, {{2, 14}, "odd"}};
    GameReview review;
    review.moves.resize(2);  // the third move is not judged
    review.moves[0].after = 35;
    review.moves[1].after = 40;
    review.moves[1].severity = Severity::Inaccuracy;
    const PgnAnnotations notes = reviewAnnotations(record, review);
    ASSERT_EQ(notes.moves.size(), 3u);
    EXPECT_EQ(notes.moves[0].comment, "[%eval 0.35] Fine.");  // their score gives way
    EXPECT_EQ(notes.moves[0].nags, std::vector<int>{1});
    EXPECT_EQ(notes.moves[1].nags, std::vector<int>{6});
    EXPECT_EQ(notes.moves[2].nags, (std::vector<int>{2, 14}));  // not judged: as it was
    EXPECT_EQ(notes.moves[2].comment, "odd");
}

TEST(ReviewNotes, EvalCommandsAreFoundAndTakenOut) {
    struct Case {
        const char* comment;
        const char* command;  // "" when none
        const char* rest;
    } cases[] = {
        {"[%eval 0.35]", "0.35", ""},
        {"Good. [%eval -1.20] Nf3 was better.", "-1.20", "Good. Nf3 was better."},
        {"[%clk 0:01:00] [%eval #-3,20]", "#-3", "[%clk 0:01:00]"},
        {"no score here", "", "no score here"},
        {"[%eval 0.35", "", "[%eval 0.35"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.comment);
        const auto command = evalCommand(c.comment);
        EXPECT_EQ(command.value_or(""), c.command);
        EXPECT_EQ(withoutEval(c.comment), c.rest);
    }
}

}  // namespace
}  // namespace hollmar::games
