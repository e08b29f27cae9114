// A review kept as text reads back as the same review; a damaged text reads as nothing.
#include "hollmar/review/review_record.h"

#include <gtest/gtest.h>

#include "hollmar/review/reviewer.h"

namespace hollmar {
namespace {

// The review comes from a real search, so its text carries whatever scores, lines and sentences
// the engine produced, and the fields are compared one by one.
TEST(ReviewRecord, ReadsBackWhatWasKept) {
    ReviewOptions options;
    options.nodes = 10'000;
    Reviewer reviewer(options);
    const GameReview r = *reviewer.review(
        {std::string(START_FEN), {"e2e4", "e7e5", "g1f3", "b8c6", "f3g5", "d8g5"}, 2});
    // The constant goes into the text because reading gets nothing but the text, and Win% depends
    // on it as well as on the scores.
    const auto back = reviewFromText(reviewToText(r, options.winConstant));
    ASSERT_TRUE(back.has_value());
    // Stops here on a mismatch, since the loop indexes both lists by the same i.
    ASSERT_EQ(back->moves.size(), r.moves.size());
    for (std::size_t i = 0; i < r.moves.size(); ++i) {
        SCOPED_TRACE(i);
        const MoveReview& a = r.moves[i];
        const MoveReview& b = back->moves[i];
        EXPECT_EQ(b.uci, a.uci);
        EXPECT_EQ(b.san, a.san);
        EXPECT_EQ(b.white, a.white);
        EXPECT_EQ(b.before, a.before);
        EXPECT_EQ(b.after, a.after);
        EXPECT_DOUBLE_EQ(b.winBefore, a.winBefore);
        EXPECT_NEAR(b.drop, a.drop, 1e-9);
        EXPECT_EQ(b.cls, a.cls);
        EXPECT_EQ(b.severity, a.severity);
        EXPECT_EQ(b.better, a.better);
        EXPECT_EQ(b.betterLine, a.betterLine);
        EXPECT_EQ(b.sentence, a.sentence);
    }
    // Index 4 is f3g5, which hangs the knight to d8g5; with 2 book plies it lies outside the book
    // and is judged.
    EXPECT_EQ(back->moves[4].severity, Severity::Blunder);
    // 0.05 is the most that rounding to one decimal can shift a value.
    EXPECT_NEAR(back->white.accuracy, r.white.accuracy, 0.05);
    EXPECT_EQ(back->white.blunders, r.white.blunders);
    EXPECT_EQ(back->keyMoments, r.keyMoments);
    EXPECT_EQ(back->startFen, r.startFen);
}

TEST(ReviewRecord, DamagedTextsReadAsNothing) {
    // Scores belong to positions, so one move needs two of them, before and after.
    const std::string good =
        R"({"version":1,"constant":0.004,"startFen":"8/8/8/8/8/8/8/8 w - - 0 1","scores":[10,20],)"
        R"("moves":[{"uci":"e2e4","san":"e4","class":"best","severity":0}],)"
        R"("white":{"accuracy":100,"inaccuracies":0,"mistakes":0,"blunders":0},)"
        R"("black":{"accuracy":100,"inaccuracies":0,"mistakes":0,"blunders":0},"keyMoments":[0]})";
    // If the undamaged text were refused, the refusals below would prove nothing.
    ASSERT_TRUE(reviewFromText(good).has_value());
    // Changes the first match in a fresh copy; `from` must occur in the text, or replace throws on
    // npos.
    const auto damaged = [&](const std::string& from, const std::string& to) {
        std::string text = good;
        text.replace(text.find(from), from.size(), to);
        return text;
    };
    // Apart from the first two, each text is still valid JSON with one fault, such as key moment 3
    // in a game whose only move is 0.
    for (const std::string& text : {
             std::string("not json"),
             good.substr(0, good.size() - 1),
             damaged("\"scores\":[10,20]", "\"scores\":[10]"),
             damaged("\"class\":\"best\"", "\"class\":\"superb\""),
             damaged("\"severity\":0", "\"severity\":7"),
             damaged("\"keyMoments\":[0]", "\"keyMoments\":[3]"),
             damaged("\"constant\":0.004", "\"constant\":-1"),
             damaged("\"white\":{\"accuracy\":100,", "\"white\":{"),
         }) {
        EXPECT_FALSE(reviewFromText(text).has_value()) << text;
    }
}

}  // namespace
}  // namespace hollmar
