// The game controller in virtual time: start-up, games against the computer and between
// two players, take-backs, hints, stored games and the frame loop.
#include "controller_fixture.h"

namespace hollmar::testing {
namespace {

class GameControllerTest : public ControllerTest {};

TEST_F(GameControllerTest, StartUpRunsInItsFixedOrder) {
    SaveRecord record = defaultSave();
    record.settings.music = true;
    writeSave(store, record);
    startUp();

    // Audio settings before the screens; the rewards layer before the first layout and
    // the menu; piece images last.
    EXPECT_LT(log.indexOf("setMusic:1"), log.indexOf("screens"));
    EXPECT_LT(log.indexOf("screens"), log.indexOf("meta:init"));
    EXPECT_LT(log.indexOf("meta:init"), log.indexOf("showMenu"));
    EXPECT_LT(log.indexOf("showMenu"), log.indexOf("loadPieceImages"));
    EXPECT_LT(log.indexOf("loadPieceImages"), log.indexOf("meta:hello:hollmar"));
    EXPECT_EQ(screens->menuText, "");
    EXPECT_EQ(meta->options.game, "hollmar");
    EXPECT_EQ(meta->options.version, "0.3.0");
    ASSERT_EQ(meta->options.slotList.size(), 2u);
    EXPECT_EQ(meta->options.slotList[1].name, "Piece colors");

    // Layout: 1000 x 800 gives a 536 board at (232, 121); the bars sit outside the frame.
    EXPECT_EQ(view().size, 536);
    EXPECT_EQ(view().by, 121);
    const double f = 24;  // max(14, round(0.36 * 67))
    EXPECT_EQ(screens->bars,
              (std::vector<double>{121 - f - 42, 121 + 536 + f + 6, 232 - f, 536 + 2 * f}));

    EXPECT_EQ(play().ended, true);
    EXPECT_EQ(play().level, 1);
    scheduler.advance(2000);
    EXPECT_NE(log.indexOf("fadeSplash@1300"), -1);
    EXPECT_NE(log.indexOf("removeSplash@1800"), -1);
    EXPECT_EQ(log.count("meta:autoDaily"), 1);
}

TEST_F(GameControllerTest, DebugModeShortensTheSplashAndADailyGiftWaitsForTheMenu) {
    store.set("hollmar.debug", "1");
    startUp();
    EXPECT_TRUE(game->debugMode());
    game->friendGame();  // a play on the board at 1,900 ms: no daily gift
    scheduler.advance(2000);
    EXPECT_NE(log.indexOf("fadeSplash@0"), -1);
    EXPECT_NE(log.indexOf("removeSplash@50"), -1);
    EXPECT_EQ(log.count("meta:autoDaily"), 0);
}

TEST_F(GameControllerTest, EquippedLooksAreInForceBeforeTheFirstFrame) {
    meta->onInit = [](MetaOptions& o) {
        LookItem look{"aurora",
                      "pieces",
                      "Aurora",
                      "shop",
                      {"#3ad1b0", "#0e2a3a", "#e6fff8", "#8a7dff", "#b8fff0"}};
        o.apply("pieces", look);
        look.slot = "board";
        o.apply("board", look);
    };
    startUp();
    // Every load, including the start-up one, is in the look's colours.
    ASSERT_FALSE(host->loads.empty());
    for (const PieceColorSet& set : host->loads) EXPECT_EQ(set.white.fill, "#e6fff8");
    EXPECT_EQ(view().theme.id, "om-aurora");
    EXPECT_TRUE(host->paints.empty());
    scheduler.advance(20);  // images arrive: the frame loop starts
    EXPECT_TRUE(game->framesRunning());

    meta->options.apply("board", std::nullopt);
    EXPECT_EQ(view().theme.id, "wood");
}

TEST_F(GameControllerTest, BoardPreviewDrawsACheckerboardWithAGoldFrameForDeluxe) {
    startUp();
    struct Canvas : PreviewCanvas {
        std::vector<std::string> ops;
        void fillRect(double x, double y, double, double, const std::string& c) override {
            ops.push_back("fill " + std::to_string(int(x)) + "," + std::to_string(int(y)) + " " +
                          c);
        }
        void strokeRect(double x, double y, double w, double h, const std::string& c,
                        double lw) override {
            ops.push_back("stroke " + std::to_string(int(x)) + "," + std::to_string(int(y)) + " " +
                          std::to_string(int(w)) + "x" + std::to_string(int(h)) + " " + c + " " +
                          std::to_string(int(lw)));
        }
    } canvas;
    LookItem item{"x", "board", "X", "deluxe", {"#111111", "#222222", "#eeeeee", "", ""}};
    EXPECT_TRUE(meta->options.preview("board", item, canvas, 80, 80));
    ASSERT_EQ(canvas.ops.size(), 17u);
    EXPECT_EQ(canvas.ops[0], "fill 0,0 #eeeeee");   // top-left is light
    EXPECT_EQ(canvas.ops[1], "fill 20,0 #111111");  // then base
    EXPECT_EQ(canvas.ops[16], "stroke 2,2 76x76 #ffe48a 4");
    EXPECT_FALSE(meta->options.preview("pieces", item, canvas, 80, 80));
}

TEST_F(GameControllerTest, BlackAgainstTheComputer) {
    startUp();
    game->newAi(0, 1);
    EXPECT_TRUE(view().flipped);
    EXPECT_EQ(screens->hudTitle, "vs Rookie");
    EXPECT_EQ(screens->hud.status, "");
    EXPECT_EQ(saved().games, 0);  // counted in memory, written with the next write
    EXPECT_EQ(game->save().games, 1);

    scheduler.advance(399);
    EXPECT_TRUE(engine->requests.empty());
    EXPECT_EQ(screens->hud.status, "");
    scheduler.advance(1);
    ASSERT_EQ(engine->requests.size(), 1u);
    EXPECT_EQ(screens->hud.status, "Rookie is thinking…");
    const EngineRequest& r = engine->requests[0];
    EXPECT_EQ(r.kind, "move");
    EXPECT_EQ(r.level, 0);
    EXPECT_TRUE(r.vary);
    EXPECT_TRUE(r.moves.empty());

    // The engine answers at once; the move still waits until 450 ms after the request.
    engine->answer("e2e4");
    EXPECT_TRUE(play().moves.empty());
    scheduler.advance(449);
    EXPECT_TRUE(play().moves.empty());
    scheduler.advance(1);
    EXPECT_EQ(play().moves, std::vector<std::string>{"e2e4"});
    EXPECT_FALSE(play().thinking);
    EXPECT_EQ(screens->hud.status, "Your move");
    EXPECT_FALSE(screens->hud.undoEnabled);  // only the computer's opening move
    EXPECT_EQ(saved().game->moves, std::vector<std::string>{"e2e4"});
    EXPECT_EQ(saved().game->color, 1);
    EXPECT_EQ(saved().games, 1);
}

TEST_F(GameControllerTest, RandomColourIsDrawnOnceAndPlayAgainKeepsIt) {
    randomValue = 0.7;  // >= 0.5: black
    startUp();
    game->newAi(2, 2);
    EXPECT_EQ(play().humanSide, BLACK);
    randomValue = 0.1;
    game->again();
    EXPECT_EQ(play().humanSide, BLACK);
    EXPECT_EQ(play().level, 2);
    EXPECT_EQ(game->save().games, 2);
}

TEST_F(GameControllerTest, LateReplyAfterTheComputerWaitsNoLonger) {
    startUp();
    game->newAi(3, 1);
    scheduler.advance(400);
    scheduler.advance(600);  // the engine took 600 ms: shown as soon as it comes
    engine->answer("d2d4");
    EXPECT_EQ(play().moves, std::vector<std::string>{"d2d4"});
}

TEST_F(GameControllerTest, TakeBackOnThePlayersTurnRemovesTheReplyAndTheMove) {
    startUp();
    engine->script = {"e7e5"};
    game->newAi(1, 0);
    tap("e2", "e4");
    scheduler.advance(250 + 450);
    ASSERT_EQ(play().moves, (std::vector<std::string>{"e2e4", "e7e5"}));
    EXPECT_TRUE(screens->hud.undoEnabled);
    game->undo();
    EXPECT_TRUE(play().moves.empty());
    EXPECT_EQ(play().pos.fen(), std::string(START_FEN));
    EXPECT_EQ(view().lastMove, 0u);
    EXPECT_EQ(screens->hud.status, "Your move");
    scheduler.advance(1000);
    EXPECT_EQ(engine->requests.size(), 1u);   // the player's turn: no computer move
    EXPECT_EQ(sound->played.back(), "move");  // a take-back is silent
}

TEST_F(GameControllerTest, TakeBackWhileTheComputerThinksDropsItsReply) {
    startUp();
    game->newAi(1, 0);
    tap("e2", "e4");
    scheduler.advance(250);
    ASSERT_TRUE(play().thinking);
    game->undo();
    EXPECT_FALSE(play().thinking);
    EXPECT_TRUE(play().moves.empty());
    engine->answer("e7e5");
    scheduler.advance(1000);
    EXPECT_TRUE(play().moves.empty());
    EXPECT_EQ(play().pos.side, WHITE);
}

TEST_F(GameControllerTest, TakeBackAsBlackWhileTheComputerThinksAboutItsSecondMove) {
    startUp();
    engine->script = {"e2e4"};
    game->newAi(1, 1);
    scheduler.advance(400 + 450);
    ASSERT_EQ(play().moves.size(), 1u);
    EXPECT_FALSE(screens->hud.undoEnabled);
    tap("e7", "e5");
    scheduler.advance(250);
    ASSERT_TRUE(play().thinking);
    game->undo();
    EXPECT_EQ(play().moves, std::vector<std::string>{"e2e4"});
    EXPECT_EQ(play().pos.side, BLACK);
    engine->answer("g1f3");
    scheduler.advance(2000);
    EXPECT_EQ(play().moves, std::vector<std::string>{"e2e4"});
    EXPECT_EQ(engine->requests.size(), 2u);  // nothing asked after the take-back
    EXPECT_EQ(Position::uci(view().lastMove), "e2e4");
}

TEST_F(GameControllerTest, TakeBackLeavingTheComputerToMoveAsksAgainAfter300Ms) {
    startUp();
    engine->script = {"e2e4"};
    game->newAi(1, 1);
    scheduler.advance(850);
    // Undo is disabled here, but the callback still behaves: the opening move goes and
    // the computer plays again.
    game->undo();
    EXPECT_TRUE(play().moves.empty());
    scheduler.advance(299);
    EXPECT_EQ(engine->requests.size(), 1u);
    scheduler.advance(1);
    EXPECT_EQ(engine->requests.size(), 2u);
}

TEST_F(GameControllerTest, TwoPlayerBoardTurnsAfterEachMoveAndAtOnceOnTakeBack) {
    startUp();
    game->friendGame();
    EXPECT_FALSE(view().flipped);
    EXPECT_EQ(game->save().games, 0);
    tap("e2", "e4");
    EXPECT_EQ(screens->hud.status, "Black to move");
    scheduler.advance(449);
    EXPECT_FALSE(view().flipped);
    scheduler.advance(1);
    EXPECT_TRUE(view().flipped);
    EXPECT_EQ(screens->hud.topName, "White");
    EXPECT_FALSE(screens->hud.topIsBlack);
    game->undo();
    EXPECT_FALSE(view().flipped);
    EXPECT_TRUE(play().moves.empty());

    // With the setting off the board never turns by itself.
    game->save().settings.flip = false;
    tap("e2", "e4");
    scheduler.advance(1000);
    EXPECT_FALSE(view().flipped);
    game->undo();
    EXPECT_FALSE(view().flipped);
}

TEST_F(GameControllerTest, OneMoveGameSurvivesATakeBackToTheStartAndTheMenu) {
    startUp();
    game->friendGame();
    tap("g1", "f3");
    game->undo();
    game->menu();
    EXPECT_EQ(screens->menuText, "Two players · move 1");
    ASSERT_TRUE(saved().game);
    EXPECT_EQ(saved().game->moves, std::vector<std::string>{"g1f3"});
    EXPECT_EQ(view().pos, nullptr);
    EXPECT_TRUE(play().ended);

    game->resume();
    EXPECT_EQ(play().mode, "friend");
    EXPECT_EQ(play().moves, std::vector<std::string>{"g1f3"});
    EXPECT_TRUE(view().flipped);  // black to move and the flip setting on
    EXPECT_EQ(Position::uci(view().lastMove), "g1f3");
}

TEST_F(GameControllerTest, ResumingWithTheComputerToMove) {
    storeGameRecord({"ai", 4, 0, std::string(START_FEN), {"e2e4", "e7e5", "g1f3"}});
    SaveRecord record = loadSave(store);
    record.games = 7;
    writeSave(store, record);
    startUp();
    EXPECT_EQ(screens->menuText, "vs Strong · move 2");
    game->resume();
    EXPECT_EQ(play().level, 4);
    EXPECT_EQ(play().moves.size(), 3u);
    EXPECT_EQ(game->save().games, 7);
    scheduler.advance(399);
    EXPECT_TRUE(engine->requests.empty());
    scheduler.advance(1);
    ASSERT_EQ(engine->requests.size(), 1u);
    EXPECT_EQ(engine->requests[0].moves.size(), 3u);
    EXPECT_EQ(engine->requests[0].level, 4);
}

TEST_F(GameControllerTest, StoredMovesThatDoNotReplayAreSkipped) {
    // Garbage, a move of the wrong side, an illegal move, a promotion letter where none
    // belongs: only what replays is kept, in order.
    storeGameRecord({"friend",
                     1,
                     0,
                     std::string(START_FEN),
                     {"e2e4", "zz", "e2e4", "e7e5", "", "g1g3", "d2d4q", "g1f3", "b8c6x", "b8c6"}});
    startUp();
    game->resume();
    EXPECT_EQ(play().moves, (std::vector<std::string>{"e2e4", "e7e5", "g1f3", "b8c6"}));
    // A stored start position the rules cannot use restarts from the initial position.
    storeGameRecord({"ai", 1, 0, "8/8/8/8/8/8/8/8 w - - 0 1", {"e2e4"}});
    game->save() = loadSave(store);
    game->resume();
    EXPECT_EQ(play().startFen, std::string(START_FEN));
    EXPECT_EQ(play().moves, std::vector<std::string>{"e2e4"});
}

TEST_F(GameControllerTest, MenuWhileTheComputerThinksDropsTheAnswer) {
    startUp();
    game->newAi(1, 0);
    tap("d2", "d4");
    scheduler.advance(250);
    ASSERT_TRUE(play().thinking);
    game->menu();
    EXPECT_EQ(screens->menuText, "vs Beginner · move 1");
    EXPECT_NE(log.indexOf("stopMusic"), -1);
    game->newAi(1, 0);
    engine->answer("d7d5");  // the old answer: on the new board d7d5 would be legal
    scheduler.advance(2000);
    EXPECT_TRUE(play().moves.empty());
    EXPECT_EQ(play().pos.fen(), std::string(START_FEN));
}

TEST_F(GameControllerTest, EmptyEngineAnswerLeavesTheComputerToMove) {
    startUp();
    game->newAi(1, 1);
    scheduler.advance(400);
    engine->answer("");
    scheduler.advance(450);
    EXPECT_FALSE(play().thinking);
    EXPECT_TRUE(play().moves.empty());
    EXPECT_EQ(screens->hud.status, "");
    EXPECT_FALSE(game->canPick(squareIndex("e7")));
}

TEST_F(GameControllerTest, HintInATwoPlayerGame) {
    startUp();
    game->friendGame();
    tap("e2", "e4");
    game->hint();
    game->hint();  // pending: nothing more
    ASSERT_EQ(engine->requests.size(), 1u);
    const EngineRequest& r = engine->requests[0];
    EXPECT_EQ(r.kind, "hint");
    EXPECT_EQ(r.timeMs, 700);
    EXPECT_EQ(r.moves, std::vector<std::string>{"e2e4"});
    EXPECT_TRUE(play().busy);
    EXPECT_FALSE(game->canPick(squareIndex("e7")));
    engine->answer("e7e5");
    EXPECT_FALSE(play().busy);
    ASSERT_TRUE(view().hint);
    EXPECT_EQ(*view().hint, (std::pair{squareIndex("e7"), squareIndex("e5")}));
    EXPECT_EQ(view().hintT, 3);
    EXPECT_EQ(sound->played.back(), "hint");

    // A hint naming no legal move shows no arrow.
    view().hint.reset();
    game->hint();
    engine->answer("e2e4");
    EXPECT_FALSE(view().hint);
    EXPECT_FALSE(play().busy);
}

TEST_F(GameControllerTest, AHintAnswerFromAnEarlierPlayTouchesNothing) {
    startUp();
    game->friendGame();
    game->hint();
    game->menu();
    game->friendGame();
    game->hint();  // a hint of the new play is pending
    ASSERT_EQ(engine->requests.size(), 2u);
    engine->answer("e2e4");  // the first play's answer
    EXPECT_TRUE(play().busy);
    EXPECT_FALSE(view().hint);
    engine->answer("d2d4");
    EXPECT_FALSE(play().busy);
    EXPECT_EQ(*view().hint, (std::pair{squareIndex("d2"), squareIndex("d4")}));
}

TEST_F(GameControllerTest, HintDuringTheComputersTurnIsRefusedAndResetByItsMove) {
    startUp();
    game->newAi(1, 0);
    tap("e2", "e4");
    game->hint();  // before the computer starts thinking
    ASSERT_TRUE(play().busy);
    scheduler.advance(250);  // the computer's request moves the token on
    engine->answer("d2d4");  // the hint's answer: dropped, but busy clears
    EXPECT_FALSE(play().busy);
    EXPECT_FALSE(view().hint);
    engine->answer("e7e5");
    scheduler.advance(450);
    EXPECT_EQ(play().moves.size(), 2u);
}

TEST_F(GameControllerTest, PersistAndFlipAndTheme) {
    startUp();
    game->save().settings.music = false;
    game->save().settings.coords = false;
    game->save().theme = "night";
    game->persist();
    EXPECT_EQ(saved().theme, "night");
    EXPECT_NE(log.indexOf("setMusic:0"), -1);
    EXPECT_EQ(log.calls.back(), "stopMusic");
    game->setTheme();
    EXPECT_EQ(view().theme.id, "night");
    EXPECT_FALSE(view().coords);
    game->save().theme = "no-such-theme";
    game->setTheme();
    EXPECT_EQ(view().theme.id, "wood");

    game->newAi(0, 0);
    game->flip();
    EXPECT_TRUE(view().flipped);
    EXPECT_EQ(screens->hud.topName, "Rookie");
    EXPECT_FALSE(screens->hud.topIsBlack);
}

TEST_F(GameControllerTest, HidingStoresTheGame) {
    startUp();
    game->newAi(2, 0);
    tap("e2", "e4");
    store.entries.clear();
    game->hidden();
    ASSERT_TRUE(saved().game);
    EXPECT_EQ(saved().game->moves, std::vector<std::string>{"e2e4"});
    EXPECT_EQ(saved().games, 1);
}

TEST_F(GameControllerTest, FrameLoopPaintsOnlyWhenSomethingChangesOrMoves) {
    startUp();
    game->frame(5);
    EXPECT_TRUE(host->paints.empty());  // no piece images yet
    scheduler.advance(20);
    ASSERT_TRUE(game->framesRunning());
    EXPECT_EQ(host->frameRequests, 1);
    game->frame(30);
    ASSERT_EQ(host->paints.size(), 1u);
    EXPECT_NEAR(host->paints[0], 0.010, 1e-9);  // counted from the wake-up at 20 ms
    EXPECT_EQ(host->frameRequests, 1);          // idle: no further frame asked for

    game->friendGame();
    tap("e2", "e4");  // a slide starts
    EXPECT_EQ(host->frameRequests, 2);
    scheduler.advance(1000);
    game->frame(scheduler.now() + 500);  // a stalled frame
    EXPECT_DOUBLE_EQ(host->paints.back(), 0.1);
    EXPECT_EQ(host->frameRequests, 3);  // the slide still runs: keep going
    view().slide.reset();               // the painter ends it
    game->frame(scheduler.now() + 516);
    EXPECT_EQ(host->frameRequests, 3);
}

TEST_F(GameControllerTest, ResignAndMenuActions) {
    startUp();
    game->newAi(5, 0);
    tap("e2", "e4");
    game->resign();
    EXPECT_NE(log.indexOf("close"), -1);
    EXPECT_TRUE(play().ended);
    EXPECT_FALSE(saved().game);
    game->resign();  // already over: nothing more
    EXPECT_EQ(meta->pointsGiven, std::vector<int>{2});

    game->next();  // outside puzzles: the menu
    EXPECT_EQ(view().pos, nullptr);
    EXPECT_EQ(screens->menuText, "");

    game->resume();  // nothing stored: the menu again
    EXPECT_EQ(screens->menus, 3);
    game->puzzle(0, 0);  // without puzzle play attached: the menu
    EXPECT_EQ(screens->menus, 4);
}

}  // namespace
}  // namespace hollmar::testing
