// Board input: taps and drags, the 6 px rule, drops, promotion, and who may pick what.
#include "controller_fixture.h"

namespace hollmar::testing {
namespace {

class BoardInputTest : public ControllerTest {
  protected:
    void SetUp() override { startUp(); }

    Point at(const std::string& square) { return view().center(squareIndex(square)); }
    void press(const std::string& square) { game->pointerPress(at(square).x, at(square).y); }
    void release(const std::string& square) { game->pointerRelease(at(square).x, at(square).y); }
    // Presses on one square, moves the pointer by (dx, dy) and releases there.
    void dragBy(const std::string& square, double dx, double dy) {
        const Point p = at(square);
        game->pointerPress(p.x, p.y);
        game->pointerMove(p.x + dx, p.y + dy);
        game->pointerRelease(p.x + dx, p.y + dy);
    }
    void drag(const std::string& from, const std::string& to) {
        const Point a = at(from);
        const Point b = at(to);
        game->pointerPress(a.x, a.y);
        game->pointerMove(b.x, b.y);
        game->pointerRelease(b.x, b.y);
    }
    // A two-player game from a position of our own.
    void friendFrom(const std::string& fen) {
        game->startFriend(StoredGame{"friend", 1, 0, fen, {}});
    }
};

TEST_F(BoardInputTest, TapMovesAKnightWithASlideAndAMissClearsTheSelection) {
    game->friendGame();
    press("g1");
    release("g1");
    EXPECT_EQ(view().selected, squareIndex("g1"));
    EXPECT_EQ(view().targets, (std::vector<int>{squareIndex("h3"), squareIndex("f3")}));
    EXPECT_EQ(host->captures, 1);

    press("g4");  // empty and out of reach
    EXPECT_EQ(view().selected, -1);
    EXPECT_TRUE(view().targets.empty());
    EXPECT_TRUE(play().moves.empty());

    tap("g1", "f3");
    EXPECT_EQ(play().moves, std::vector<std::string>{"g1f3"});
    ASSERT_TRUE(view().slide);
    EXPECT_EQ(view().slide->piece, makePiece(KNIGHT, WHITE));
    EXPECT_EQ(view().slide->from, squareIndex("g1"));
    EXPECT_EQ(view().selected, -1);
}

TEST_F(BoardInputTest, DragMovesWithoutASlideOnlyBeyondSixPixels) {
    game->friendGame();
    // Pressing on e2 and letting go 6 px away over e2 itself... and over e4 after a short
    // drag: both leave a selection and no move.
    dragBy("e2", 6, 0);
    EXPECT_EQ(view().selected, squareIndex("e2"));
    EXPECT_FALSE(view().drag);
    const Point e2 = at("e2");
    const Point e4 = at("e4");
    game->pointerPress(e2.x, e2.y);
    game->pointerMove(e2.x + 4, e2.y - 4);  // 5.7 px: still a tap
    game->pointerRelease(e4.x, e4.y);
    EXPECT_TRUE(play().moves.empty());
    EXPECT_EQ(view().selected, squareIndex("e2"));

    drag("e2", "e4");
    EXPECT_EQ(play().moves, std::vector<std::string>{"e2e4"});
    EXPECT_FALSE(view().slide);
    EXPECT_FALSE(view().drag);
}

TEST_F(BoardInputTest, DropOnTheOriginOrOffTheBoardKeepsTheSelection) {
    game->friendGame();
    const Point d2 = at("d2");
    game->pointerPress(d2.x, d2.y);
    game->pointerMove(d2.x + 30, d2.y + 10);
    game->pointerRelease(d2.x, d2.y);  // back on its own square
    EXPECT_EQ(view().selected, squareIndex("d2"));

    game->pointerPress(d2.x, d2.y);
    game->pointerMove(5, 5);
    game->pointerRelease(5, 5);  // outside the board
    EXPECT_EQ(view().selected, squareIndex("d2"));
    EXPECT_TRUE(play().moves.empty());

    press("d4");  // a following tap on a target moves
    EXPECT_EQ(play().moves, std::vector<std::string>{"d2d4"});

    game->pointerPress(at("e7").x, at("e7").y);
    game->pointerMove(at("e5").x, at("e5").y);
    game->pointerCancel();  // a cancelled pointer only ends the drag
    EXPECT_FALSE(view().drag);
    EXPECT_EQ(view().selected, squareIndex("e7"));
    game->pointerRelease(at("e5").x, at("e5").y);
    EXPECT_EQ(play().moves.size(), 1u);
}

TEST_F(BoardInputTest, PromotionChooserOrAutoQueen) {
    const std::string fen = "4k3/7p/8/8/8/8/1p5P/4K3 b - - 0 1";
    friendFrom(fen);
    drag("b2", "b1");
    EXPECT_EQ(screens->promotion, BLACK);  // the chooser in the mover's colour
    EXPECT_EQ(play().promoChoices.size(), 4u);
    EXPECT_TRUE(play().moves.empty());
    EXPECT_EQ(view().selected, -1);
    EXPECT_FALSE(view().slide);                      // the pawn is shown back on its square
    EXPECT_FALSE(game->canPick(squareIndex("e8")));  // nothing else moves meanwhile
    game->promote(2);
    EXPECT_EQ(play().moves, std::vector<std::string>{"b2b1n"});
    EXPECT_TRUE(play().promoChoices.empty());
    EXPECT_EQ(sound->played.back(), "promote");

    game->save().settings.autoQueen = true;
    friendFrom(fen);
    tap("b2", "b1");
    EXPECT_EQ(play().moves, std::vector<std::string>{"b2b1q"});
    EXPECT_EQ(screens->promotion, BLACK);  // not shown again
    EXPECT_EQ(log.count("showPromotion"), 1);
}

TEST_F(BoardInputTest, AStalePromotionChoiceIsNeverMade) {
    friendFrom("4k3/1P6/8/8/8/8/8/4K3 w - - 0 1");
    tap("b7", "b8");
    ASSERT_EQ(play().promoChoices.size(), 4u);
    game->undo();  // two players: nothing to take back, the choice still waits
    game->menu();
    game->friendGame();
    game->promote(5);
    EXPECT_TRUE(play().moves.empty());
    EXPECT_EQ(play().pos.fen(), std::string(START_FEN));
}

TEST_F(BoardInputTest, WhoMayPickWhat) {
    struct Row {
        const char* what;
        std::function<void(BoardInputTest&)> setUp;
        const char* square;
        bool pick;
    };
    const Row rows[] = {
        {"own piece on the player's turn", [](auto& t) { t.game->newAi(1, 0); }, "e2", true},
        {"the computer's piece", [](auto& t) { t.game->newAi(1, 0); }, "e7", false},
        {"empty square", [](auto& t) { t.game->newAi(1, 0); }, "e4", false},
        {"off the board", [](auto& t) { t.game->newAi(1, 0); }, "", false},
        {"as black before the computer's move", [](auto& t) { t.game->newAi(1, 1); }, "e7", false},
        {"while the computer thinks",
         [](auto& t) {
             t.game->newAi(1, 1);
             t.scheduler.advance(400);
         },
         "e7", false},
        {"while a hint is pending",
         [](auto& t) {
             t.game->newAi(1, 0);
             t.game->hint();
         },
         "e2", false},
        {"two players, white's turn", [](auto& t) { t.game->friendGame(); }, "e2", true},
        {"two players, black's piece on white's turn", [](auto& t) { t.game->friendGame(); }, "e7",
         false},
        {"two players, black's turn",
         [](auto& t) {
             t.game->friendGame();
             t.tap("e2", "e4");
         },
         "e7", true},
        {"after the game is over",
         [](auto& t) {
             t.game->friendGame();
             t.game->resign();
         },
         "e2", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        row.setUp(*this);
        const int sq = *row.square ? squareIndex(row.square) : -1;
        EXPECT_EQ(game->canPick(sq), row.pick);
        // A press on a square that may not be picked only clears the selection.
        if (!row.pick && sq >= 0) {
            const std::size_t before = play().moves.size();
            press(row.square);
            EXPECT_EQ(view().selected, -1);
            EXPECT_FALSE(view().drag);
            EXPECT_EQ(play().moves.size(), before);
        }
        game->menu();
    }
}

TEST_F(BoardInputTest, PressWithNoPositionOnTheBoardIsIgnored) {
    const std::size_t calls = log.calls.size();
    game->pointerPress(500, 400);
    game->pointerRelease(500, 400);
    EXPECT_EQ(log.calls.size(), calls);  // not even the audio is woken
    EXPECT_EQ(view().selected, -1);
}

TEST_F(BoardInputTest, FinishedGameReactsOnlyWithTheSelection) {
    // Fool's mate in a two-player game: the board stays, presses change nothing else.
    game->friendGame();
    tap("f2", "f3");
    tap("e7", "e5");
    tap("g2", "g4");
    tap("d8", "h4");
    ASSERT_TRUE(play().ended);
    const std::string fen = play().pos.fen();
    press("a2");
    release("a2");
    press("a3");
    EXPECT_EQ(play().pos.fen(), fen);
    EXPECT_EQ(view().selected, -1);
    game->undo();
    EXPECT_EQ(play().pos.fen(), fen);
}

}  // namespace
}  // namespace hollmar::testing
