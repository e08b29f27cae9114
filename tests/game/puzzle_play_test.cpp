// Puzzle play in virtual time: starting puzzles and the daily puzzle, judging the solver's
// moves in the three sets, the opponent's replies and the mate-in-3 check, hints, solving
// (progress, streak, points, boards opened) and the way to the next puzzle. The engine is
// a stand-in whose answers the test gives, except in the last suite.
#include <map>

#include "controller_fixture.h"
#include "hollmar/game/puzzle_commands.h"
#include "hollmar/game/puzzle_session.h"
#include "hollmar/ports/clock.h"

namespace hollmar::testing {
namespace {

class FixedClock final : public Clock {
  public:
    std::int64_t epochMs() const override { return 0; }
    std::string localDateKey() const override { return date; }
    std::string utcDateKey() const override { return date; }
    std::string date = "2026-01-01";
};

bool mates(Position& pos, Move m) {
    pos.make(m);
    const bool mate = pos.inCheck() && !pos.hasLegal();
    pos.undo();
    return mate;
}

std::vector<Move> matingMoves(Position& pos) {
    std::vector<Move> out;
    for (Move m : pos.legal())
        if (mates(pos, m)) out.push_back(m);
    return out;
}

// A move after which every defence allows a mate at once.
bool forcesMateInTwo(Position& pos, Move m) {
    pos.make(m);
    bool forced = pos.hasLegal();
    for (Move defence : pos.legal()) {
        if (!forced) break;
        pos.make(defence);
        forced = !matingMoves(pos).empty();
        pos.undo();
    }
    pos.undo();
    return forced;
}

Move firstMoveWhere(Position pos, const std::function<bool(Position&, Move)>& test) {
    for (Move m : pos.legal())
        if (test(pos, m)) return m;
    return 0;
}

std::string uci(Move m) {
    return Position::uci(m);
}

constexpr int MATED_IN_2 = -(30000 - 2);

class PuzzlePlayTest : public ControllerTest {
  protected:
    void SetUp() override {
        startUp();
        session = std::make_unique<PuzzleSession>(*game, clock);
    }

    // The solver's move, tapped on the board as a player does.
    void solverMove(const std::string& text) {
        ASSERT_TRUE(uciMove(text)) << text << " in " << play().pos.fen();
        tap(text.substr(0, 2), text.substr(2, 2));
        if (text.size() == 5) {
            ASSERT_FALSE(play().promoChoices.empty());
            const std::string types = "..nbrq";
            game->promote(static_cast<int>(types.find(text[4])));
        }
    }
    // The opponent's reply, made 350 ms after the answer: its first move that allows no
    // mate at once, as a good defence would, else its first move.
    void reply() {
        ASSERT_EQ(engine->requests.back().kind, "hint");
        Position& pos = game->state().pos;
        Move defence = firstMoveWhere(pos, [](Position& p, Move m) {
            p.make(m);
            const bool holds = matingMoves(p).empty();
            p.undo();
            return holds;
        });
        if (!defence) defence = pos.legal()[0];
        engine->answer(uci(defence));
        scheduler.advance(PuzzleTimings::REPLY_PAUSE);
        ASSERT_FALSE(play().busy);
    }
    // Plays the current puzzle to its mate: the stored move, then mates or moves that
    // force one, the checks answered as the engine would and the first defence replied.
    void solve() {
        for (int guard = 0; guard < 3 && !play().ended; ++guard) {
            Position& pos = game->state().pos;
            const int left = play().currentPuzzle->n - play().puzMade;
            std::string text;
            if (play().puzMade == 0)
                text = std::string(play().currentPuzzle->move);
            else if (left == 1 || !matingMoves(pos).empty())
                text = uci(matingMoves(pos).at(0));
            else
                text = uci(firstMoveWhere(pos, forcesMateInTwo));
            solverMove(text);
            if (play().ended) break;
            if (engine->requests.back().kind == "eval") engine->answer("", MATED_IN_2);
            reply();
        }
        ASSERT_TRUE(play().ended);
    }
    int solved() { return solvedCount(game->save()); }

    FixedClock clock;
    std::unique_ptr<PuzzleSession> session;
};

TEST_F(PuzzlePlayTest, StartingAPuzzleTurnsTheBoardForTheSolver) {
    // The first "Mate in 1" has black to move; find one with white to move as well.
    int whiteIndex = 0;
    while (Position(SETS[0][whiteIndex].fen).side != WHITE) ++whiteIndex;
    struct Row {
        int set, index;
        std::string title;
        bool flipped;
        std::string status;
    };
    for (const Row& row : {
             Row{0, 0, "Puzzle 1 · Mate in 1", true, "Black to move · mate in 1"},
             Row{0, whiteIndex, "Puzzle " + std::to_string(whiteIndex + 1) + " · Mate in 1", false,
                 "White to move · mate in 1"},
             Row{2, 149, "Puzzle 150 · Mate in 3", Position(SETS[2][149].fen).side == BLACK, ""},
         }) {
        game->puzzle(row.set, row.index);
        const Puzzle& record = SETS[row.set][row.index];
        EXPECT_EQ(play().mode, "puzzle");
        EXPECT_EQ(play().startFen, record.fen);
        EXPECT_EQ(play().humanSide, Position(record.fen).side);
        EXPECT_EQ(play().puzMade, 0);
        EXPECT_FALSE(play().ended);
        EXPECT_EQ(screens->hudTitle, row.title);
        EXPECT_EQ(screens->hudMode, "puzzle");
        EXPECT_EQ(view().flipped, row.flipped) << row.title;
        if (!row.status.empty()) {
            EXPECT_EQ(screens->hud.status, row.status);
        }
    }
    EXPECT_EQ(log.count("unlock"), 3);

    // Outside the collection: the main menu.
    for (auto [set, index] : std::initializer_list<std::pair<int, int>>{
             {3, 0}, {-1, 0}, {0, 180}, {1, 193}, {2, 150}, {0, -1}}) {
        game->puzzle(2, 0);
        const int menus = screens->menus;
        game->puzzle(set, index);
        EXPECT_EQ(screens->menus, menus + 1) << set << "," << index;
        EXPECT_TRUE(play().ended);
    }
}

TEST_F(PuzzlePlayTest, MateInOneTakesBackEveryMoveThatDoesNotMate) {
    game->puzzle(0, 0);
    Position start = play().pos;
    const std::vector<Move> mating = matingMoves(start);
    ASSERT_FALSE(mating.empty());
    int wrongs = 0;
    for (Move m : start.legal()) {
        if (mates(start, m)) continue;
        ++wrongs;
        game->commitMove(m);
        ASSERT_EQ(play().moves.size(), 1u) << uci(m);
        EXPECT_TRUE(play().busy);
        EXPECT_EQ(view().wrongSq, moveTo(m));
        EXPECT_GT(view().wrongT, 0);
        EXPECT_EQ(sound->played.back(), "wrong");
        EXPECT_EQ(screens->toasts.back(), "Not quite. Look for a stronger move.");
        game->commitMove(mating[0]);  // nothing moves while the wrong one is shown
        scheduler.advance(649);
        EXPECT_EQ(play().moves.size(), 1u);
        scheduler.advance(1);
        EXPECT_TRUE(play().moves.empty());
        EXPECT_EQ(play().pos.fen(), start.fen());
        EXPECT_EQ(view().lastMove, 0);
        EXPECT_FALSE(play().busy);
        EXPECT_EQ(play().puzMade, 0);
        EXPECT_EQ(screens->hud.status, "Black to move · mate in 1");
    }
    EXPECT_EQ(static_cast<int>(screens->toasts.size()), wrongs);
    EXPECT_TRUE(engine->requests.empty());

    // Every mating move counts, not only the stored one.
    for (Move m : mating) {
        game->again();
        game->commitMove(m);
        EXPECT_TRUE(play().ended) << uci(m);
        EXPECT_EQ(play().puzMade, 1);
        EXPECT_EQ(screens->hud.status, "Solved!");
    }
}

// The painter moves the board's animations on only while a position is shown, so leaving
// for the menu must end them (else frames run for as long as the menu is up), and a
// restarted puzzle must not show the old red square.
TEST_F(PuzzlePlayTest, LeavingOrRestartingEndsEveryBoardAnimation) {
    const auto wrongMove = [&] {
        Position start = play().pos;
        for (Move m : start.legal())
            if (!mates(start, m)) return game->commitMove(m);
    };
    const auto idleAfterMenu = [&](const char* what) {
        SCOPED_TRACE(what);
        game->menu();
        scheduler.advance(1000);  // the menu's own repaint and any timers
        game->frame(scheduler.now());
        const int requests = host->frameRequests;
        for (int i = 0; i < 30; ++i) {
            scheduler.advance(16);
            game->frame(scheduler.now());
        }
        EXPECT_EQ(host->frameRequests, requests) << "frames asked for behind the menu";
        EXPECT_FALSE(view().slide);
        EXPECT_FALSE(view().hint);
        EXPECT_LE(view().wrongT, 0);
    };

    scheduler.advance(20);
    ASSERT_TRUE(game->framesRunning());
    game->puzzle(0, 0);
    wrongMove();  // a slide and the red flash
    ASSERT_TRUE(view().slide);
    ASSERT_GT(view().wrongT, 0);
    game->again();
    EXPECT_LE(view().wrongT, 0) << "the restarted puzzle shows the old red square";
    EXPECT_FALSE(view().slide);

    wrongMove();
    idleAfterMenu("wrong move");
    game->puzzle(0, 0);
    game->hint();
    ASSERT_TRUE(view().hint);
    ASSERT_GT(view().hintT, 0);
    idleAfterMenu("hint arrow");
}

TEST_F(PuzzlePlayTest, MateInTwoWantsTheStoredMoveAndThenAMate) {
    game->puzzle(1, 0);
    const Puzzle& record = SETS[1][0];
    ASSERT_EQ(record.move, "c1e3");

    // Any other first move is wrong (none mates at once here).
    const Move other =
        firstMoveWhere(play().pos, [&](Position&, Move m) { return uci(m) != record.move; });
    ASSERT_TRUE(other);
    game->commitMove(other);
    EXPECT_EQ(sound->played.back(), "wrong");
    scheduler.advance(650);
    EXPECT_TRUE(play().moves.empty());

    solverMove("c1e3");
    EXPECT_EQ(play().puzMade, 1);
    EXPECT_TRUE(play().busy);
    EXPECT_EQ(screens->hud.status, "…");
    ASSERT_EQ(engine->requests.size(), 1u);
    const EngineRequest& asked = engine->requests.back();
    EXPECT_EQ(asked.kind, "hint");
    EXPECT_EQ(asked.fen, std::string(record.fen));
    EXPECT_EQ(asked.moves, std::vector<std::string>{"c1e3"});
    EXPECT_EQ(asked.timeMs, 500);

    const std::string defence = uci(game->state().pos.legal()[0]);
    engine->answer(defence);
    scheduler.advance(349);
    EXPECT_EQ(play().moves.size(), 1u);
    scheduler.advance(1);
    EXPECT_EQ(play().moves, (std::vector<std::string>{"c1e3", defence}));
    EXPECT_FALSE(play().busy);
    EXPECT_EQ(screens->hud.status, "Black to move · mate in 1");

    // Now only a mate counts; a wrong move goes back to the position after the reply.
    Position& pos = game->state().pos;
    const Move quiet = firstMoveWhere(pos, [](Position& p, Move m) { return !mates(p, m); });
    game->commitMove(quiet);
    EXPECT_EQ(sound->played.back(), "wrong");
    scheduler.advance(650);
    EXPECT_EQ(play().moves.size(), 2u);
    EXPECT_EQ(uci(view().lastMove), defence);
    EXPECT_EQ(play().puzMade, 1);

    game->commitMove(matingMoves(pos).at(0));
    EXPECT_TRUE(play().ended);
    EXPECT_EQ(play().puzMade, 2);
}

TEST_F(PuzzlePlayTest, AMateAtOnceIsAcceptedInALongerPuzzle) {
    // A back-rank mate offered as a mate in 2 whose stored move is another.
    const Puzzle record{"6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1", 2, "a1a7"};
    game->state().mode = "puzzle";
    session->beginPuzzle(record, "Back rank");
    solverMove("a1a8");
    EXPECT_TRUE(play().ended);
    EXPECT_TRUE(engine->requests.empty());
}

TEST_F(PuzzlePlayTest, MateInThreeMiddleMoveIsCheckedByTheEngine) {
    // Score of the check (seen by the defender) -> accepted.
    for (auto [score, accepted] : std::initializer_list<std::pair<int, bool>>{
             {MATED_IN_2, true}, {-(30000 - 4), false}, {0, false}}) {
        game->puzzle(2, 0);
        engine->requests.clear();
        solverMove("h4g3");
        reply();
        Position& pos = game->state().pos;
        const Move middle = firstMoveWhere(pos, forcesMateInTwo);
        ASSERT_TRUE(middle);
        game->commitMove(middle);
        EXPECT_TRUE(play().busy);
        EXPECT_EQ(screens->hud.status, "…");
        const EngineRequest& check = engine->requests.back();
        EXPECT_EQ(check.kind, "eval");
        EXPECT_EQ(check.moves.size(), 3u);
        EXPECT_EQ(check.timeMs, 500);

        engine->answer("", score);
        if (accepted) {
            EXPECT_EQ(play().puzMade, 2) << score;
            EXPECT_EQ(engine->requests.back().kind, "hint");
            reply();
            EXPECT_EQ(play().moves.size(), 4u);
            EXPECT_EQ(screens->hud.status, "Black to move · mate in 1");
        } else {
            EXPECT_EQ(play().puzMade, 1) << score;
            EXPECT_EQ(sound->played.back(), "wrong");
            scheduler.advance(650);
            EXPECT_EQ(play().moves.size(), 2u);
            EXPECT_FALSE(play().busy);
        }
    }
}

TEST_F(PuzzlePlayTest, AnswersAndStepsOfAnEarlierPlayAreDropped) {
    // A wrong move, then a restart: the take-back never touches the new play.
    game->puzzle(1, 0);
    const Move wrong =
        firstMoveWhere(play().pos, [](Position&, Move m) { return Position::uci(m) != "c1e3"; });
    game->commitMove(wrong);
    game->again();
    EXPECT_FALSE(play().busy);
    solverMove("c1e3");
    scheduler.advance(700);
    EXPECT_EQ(play().moves, std::vector<std::string>{"c1e3"});

    // The reply's answer after the menu and a new puzzle.
    game->menu();
    game->puzzle(1, 1);
    engine->answer(uci(game->state().pos.legal()[0]));
    scheduler.advance(1000);
    EXPECT_TRUE(play().moves.empty());
    EXPECT_FALSE(play().busy);

    // The middle move's check after a restart.
    game->puzzle(2, 0);
    solverMove("h4g3");
    reply();
    game->commitMove(firstMoveWhere(play().pos, forcesMateInTwo));
    game->again();
    engine->answer("", MATED_IN_2);
    EXPECT_EQ(play().puzMade, 0);
    EXPECT_EQ(engine->requests.back().kind, "eval");
    EXPECT_TRUE(play().moves.empty());

    // The result after a solve, when the menu came first.
    game->puzzle(0, 0);
    solverMove("c6c1");
    game->menu();
    scheduler.advance(1000);
    EXPECT_TRUE(screens->results.empty());
}

TEST_F(PuzzlePlayTest, AReplyNamingNoMoveLeavesThePosition) {
    game->puzzle(1, 0);
    solverMove("c1e3");
    engine->answer("");
    scheduler.advance(350);
    EXPECT_FALSE(play().busy);
    EXPECT_EQ(play().moves.size(), 1u);
    EXPECT_FALSE(play().ended);
}

TEST_F(PuzzlePlayTest, HintShowsTheStoredMoveFirstAndThenAsksTheEngine) {
    game->puzzle(1, 0);
    game->hint();
    EXPECT_EQ(view().hint, (std::pair{squareIndex("c1"), squareIndex("e3")}));
    EXPECT_EQ(view().hintT, 3);
    EXPECT_EQ(sound->played.back(), "hint");
    EXPECT_FALSE(play().busy);
    EXPECT_TRUE(engine->requests.empty());

    solverMove("c1e3");
    reply();
    game->hint();
    ASSERT_EQ(engine->requests.size(), 2u);
    EXPECT_EQ(engine->requests.back().kind, "hint");
    EXPECT_EQ(engine->requests.back().timeMs, 700);
    EXPECT_EQ(engine->requests.back().moves.size(), 2u);
    EXPECT_TRUE(play().busy);
    const Move mate = matingMoves(game->state().pos).at(0);
    engine->answer(uci(mate));
    EXPECT_EQ(view().hint, (std::pair{moveFrom(mate), moveTo(mate)}));

    // A hint while the reply is awaited is refused.
    game->again();
    solverMove("c1e3");
    game->hint();
    EXPECT_EQ(engine->requests.size(), 3u);
}

TEST_F(PuzzlePlayTest, SolvingASetPuzzleTwiceGivesPointsTwiceAndCountsOnce) {
    for (int round = 0; round < 2; ++round) {
        game->puzzle(0, 0);
        solverMove("c6c1");
        EXPECT_TRUE(play().ended);
        EXPECT_EQ(sound->played.back(), "solved");
        EXPECT_EQ(saved().solved, std::set<std::string>{"1-0"});
        scheduler.advance(899);
        EXPECT_EQ(screens->results.size(), static_cast<std::size_t>(round));
        scheduler.advance(1);
        ASSERT_EQ(screens->results.size(), static_cast<std::size_t>(round + 1));
        EXPECT_EQ(screens->results.back(),
                  (ResultRecord{"Checkmate! Solved", "Mate in 1 · puzzle 1", true, true, true}));
        // The mated position stays on the board behind the result.
        EXPECT_EQ(view().pos, &play().pos);
    }
    EXPECT_EQ(meta->pointsGiven, (std::vector<int>{6, 6}));
    EXPECT_EQ(solved(), 1);
    EXPECT_FALSE(saved().game);  // puzzles never store a game
}

TEST_F(PuzzlePlayTest, TheTenthDistinctSolveOpensTheOceanBoard) {
    for (int i = 0; i < 8; ++i) game->save().solved.insert(puzzleId(2, 100 + i));
    struct Row {
        int index;
        std::string sub;
    };
    for (const Row& row : {Row{0, "Mate in 1 · puzzle 1"},                     // 9th
                           Row{1, "Mate in 1 · puzzle 2 · new board: Ocean"},  // 10th
                           Row{1, "Mate in 1 · puzzle 2"},                     // again
                           Row{2, "Mate in 1 · puzzle 3"}}) {                  // 11th
        game->puzzle(0, row.index);
        solve();
        scheduler.advance(900);
        EXPECT_EQ(screens->results.back().sub, row.sub);
    }
    EXPECT_EQ(solved(), 11);
}

TEST_F(PuzzlePlayTest, DailyStreakFollowsLocalCalendarDays) {
    struct Row {
        std::string date;
        int streak, days;
    };
    for (const Row& row :
         {Row{"2026-03-01", 1, 1}, Row{"2026-03-02", 2, 2}, Row{"2026-03-02", 2, 2},
          Row{"2026-03-04", 1, 3}, Row{"2026-03-05", 2, 4}}) {
        clock.date = row.date;
        game->daily();
        EXPECT_EQ(play().mode, "daily");
        EXPECT_EQ(play().startFen, DAILY_POOL[dailyIndex(row.date)].fen);
        solve();
        scheduler.advance(900);
        const SaveRecord record = saved();
        EXPECT_EQ(record.daily.streak, row.streak) << row.date;
        EXPECT_EQ(record.daily.solved, row.days) << row.date;
        EXPECT_EQ(record.daily.last, row.date);
        EXPECT_EQ(screens->results.back(),
                  (ResultRecord{"Checkmate! Solved",
                                std::to_string(row.streak) + " day streak · a new puzzle tomorrow",
                                true, true, false}));
    }
    EXPECT_EQ(meta->pointsGiven, std::vector<int>(5, 10));
    EXPECT_EQ(solved(), 0);  // the daily puzzle never counts towards boards
}

TEST_F(PuzzlePlayTest, DailyPuzzleIsChosenByTodaysDate) {
    struct Row {
        std::string date;
        const Puzzle& record;
        std::string title;
    };
    for (const Row& row : {Row{"2026-01-01", SETS[1][0], "Daily puzzle · Mate in 2"},
                           Row{"2025-12-31", SETS[0][106], "Daily puzzle · Mate in 1"},
                           Row{"2026-12-31", SETS[2][70], "Daily puzzle · Mate in 3"}}) {
        clock.date = row.date;
        game->daily();
        EXPECT_EQ(play().startFen, row.record.fen) << row.date;
        EXPECT_EQ(screens->hudTitle, row.title);
        EXPECT_EQ(screens->hudMode, "puzzle");
    }
    // Restarting after midnight takes the new day's puzzle.
    clock.date = "2026-01-02";
    game->again();
    EXPECT_EQ(play().startFen, DAILY_POOL[74].fen);
    // From a solved daily puzzle, "next" leads to the menu.
    const int menus = screens->menus;
    game->next();
    EXPECT_EQ(screens->menus, menus + 1);
}

TEST_F(PuzzlePlayTest, NextOpensTheFollowingPuzzleThenTheNextSetThenTheMenu) {
    struct Row {
        int set, index;
        int nextSet, nextIndex;  // -1: the menu
        std::string title;
    };
    for (const Row& row :
         {Row{0, 5, 0, 6, "Puzzle 7 · Mate in 1"}, Row{0, 179, 1, 0, "Puzzle 1 · Mate in 2"},
          Row{1, 192, 2, 0, "Puzzle 1 · Mate in 3"}, Row{2, 149, -1, -1, ""}}) {
        game->puzzle(row.set, row.index);
        solve();
        const int menus = screens->menus;
        game->next();
        if (row.nextSet < 0) {
            EXPECT_EQ(screens->menus, menus + 1);
            EXPECT_TRUE(play().ended);
            continue;
        }
        EXPECT_EQ(play().puzzleSet, row.nextSet);
        EXPECT_EQ(play().puzzleIndex, row.nextIndex);
        EXPECT_EQ(screens->hudTitle, row.title);
        EXPECT_FALSE(play().ended);
    }
}

// ---- debug channel commands ----

TEST_F(PuzzlePlayTest, DebugCommandsStartPuzzlesAndTheDailyPuzzle) {
    std::map<std::string, GameCommand> commands;
    auto add = [&](const std::string& name, GameCommand h) { commands[name] = std::move(h); };
    addGameCommands(add, *game);
    addPuzzleCommands(add, *game);
    auto run = [&](const std::string& cmd, const std::string& arg = "") {
        return commands.at(cmd)({{"cmd", cmd}, {"arg", arg}});
    };

    auto answer = run("puzzle", "1 0");
    ASSERT_FALSE(answer.contains("error")) << answer.dump();
    EXPECT_EQ(answer["state"]["mode"], "puzzle");
    EXPECT_EQ(answer["state"]["fen"], std::string(SETS[1][0].fen));
    EXPECT_EQ(
        answer["puzzle"],
        (nlohmann::json{
            {"n", 2}, {"made", 0}, {"daily", false}, {"set", 1}, {"index", 0}, {"id", "2-0"}}));
    answer = run("move", "c1e3");
    EXPECT_EQ(answer["state"]["busy"], true);
    EXPECT_EQ(run("state")["state"]["status"], "…");

    for (const char* bad : {"", "1", "3 0", "0 180", "-1 0", "a b", "0 1 2", "0 1x"}) {
        const auto refused = run("puzzle", bad);
        EXPECT_TRUE(refused["error"].is_string()) << bad;
    }
    EXPECT_EQ(play().startFen, SETS[1][0].fen);  // a refusal leaves the play alone

    clock.date = "2025-12-31";
    answer = run("daily");
    EXPECT_EQ(answer["state"]["fen"], std::string(SETS[0][106].fen));
    EXPECT_EQ(answer["puzzle"]["daily"], true);
    EXPECT_FALSE(answer["puzzle"].contains("id"));
    run("menu");
    EXPECT_TRUE(run("daily")["puzzle"].is_object());
}

// ---- against the real engine service ----

class PuzzleRealEngineTest : public PuzzlePlayTest {
  protected:
    void SetUp() override {
        useRealEngine();
        PuzzlePlayTest::SetUp();
    }
    // Fails the test when the replies do not come.
    void waitForReplies(std::size_t n) {
        ASSERT_TRUE(ControllerTest::waitForReplies(n)) << "no engine reply";
    }
};

TEST_F(PuzzleRealEngineTest, MateInThreeIsJudgedThroughTheEngine) {
    ASSERT_TRUE(service->usingWorker());
    game->puzzle(2, 0);
    solverMove("h4g3");
    waitForReplies(1);
    scheduler.advance(350);
    ASSERT_EQ(play().moves.size(), 2u);
    ASSERT_FALSE(play().busy);

    // A middle move that lets the defender live: the engine sees no mate, it goes back.
    Position& pos = game->state().pos;
    const Move weak = firstMoveWhere(
        pos, [](Position& p, Move m) { return !mates(p, m) && !forcesMateInTwo(p, m); });
    ASSERT_TRUE(weak);
    game->commitMove(weak);
    EXPECT_EQ(screens->hud.status, "…");
    waitForReplies(2);
    EXPECT_EQ(counting->requests.back().kind, "eval");
    EXPECT_GT(counting->replies.back().score, MATED_IN_2);
    EXPECT_EQ(sound->played.back(), "wrong");
    scheduler.advance(650);
    ASSERT_EQ(play().moves.size(), 2u);

    // A middle move that keeps the mate is accepted.
    const Move middle = firstMoveWhere(pos, forcesMateInTwo);
    ASSERT_TRUE(middle);
    game->commitMove(middle);
    EXPECT_EQ(screens->hud.status, "…");
    waitForReplies(3);
    EXPECT_LE(counting->replies.back().score, MATED_IN_2) << uci(middle);
    EXPECT_EQ(play().puzMade, 2);
    waitForReplies(4);  // the defence
    scheduler.advance(350);
    ASSERT_EQ(play().moves.size(), 4u);
    game->commitMove(matingMoves(game->state().pos).at(0));
    EXPECT_TRUE(play().ended);
}

}  // namespace
}  // namespace hollmar::testing
