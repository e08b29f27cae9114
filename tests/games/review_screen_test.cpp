// The review on the replay screen, from a review made by hand (no engine): marks, the better
// move's arrow and words at a judged move, a press on the graph or a key moment, "Try again"
// judged by the threshold and answered on the board, and an imported game's scores before its
// review. With
// HOLLMAR_SHOTS set, pictures of the screen at the blunder, wide and narrow, land there.
#include <gtest/gtest.h>

#include <QDir>
#include <QTest>
#include <optional>

#include "hollmar/art/piece_images.h"
#include "hollmar/game/puzzle_session.h"
#include "hollmar/games_ui/review_view.h"
#include "hollmar/ports/virtual_scheduler.h"
#include "hollmar/style/fonts.h"

namespace hollmar::gamesui {
namespace {

using games::GameRecord;

GameRecord hungKnight() {
    GameRecord r;
    r.id = "p00000000000000000001";
    r.mode = "friend";
    r.moves = {"e2e4", "e7e5", "g1f3", "b8c6", "f3g5", "d8g5"};
    r.result = games::RESULT_BLACK;
    return r;
}

// White drops the knight with 3. Ng5??; Nc3 was better.
GameReview handMade() {
    GameReview review;
    const char* san[] = {"e4", "e5", "Nf3", "Nc6", "Ng5", "Qxg5"};
    const double win[] = {50, 52, 50, 52, 51, 20, 20};
    for (int i = 0; i < 6; ++i) {
        MoveReview m;
        m.san = san[i];
        m.white = i % 2 == 0;
        m.winBefore = win[i];
        m.winAfter = win[i + 1];
        m.cls = i < 4 ? MoveClass::Book : MoveClass::Best;
        review.moves.push_back(m);
    }
    MoveReview& blunder = review.moves[4];
    blunder.cls = MoveClass::Blunder;
    blunder.severity = Severity::Blunder;
    blunder.drop = 31;
    blunder.better = "Nc3";
    blunder.betterLine = {"Nc3", "Nf6"};
    blunder.sentence = "Loses the knight on g5. Nc3 was better.";
    review.white = {61.0, 0, 0, 1};
    review.black = {98.5, 0, 0, 0};
    review.keyMoments = {4};
    return review;
}

std::pair<int, int> squares(const char* uci) {
    Position pos;
    const Move m = pos.fromUci(uci);
    return {moveFrom(m), moveTo(m)};
}

class ReviewScreenTest : public ::testing::Test {
  protected:
    ReviewScreenTest() {
        static const style::FontFace* faces = [] {
            static style::Fonts f;
            f.registerFromFolder(QStringLiteral(HOLLMAR_FONT_DIR));
            static style::FontFace both[2] = {f.regular(), f.bold()};
            return both;
        }();
        kit.fonts().setFaces(faces[0], faces[1]);
    }

    ReviewView& make(GameRecord record, ReviewShown shown, int width = 1100, int height = 800) {
        screen = std::make_unique<ReplayScreen>(kit, std::move(record), THEMES.front(), true,
                                                ReplayHooks{});
        ReviewView::Hooks hooks;
        hooks.request = [this] { ++requests; };
        hooks.judge = [this](const std::string& fen, const std::string& uci,
                             std::function<void(std::optional<MoveReview>)> done) {
            judged.push_back(fen + " " + uci);
            answer = std::move(done);
        };
        auto* view = new ReviewView(kit, *screen, std::move(hooks));
        view->show(std::move(shown));
        screen->resize(width, height);
        screen->show();
        QCoreApplication::processEvents();
        return *view;
    }

    void shoot(const char* name) {
        const QString folder = qEnvironmentVariable("HOLLMAR_SHOTS");
        if (folder.isEmpty()) return;
        QDir().mkpath(folder);
        // The pieces, as the program draws them.
        bool loaded = false;
        loadPieceImages(PIECE_COLORS, screen.get(), [&](PieceImages images) {
            screen->setPieceImages(std::move(images));
            loaded = true;
        });
        for (int i = 0; i < 500 && !loaded; ++i) QTest::qWait(10);
        QCoreApplication::processEvents();
        screen->grab().save(QDir(folder).filePath(QString::fromUtf8(name)));
    }

    VirtualScheduler scheduler;
    style::StyleKit kit{scheduler};
    std::unique_ptr<ReplayScreen> screen;
    int requests = 0;
    std::vector<std::string> judged;
    std::function<void(std::optional<MoveReview>)> answer;
};

TEST_F(ReviewScreenTest, AJudgedMoveShowsItsMarkArrowAndWordsAndTheGraphJumps) {
    ReviewShown shown;
    shown.review = handMade();
    shown.canTry = true;
    ReviewView& view = make(hungKnight(), shown);

    ASSERT_EQ(screen->moveMarks().size(), 6u);
    EXPECT_EQ(screen->moveMarks()[4].text, "??");
    EXPECT_EQ(screen->moveMarks()[3].text, "");

    screen->setPly(5);
    EXPECT_EQ(screen->arrow(), squares("b1c3"));  // drawn where Nc3 would have gone
    nlohmann::json d = view.describe();
    EXPECT_EQ(d["verdict"], "3. Ng5??  Blunder");
    EXPECT_EQ(d["sentence"], "Loses the knight on g5. Nc3 was better.");
    EXPECT_EQ(d["line"], "Better: Nc3 Nf6");
    shoot("review-wide.png");

    screen->setPly(4);  // a book move: no arrow, no words
    EXPECT_FALSE(screen->arrow());
    EXPECT_EQ(view.describe()["sentence"], "");

    // A press on the graph goes to the ply under it; a key moment to its move.
    EvalGraph& graph = *view.graph();
    ASSERT_TRUE(graph.isVisible());
    const int x = int(8 + (graph.width() - 16) * 2.0 / 6);
    QTest::mouseClick(&graph, Qt::LeftButton, {}, QPoint(x, graph.height() / 2));
    EXPECT_EQ(screen->ply(), 2);
    EXPECT_TRUE(screen->press(QStringLiteral("moment"), QStringLiteral("5")));
    EXPECT_EQ(screen->ply(), 5);
}

TEST_F(ReviewScreenTest, TheNarrowScreenKeepsEveryPart) {
    ReviewShown shown;
    shown.review = handMade();
    shown.canTry = true;
    ReviewView& view = make(hungKnight(), shown, 480, 1000);
    screen->setPly(5);
    EXPECT_TRUE(view.graph()->isVisible());
    EXPECT_GT(view.graph()->width(), 200);
    EXPECT_EQ(view.describe()["sentence"], "Loses the knight on g5. Nc3 was better.");
    shoot("review-narrow.png");
}

TEST_F(ReviewScreenTest, TryAgainTakesAMoveUnderTheThresholdAndTheEngineAnswersOnTheBoard) {
    struct Case {
        double drop;
        const char* outcome;
    } cases[] = {{4.9, "accepted"}, {5.0, "refused"}, {31, "refused"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.drop);
        ReviewShown shown;
        shown.review = handMade();
        shown.canTry = true;
        ReviewView& view = make(hungKnight(), shown);
        judged.clear();
        screen->setPly(5);
        ASSERT_TRUE(screen->press(QStringLiteral("retry")));
        nlohmann::json d = view.describe();
        EXPECT_EQ(d["trying"], "picking");
        EXPECT_EQ(d["arrow"], "");
        EXPECT_EQ(d["sentence"], "");
        EXPECT_EQ(d["line"], "");
        // Not a piece of the side to move, then the move itself.
        EXPECT_FALSE(screen->tryMove("c6d4"));
        ASSERT_TRUE(screen->tryMove("b1c3"));
        ASSERT_EQ(judged.size(), 1u);
        EXPECT_EQ(judged[0],
                  "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3 b1c3");
        EXPECT_EQ(view.describe()["trying"], "judging");
        MoveReview result;
        result.drop = c.drop;
        result.severity = c.drop >= 15 ? Severity::Blunder : Severity::None;
        result.reply = "g8f6";
        answer(result);
        d = view.describe();
        EXPECT_EQ(d["trying"], c.outcome);
        EXPECT_NE(d["tryText"], "");
        // The engine answers on the board a moment after the verdict.
        EXPECT_EQ(d["reply"], "");
        scheduler.advance(PuzzleTimings::REPLY_PAUSE + 1000);
        EXPECT_EQ(view.describe()["reply"], "g8f6");
        EXPECT_EQ(Position::uci(screen->board().lastMove), "g8f6");
        EXPECT_EQ(screen->board().pos->fen(),
                  "r1bqkb1r/pppp1ppp/2n2n2/4p3/4P3/2N2N2/PPPP1PPP/R1BQKB1R w KQkq - 4 4");
        if (c.drop == 31) shoot("review-try-answered.png");
        // Trying again starts over from the position before the mistake.
        ASSERT_TRUE(screen->press(QStringLiteral("retry")));
        EXPECT_EQ(view.describe()["reply"], "");
        EXPECT_EQ(screen->board().pos->fen(), screen->positionAt(4).fen());
        // Stepping through the game ends the try.
        screen->setPly(3);
        EXPECT_FALSE(screen->trying());
        EXPECT_EQ(view.describe()["trying"], "");
    }
    // An answer still to come when the player starts over stays off the board, even when
    // the next move tried is judged before it would have come.
    screen->setPly(5);
    for (const char* reply : {"g8f6", "d7d6"}) {
        ASSERT_TRUE(screen->press(QStringLiteral("retry")));
        ASSERT_TRUE(screen->tryMove("b1c3"));
        MoveReview result;
        result.reply = reply;
        answer(result);
    }
    scheduler.advance(PuzzleTimings::REPLY_PAUSE + 1000);
    EXPECT_EQ(screen->findChild<ReviewView*>()->describe()["reply"], "d7d6");
    EXPECT_EQ(Position::uci(screen->board().lastMove), "d7d6");
}

TEST_F(ReviewScreenTest, AReviewUnderWayShowsTheMarksFoundSoFarBesideItsProgress) {
    // The first look has come back to the third move: from there on scored and marked.
    GameReview soFar = handMade();
    soFar.provisional = true;
    soFar.knownFrom = 3;
    soFar.keyMoments.clear();
    soFar.white = {100, 0, 0, 1};
    soFar.black = {100, 0, 0, 0};
    MoveReview& blunder = soFar.moves[4];
    blunder.better.clear();
    blunder.betterLine.clear();
    blunder.sentence.clear();
    ReviewShown shown;
    shown.review = soFar;
    shown.progress = std::make_pair(4, 7);
    ReviewView& view = make(hungKnight(), shown);
    screen->setPly(5);
    nlohmann::json d = view.describe();
    EXPECT_EQ(d["reviewed"], false);
    EXPECT_EQ(d["soFar"], true);
    EXPECT_EQ(d["progress"], nlohmann::json::parse("[4, 7]"));
    EXPECT_EQ(d["graphPoints"], 4);  // plies 3 to 6
    EXPECT_EQ(d["marks"][4], "??");
    EXPECT_EQ(d["summary"], "So far  White 1??  ·  Black –");
    EXPECT_EQ(d["verdict"], "3. Ng5??  Blunder");
    EXPECT_FALSE(screen->press(QStringLiteral("retry")));  // not before the review is done
    ASSERT_EQ(view.graph()->points().size(), 7u);
    EXPECT_FALSE(view.graph()->points()[2]);
    EXPECT_TRUE(view.graph()->points()[3]);
    shoot("review-under-way.png");
    screen->setPly(2);  // not reached yet: nothing said
    EXPECT_EQ(view.describe()["verdict"], "");
}

TEST_F(ReviewScreenTest, AnImportedGameShowsItsFilesScoresAndOffersAReview) {
    GameRecord record = hungKnight();
    record.mode = "imported";
    ReviewShown shown;
    shown.fileEvals = {30, std::nullopt, 25, 20, -300, -310};
    shown.winConstant = 0.005;
    shown.fileMarks = {Severity::None, Severity::None, Severity::None, Severity::None,
                       Severity::Blunder};
    shown.canRequest = true;
    ReviewView& view = make(record, shown);
    const auto& points = view.graph()->points();
    ASSERT_EQ(points.size(), 7u);
    EXPECT_TRUE(points[0]);
    EXPECT_FALSE(points[2]);  // the move without a score leaves a gap
    EXPECT_LT(*points[5], 30);
    EXPECT_EQ(view.describe()["marks"][4], "??");  // the file's own mark
    EXPECT_TRUE(screen->press(QStringLiteral("review")));
    EXPECT_EQ(requests, 1);
}

}  // namespace
}  // namespace hollmar::gamesui
