// Kept games in the real program (offscreen), driven through its debug channel: games played
// to their end appear in "Your games" after a restart, newest first and named by their
// opening; one exported to PGN reads back the same, by our importer and by chess.js; the
// replay steps by buttons and keys and plays on from a position; a finished game is
// reviewed in the background while the next one is played, and its marks show in the list,
// on the replay (where a mistake can be tried again) and in its PGN; a review the close
// cut short is done at the next start.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "hollmar/games/pgn_reader.h"
#include "hollmar/games/pgn_writer.h"
#include "hollmar/platform/sqlite_key_value_store.h"
#include "test_program.h"

namespace hollmar {
namespace {

using nlohmann::json;
using testing::TestProgram;

bool waitFor(TestProgram& program, const std::function<bool(const json&)>& test,
             const std::string& line, int ms = 10000) {
    return QTest::qWaitFor([&] { return test(program.ask(line)); }, ms);
}

// The fool's mate between friends, then a resignation against the computer as black after
// its first move.
void playTwoGames(TestProgram& program) {
    ASSERT_EQ(program.ask("start friend")["ok"], true);
    for (const char* move : {"f2f3", "e7e5", "g2g4", "d8h4"})
        ASSERT_EQ(program.ask(std::string("move ") + move)["ok"], true) << move;
    ASSERT_TRUE(waitFor(
        program, [](const json& s) { return s.value("screen", "") == "result"; }, "screen"));
    ASSERT_EQ(program.ask("start ai Expert black")["ok"], true);
    ASSERT_TRUE(waitFor(
        program, [](const json& s) { return s["state"]["moves"].size() == 1; }, "state", 30000));
    ASSERT_EQ(program.ask("resign")["ok"], true);
}

std::string readFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll().toStdString();
}

TEST(GamesProgram, FinishedGamesAreKeptListedAfterARestartAndExportedAsPgn) {
    TestProgram program;
    ASSERT_TRUE(program.valid());
    ASSERT_TRUE(program.startWithChannel());
    playTwoGames(program);
    // The result screen of the game just kept offers its replay.
    ASSERT_TRUE(waitFor(
        program, [](const json& s) { return s.value("screen", "") == "result"; }, "screen"));
    ASSERT_EQ(program.ask("press replay")["ok"], true);
    const json replay = program.ask("games.view");
    EXPECT_EQ(replay["screen"], "replay");
    EXPECT_EQ(replay["plies"], 1);
    ASSERT_TRUE(program.close());

    ASSERT_TRUE(program.startWithChannel());
    const json list = program.ask("games.list");
    ASSERT_EQ(list["ok"], true) << list.dump();
    ASSERT_EQ(list["games"].size(), 2u) << list.dump();
    const json ai = list["games"][0];  // newest first
    const json mate = list["games"][1];
    EXPECT_EQ(ai["opponent"], "Computer · Expert");
    EXPECT_EQ(ai["colour"], "Black");
    EXPECT_EQ(ai["outcome"], "Lost");
    EXPECT_EQ(ai["result"], "1-0");
    EXPECT_EQ(ai["termination"], "resign-human");
    EXPECT_EQ(ai["plies"], 1);
    EXPECT_FALSE(ai["opening"].get<std::string>().empty()) << "every first move has a name";
    EXPECT_EQ(mate["opponent"], "Friend");
    EXPECT_EQ(mate["outcome"], "Black won");
    EXPECT_EQ(mate["moves"], 2);
    EXPECT_EQ(mate["eco"], "A00");
    EXPECT_EQ(mate["opening"], "Barnes Opening: Fool's Mate");
    EXPECT_EQ(list["damaged"].size(), 0u);
    // The list screen shows the same rows.
    const json screen = program.ask("games.open");
    ASSERT_EQ(screen["screen"], "games");
    ASSERT_EQ(screen["rows"].size(), 2u);
    EXPECT_EQ(screen["rows"][0]["id"], ai["id"]);

    // Exported and imported again: the same moves, tags and result.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("mate.pgn"));
    const json exported =
        program.ask("games.export " + mate["id"].get<std::string>() + " " + path.toStdString());
    ASSERT_EQ(exported["ok"], true) << exported.dump();
    const std::string text = readFile(path);
    const games::PgnRead ours = games::readPgn(text);
    ASSERT_EQ(ours.games.size(), 1u) << text;
    EXPECT_EQ(ours.games[0].moves, (std::vector<std::string>{"f2f3", "e7e5", "g2g4", "d8h4"}));
    EXPECT_EQ(ours.games[0].result, "0-1");
    EXPECT_EQ(ours.games[0].tag("Opening"), "Barnes Opening: Fool's Mate");
    const json imported = program.ask("games.import " + path.toStdString());
    ASSERT_EQ(imported["ok"], true) << imported.dump();
    EXPECT_EQ(imported["kept"], 1);
    EXPECT_EQ(imported["summary"], "Read 1 game.");
    const json after = program.ask("games.list");
    ASSERT_EQ(after["games"].size(), 3u);
    const json again = after["games"][0];
    EXPECT_EQ(again["imported"], true);
    EXPECT_EQ(again["opponent"], "White – Black");
    EXPECT_EQ(again["result"], "0-1");
    EXPECT_EQ(again["termination"], "checkmate");
    EXPECT_EQ(again["opening"], mate["opening"]);
    const json second = program.ask("games.pgn " + again["id"].get<std::string>());
    const games::PgnRead reread = games::readPgn(second["pgn"].get<std::string>());
    ASSERT_EQ(reread.games.size(), 1u);
    EXPECT_EQ(reread.games[0].moves, ours.games[0].moves);
    EXPECT_EQ(reread.games[0].tags, ours.games[0].tags);

    // chess.js reads every exported game the same way.
    const QString all = dir.filePath(QStringLiteral("all.pgn"));
    ASSERT_EQ(program.ask("games.export all " + all.toStdString())["games"], 3);
    QProcess node;
    node.start(QStringLiteral("node"),
               {QStringLiteral(HOLLMAR_CHESSJS_SCRIPT), QStringLiteral(HOLLMAR_CHESSJS_DIR), all});
    ASSERT_TRUE(node.waitForFinished(30000)) << "node (scripts/setup installs it)";
    ASSERT_EQ(node.exitCode(), 0) << node.readAllStandardError().toStdString();
    const json read = json::parse(node.readAllStandardOutput().toStdString());
    const games::PgnRead mine = games::readPgn(readFile(all));
    ASSERT_EQ(read.size(), 3u);
    ASSERT_EQ(mine.games.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(read[i]["moves"].get<std::vector<std::string>>(), mine.games[i].san) << i;
        for (const games::Tag& t : mine.games[i].tags)
            EXPECT_EQ(read[i]["headers"][t.name], t.value) << t.name;
        EXPECT_EQ(read[i]["headers"].size(), mine.games[i].tags.size());
    }
    ASSERT_TRUE(program.close());
}

TEST(GamesProgram, TheReplayStepsByButtonsAndKeysAndPlaysOnFromAPosition) {
    TestProgram program;
    ASSERT_TRUE(program.valid());
    ASSERT_TRUE(program.startWithChannel());
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("italian.pgn"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(
            "[White \"Ann\"]\n[Black \"Bo\"]\n1. e4 e5 2. Nf3 Nc6 3. Bc4 Bc5 4. c3 Nf6 1/2-1/2\n");
    }
    ASSERT_EQ(program.ask("games.import " + path.toStdString())["kept"], 1);
    const std::string id = program.ask("games.list")["games"][0]["id"];
    json view = program.ask("games.replay " + id);
    ASSERT_EQ(view["screen"], "replay") << view.dump();
    EXPECT_EQ(view["plies"], 8);
    EXPECT_EQ(view["ply"], 8);  // a game opens on its end
    EXPECT_EQ(view["lastMove"], "g8f6");
    EXPECT_EQ(view["opening"], "C54 · Italian Game: Classical Variation");
    EXPECT_EQ(view["san"], json::parse(R"(["e4","e5","Nf3","Nc6","Bc4","Bc5","c3","Nf6"])"));

    EXPECT_EQ(program.ask("games.key home")["ply"], 0);
    EXPECT_EQ(program.ask("games.key home")["lastMove"], "");
    EXPECT_EQ(program.ask("games.key right")["ply"], 1);
    EXPECT_EQ(program.ask("games.press step forward")["ply"], 2);
    EXPECT_EQ(program.ask("games.key end")["ply"], 8);
    view = program.ask("games.key left");
    EXPECT_EQ(view["ply"], 7);
    EXPECT_EQ(view["fen"], "r1bqk1nr/pppp1ppp/2n5/2b1p3/2B1P3/2P2N2/PP1P1PPP/RNBQK2R b KQkq - 0 4");
    EXPECT_EQ(program.ask("games.press step first")["ply"], 0);
    EXPECT_EQ(program.ask("games.press flip")["flipped"], true);

    // Play from here: the level and colour picked, a new game from the shown position.
    program.ask("games.step 6");
    ASSERT_EQ(program.ask("games.press choose")["choosing"], true);
    program.ask("games.press lvl 2");
    program.ask("games.press color 0");
    view = program.ask("games.press start");
    EXPECT_EQ(view["screen"], "none");
    const json state = program.ask("state")["state"];
    EXPECT_EQ(state["mode"], "ai");
    EXPECT_EQ(state["level"], 2);
    EXPECT_EQ(state["humanSide"], 0);
    EXPECT_EQ(state["fen"], "r1bqk1nr/pppp1ppp/2n5/2b1p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4");

    // Deleting asks once.
    program.ask("games.replay " + id);
    EXPECT_EQ(program.ask("games.press delete")["screen"], "replay");
    program.ask("games.press delete");
    EXPECT_EQ(program.ask("games.list")["games"].size(), 0u);
    ASSERT_TRUE(program.close());
}

TEST(GamesProgram, AFinishedGameIsReviewedInTheBackgroundWhileTheNextIsPlayed) {
    TestProgram program;
    ASSERT_TRUE(program.valid());
    ASSERT_TRUE(program.startWithChannel());
    // Between friends: white hangs a knight (3. Ng5??), black the queen (4... Qg4??).
    ASSERT_EQ(program.ask("start friend")["ok"], true);
    for (const char* move : {"e2e4", "e7e5", "g1f3", "b8c6", "f3g5", "d8g5", "d2d4", "g5g4", "d1g4",
                             "d7d6", "g4c8", "a8c8"})
        ASSERT_EQ(program.ask(std::string("move ") + move)["ok"], true) << move;
    ASSERT_EQ(program.ask("resign")["ok"], true);
    const std::string id = program.ask("games.list")["games"][0]["id"];

    // The next game goes on while the review runs: the computer answers as ever.
    ASSERT_EQ(program.ask("start ai 2 white")["ok"], true);
    ASSERT_EQ(program.ask("move e2e4")["ok"], true);
    ASSERT_TRUE(waitFor(
        program, [](const json& s) { return s["state"]["moves"].size() == 2; }, "state", 30000));
    ASSERT_TRUE(waitFor(
        program, [](const json& r) { return r.value("reviewed", false); }, "games.reviewed " + id,
        60000));
    const json review = program.ask("games.reviewed " + id);
    ASSERT_EQ(review["moves"].size(), 12u);
    EXPECT_EQ(review["moves"][0]["class"], "book");
    EXPECT_EQ(review["moves"][4]["mark"], "??");
    EXPECT_EQ(review["moves"][4]["sentence"].get<std::string>().rfind("Loses the knight on g5.", 0),
              0u)
        << review.dump();
    EXPECT_EQ(review["moves"][7]["mark"], "??");
    EXPECT_GE(review["white"]["blunders"], 1);
    EXPECT_GE(review["black"]["blunders"], 1);
    EXPECT_EQ(program.ask("state")["state"]["ended"], false);  // the game in play goes on

    // "Your games" shows the accuracy; the replay the marks, graph, arrow and words.
    const json list = program.ask("games.open");
    ASSERT_EQ(list["rows"].size(), 1u);
    EXPECT_EQ(list["rows"][0]["review"].get<std::string>().rfind("Accuracy", 0), 0u) << list.dump();
    program.ask("games.replay " + id);
    const json atBlunder = program.ask("games.step 5")["review"];
    EXPECT_EQ(atBlunder["marks"][4], "??");
    EXPECT_EQ(atBlunder["graphPoints"], 13);
    EXPECT_EQ(atBlunder["verdict"], "3. Ng5??  Blunder");
    EXPECT_FALSE(atBlunder["arrow"].get<std::string>().empty());
    EXPECT_FALSE(atBlunder["line"].get<std::string>().empty());
    // "Try again" at the blunder: the same kind of move is refused, the better one taken.
    json tried = program.ask("games.press retry")["review"];
    EXPECT_EQ(tried["trying"], "picking");
    EXPECT_EQ(tried["arrow"], "");  // the answer stays hidden while the player looks
    ASSERT_EQ(program.ask("games.try f3h4").value("ok", false), true);
    ASSERT_TRUE(waitFor(
        program, [](const json& v) { return v["review"]["trying"] == "refused"; }, "games.view",
        30000));
    // A moment later the engine answers on the board: the queen takes the knight.
    ASSERT_TRUE(waitFor(
        program, [](const json& v) { return v["review"]["reply"] != ""; }, "games.view", 30000));
    json answered = program.ask("games.view");
    EXPECT_EQ(answered["review"]["reply"], "d8h4") << answered["review"].dump();
    EXPECT_EQ(answered["lastMove"], "d8h4");
    if (const QString shots = qEnvironmentVariable("HOLLMAR_SHOTS"); !shots.isEmpty())
        program.ask("screenshot " + (shots + "/program-try-answered.png").toStdString());
    EXPECT_EQ(answered["boardFen"],
              "r1b1kbnr/pppp1ppp/2n5/4p3/4P2q/8/PPPP1PPP/RNBQKB1R w KQkq - 0 4");
    // Trying again starts over before the mistake.
    answered = program.ask("games.press retry");
    EXPECT_EQ(answered["review"]["reply"], "");
    EXPECT_EQ(answered["boardFen"],
              "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3");
    ASSERT_EQ(program.ask("games.try b1c3").value("ok", false), true);
    ASSERT_TRUE(waitFor(
        program, [](const json& v) { return v["review"]["trying"] == "accepted"; }, "games.view",
        30000));
    ASSERT_TRUE(waitFor(
        program, [](const json& v) { return v["review"]["reply"] != ""; }, "games.view", 30000));
    answered = program.ask("games.view");
    EXPECT_EQ(answered["lastMove"], answered["review"]["reply"]);
    EXPECT_EQ(program.ask("games.press tryEnd")["review"]["trying"], "");
    EXPECT_EQ(program.ask("games.press moment 8")["ply"], 8);  // a key moment

    // Its PGN carries the review, and the scores read back for an imported copy's graph.
    const std::string pgn = program.ask("games.pgn " + id)["pgn"];
    EXPECT_NE(pgn.find("[Annotator \"hollmar\"]"), std::string::npos) << pgn;
    EXPECT_NE(pgn.find("Ng5 $4 {"), std::string::npos) << pgn;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("reviewed.pgn"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(pgn.data(), qint64(pgn.size()));
    }
    ASSERT_EQ(program.ask("games.import " + path.toStdString())["kept"], 1);
    const std::string copy = program.ask("games.list")["games"][0]["id"];
    json imported = program.ask("games.replay " + copy)["review"];
    EXPECT_EQ(imported["reviewed"], false);
    EXPECT_EQ(imported["graphPoints"], 13);  // the start and every move
    EXPECT_EQ(imported["canReview"], true);
    program.ask("games.press review");
    ASSERT_TRUE(waitFor(
        program, [](const json& v) { return v["review"].value("reviewed", false); }, "games.view",
        60000));
    ASSERT_TRUE(program.close());
}

TEST(GamesProgram, AReviewTheCloseCutShortIsDoneAtTheNextStart) {
    TestProgram program;
    ASSERT_TRUE(program.valid());
    ASSERT_TRUE(program.startWithChannel());
    ASSERT_EQ(program.ask("start friend")["ok"], true);
    for (const char* move : {"f2f3", "e7e5", "g2g4", "d8h4"})
        ASSERT_EQ(program.ask(std::string("move ") + move)["ok"], true) << move;
    const std::string id = program.ask("games.list")["games"][0]["id"];
    ASSERT_TRUE(waitFor(
        program, [](const json& r) { return r.value("reviewed", false); }, "games.reviewed " + id,
        60000));
    ASSERT_TRUE(program.close());
    // What a close in the middle of the review leaves: the game waiting, no review kept.
    const std::string waiting = "[\"" + id + "\"]";
    {
        SqliteKeyValueStore store(program.dataFolder() / "store.sqlite3");
        ASSERT_TRUE(store.remove("hollmar.review." + id));
        ASSERT_TRUE(store.set("hollmar.reviews.waiting", waiting));
    }
    ASSERT_TRUE(program.startWithChannel());
    ASSERT_TRUE(waitFor(
        program, [](const json& r) { return r.value("reviewed", false); }, "games.reviewed " + id,
        60000));
    EXPECT_EQ(program.ask("games.reviewed " + id)["moves"].size(), 4u);
    ASSERT_TRUE(program.close());
    SqliteKeyValueStore store(program.dataFolder() / "store.sqlite3");
    EXPECT_EQ(store.get("hollmar.reviews.waiting").value_or(""), "[]");
}

}  // namespace
}  // namespace hollmar
