/*
 * Drives a UCI session with text commands and checks the lines it prints, taking a direct run of
 * the engine on the same position as the reference where the exact move matters. A test pairs a
 * Lines collector with a session built on its sink and passes commands to handle(). A search may
 * answer later from its own thread, so the test waits for the expected line, or sends "stop",
 * before it reads the list. The collector is declared before the session because the sink points
 * back to it. Later tests turn to bad input: positions that must be refused, and random commands
 * that must leave the session working.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "hollmar/engine/levels.h"
#include "test_util.h"
#include "uci_session.h"

namespace hollmar {
namespace {

using namespace std::chrono_literals;

// Collects the session's output lines; the search thread writes too.
class Lines {
  public:
    // The callback captures this, so the collector has to outlive the session that holds it.
    // Declaring Lines first gives that, since locals are destroyed in reverse order.
    UciSession::Output sink() {
        return [this](const std::string& line) {
            std::lock_guard lock(mutex_);
            lines_.push_back(line);
            // A waiter recounts its lines on each wake-up, so a line with another prefix just
            // sends it back to sleep.
            cv_.notify_all();
        };
    }
    // Returns a copy made under the lock, so a caller can walk it while the search thread goes on
    // appending.
    std::vector<std::string> all() {
        std::lock_guard lock(mutex_);
        return lines_;
    }
    // Filters the copy from all() and takes no lock itself: std::mutex is not recursive, so
    // locking it around that call would hang the test.
    std::vector<std::string> startingWith(std::string_view prefix) {
        std::vector<std::string> out;
        for (const std::string& line : all())
            if (line.rfind(prefix, 0) == 0) out.push_back(line);
        return out;
    }
    // Waits (real time) until `count` lines start with prefix.
    bool waitFor(std::string_view prefix, std::size_t count = 1) {
        // A unique_lock, because wait_for has to release the mutex while it sleeps; otherwise the
        // sink could not append.
        std::unique_lock lock(mutex_);
        // The condition is tested before the first sleep, so lines that have already arrived count
        // too. On a timeout the result is false, and the tests' ASSERT_TRUE ends them there
        // instead of letting them index an empty list.
        return cv_.wait_for(lock, 30s, [&] {
            std::size_t n = 0;
            // With start 0, rfind can match at index 0 alone, which makes it a prefix test; the
            // comparison adds 1 or 0.
            for (const std::string& line : lines_) n += line.rfind(prefix, 0) == 0;
            return n >= count;
        });
    }
    void clear() {
        std::lock_guard lock(mutex_);
        lines_.clear();
    }

  private:
    std::mutex mutex_;
    std::condition_variable cv_;
    // In order of arrival, and guarded by mutex_ for the sink as well as the readers.
    std::vector<std::string> lines_;
};

// Cuts nine characters, so "bestmove e2e4" gives "e2e4". A line shorter than that makes substr
// throw, so pass only lines found by their "bestmove" prefix.
std::string bestMoveOf(const std::string& line) {
    return line.substr(std::string("bestmove ").size());
}

// The replies are compared with no wait, so handle() must have printed them, in this order, before
// it returns. Its result tells the caller whether to go on: false comes with "quit".
TEST(UciTest, HandshakeAndReadiness) {
    Lines out;
    UciSession session(out.sink());
    EXPECT_TRUE(session.handle("uci"));
    EXPECT_TRUE(session.handle("isready"));
    EXPECT_EQ(out.all(),
              (std::vector<std::string>{"id name hollmar", "id author the hollmar developers",
                                        "option name Level type spin default -1 min -1 max 7",
                                        "uciok", "readyok"}));
    EXPECT_FALSE(session.handle("quit"));
}

TEST(UciTest, FixedDepthPlaysWhatThinkPlaysAndReportsEveryIteration) {
    Lines out;
    UciSession session(out.sink());
    session.handle("position startpos moves e2e4 e7e5 g1f3");
    session.handle("go depth 4");
    ASSERT_TRUE(out.waitFor("bestmove"));

    // The reference is a fresh Engine on its own copy of the position, like the new session, so
    // nothing left from an earlier search can shift the node count.
    Position pos;
    test::play(pos, "e2e4 e7e5 g1f3");
    const ThinkResult expected = Engine().think(pos, {.depth = 4});

    const std::vector<std::string> info = out.startingWith("info");
    // An ASSERT, since the loop indexes info[0] to info[3]. The exact count also rules out a stray
    // "info string" line.
    ASSERT_EQ(info.size(), 4u);
    for (int d = 1; d <= 4; ++d) {
        // The fields are read by place, and the label words land in word unchecked. If a number
        // before the node count cannot be read, the stream stops there and nodes stays 0, which
        // fails below.
        std::istringstream words(info[d - 1]);
        std::string word, scoreKind, pvFirst;
        long long depth = 0, score = 0, nodes = 0, nps = 0, time = 0;
        words >> word >> word >> depth >> word >> scoreKind >> score >> word >> nodes >> word >>
            nps >> word >> time >> word >> pvFirst;
        EXPECT_EQ(depth, d) << info[d - 1];
        EXPECT_EQ(scoreKind, "cp");
        EXPECT_GT(nodes, 0);
        EXPECT_NE(pos.fromUci(pvFirst), 0u) << "pv starts with a legal move: " << info[d - 1];
        // think() returns one result, for depth 4, so the last line alone has something to be
        // compared with.
        if (d == 4) {
            EXPECT_EQ(score, expected.score);
            EXPECT_EQ(nodes, expected.nodes);
            EXPECT_EQ(pvFirst, Position::uci(expected.move));
        }
    }
    EXPECT_EQ(out.startingWith("bestmove"),
              std::vector<std::string>{"bestmove " + Position::uci(expected.move)});
}

TEST(UciTest, MateScoresAndPositionsWithoutMoves) {
    Lines out;
    UciSession session(out.sink());
    // Black mates at once with the queen on c2, where the knight on d4 guards her.
    session.handle("position fen 8/6bk/1Q6/4p3/3np1P1/B1P5/4q3/RNK5 b - - 6 55");
    session.handle("go depth 5");
    ASSERT_TRUE(out.waitFor("bestmove"));
    // The first line printed must already show the mate. The space after the number keeps "mate
    // 12" from matching.
    EXPECT_NE(out.all().front().find(" score mate 1 "), std::string::npos) << out.all().front();
    EXPECT_EQ(out.startingWith("bestmove").back(), "bestmove e2c2");

    out.clear();
    // Black's one legal move is Kh7, and Rh1 then mates, so the score is mate in one against the
    // side to move. The last info line is checked, as an early iteration need not see the reply
    // yet.
    session.handle("position fen 7k/5K2/8/8/8/8/8/6R1 b - - 0 1");
    session.handle("go depth 5");
    ASSERT_TRUE(out.waitFor("bestmove"));
    EXPECT_NE(out.startingWith("info").back().find(" score mate -1 "), std::string::npos);

    out.clear();
    // White is already mated here. Comparing the whole list shows that the null move comes alone,
    // with no info line before it.
    session.handle("position startpos moves f2f3 e7e5 g2g4 d8h4");
    session.handle("go depth 3");
    ASSERT_TRUE(out.waitFor("bestmove"));
    EXPECT_EQ(out.all(), std::vector<std::string>{"bestmove 0000"});
}

TEST(UciTest, StopEndsAnInfiniteSearchWithABestMove) {
    Lines out;
    UciSession session(out.sink());
    session.handle(
        "position fen r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1");
    session.handle("go infinite");
    // Waiting for the third iteration proves that the search is under way before it is probed.
    ASSERT_TRUE(out.waitFor("info depth 3"));
    session.handle("isready");  // answered while the search runs
    ASSERT_TRUE(out.waitFor("readyok"));
    EXPECT_TRUE(out.startingWith("bestmove").empty()) << "infinite waits for stop";
    session.handle("stop");
    // Read without waitFor on purpose: an answer that came after "stop" returned would leave this
    // list empty and fail the test.
    const std::vector<std::string> best = out.startingWith("bestmove");
    ASSERT_EQ(best.size(), 1u) << "stop answers before it returns";
    // Where "stop" cuts the search depends on timing, so the move is checked for being legal and
    // not for being a particular one.
    Position pos("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1");
    EXPECT_NE(pos.fromUci(bestMoveOf(best[0])), 0u) << best[0];
}

// The position is set once for all the go lines, so a search also has to leave the session's
// position as it found it. Time spent is not measured, apart from the 30 s limit in waitFor.
TEST(UciTest, EveryTimeControlAnswersWithALegalMove) {
    const char* goes[] = {
        "go depth 2",
        "go movetime 40",
        "go wtime 400 btime 400 winc 10 binc 10",
        "go wtime 2000 btime 2000 movestogo 40",
        "go btime 300 wtime -5",  // black to move below: its own clock counts
        "go depth x movetime 30 nodes 9",
    };
    Lines out;
    UciSession session(out.sink());
    session.handle("position startpos moves d2d4");
    for (const char* go : goes) {
        SCOPED_TRACE(go);
        // Without this the previous answer would satisfy waitFor at once, and the test would read
        // the wrong move.
        out.clear();
        session.handle(go);
        ASSERT_TRUE(out.waitFor("bestmove"));
        Position pos;
        pos.make(pos.fromUci("d2d4"));
        EXPECT_NE(pos.fromUci(bestMoveOf(out.startingWith("bestmove")[0])), 0u);
    }
}

// A session with a level set must choose the move that Engine::think chooses with the settings of
// that level. The random source returns a constant, so the number and order of draws cannot make
// the two sides differ.
TEST(UciTest, LevelPlaysExactlyAsTheGameLevel) {
    // Draws near 1: no random move, widest tolerance; the same source for both sides.
    const RandomSource high = [] { return 0.9999; };
    for (int level : {0, 3, 4}) {
        SCOPED_TRACE(level);
        Lines out;
        UciSession session(out.sink(), high);
        session.handle("setoption name Level value " + std::to_string(level));
        session.handle("position startpos moves e2e4 c7c5");
        session.handle("go wtime 10 btime 10 depth 9");  // the level's own limits apply
        ASSERT_TRUE(out.waitFor("bestmove"));

        Position pos;
        test::play(pos, "e2e4 c7c5");
        // The option value is the index into LEVELS, with no offset.
        const Level& l = LEVELS[level];
        const ThinkResult expected = Engine().think(pos, {.depth = l.depth,
                                                          .timeMs = l.timeMs,
                                                          .noise = l.noise,
                                                          .vary = true,
                                                          .randomMove = l.randomMove,
                                                          .rnd = high});
        EXPECT_EQ(out.startingWith("bestmove")[0], "bestmove " + Position::uci(expected.move));
    }

    // Draw 0 at Rookie: the random move L[0], without a search.
    Lines out;
    UciSession session(out.sink(), [] { return 0.0; });
    // Lower case here, "Level" elsewhere: both spellings must reach the same option, or the
    // default -1 would stay in force and no random move would be made.
    session.handle("setoption name level value 0");
    session.handle("position startpos");
    session.handle("go");
    ASSERT_TRUE(out.waitFor("bestmove"));
    // The whole list is compared, so an info line from a search would fail it.
    EXPECT_EQ(out.all(), std::vector<std::string>{"bestmove b1c3"});

    // Back to full strength; out-of-range values are ignored.
    out.clear();
    // -1 is in range and switches the level off. 8 is one above the maximum of 7 and must leave
    // that -1 in place.
    session.handle("setoption name Level value -1");
    session.handle("setoption name Level value 8");
    session.handle("go depth 2");
    ASSERT_TRUE(out.waitFor("bestmove"));
    // One line for each of the two depths shows that a search ran. The source still returns 0, so
    // with Rookie in force a random move would have come without any.
    EXPECT_EQ(out.startingWith("info").size(), 2u);
}

// The result is an optional: empty when the position is turned down, otherwise the position, with
// an impossible en passant square taken out.
TEST(UciTest, RejectsPositionsTheEngineCannotSearch) {
    EXPECT_FALSE(playablePosition("8/8/8/8/8/8/8/8 w - - 0 1"));
    EXPECT_FALSE(playablePosition("4k3/8/8/8/8/8/8/8 b - - 0 1")) << "no white king";
    EXPECT_TRUE(playablePosition("4k3/8/8/8/8/8/8/4K2R b - - 0 1"));
    EXPECT_FALSE(playablePosition("4k2R/8/8/8/8/8/8/4K3 w - - 0 1")) << "side not to move in check";
    // An en passant square no pawn could have skipped (own piece on it) is dropped.
    const auto pos = playablePosition("4k3/8/8/3pP3/8/8/8/4K3 w - e6 0 1");
    ASSERT_TRUE(pos);
    // For a pawn to have skipped e6 it would have to stand on e5, but White's own pawn is there.
    EXPECT_EQ(pos->ep, -1);
    // Naming the dropped square must leave no trace: h1 has to equal that of the FEN with "-" in
    // its place.
    EXPECT_EQ(pos->h1, Position("4k3/8/8/3pP3/8/8/8/4K3 w - - 0 1").h1);
    // This square is real, since the black pawn went from d7 to d5 over it. Squares are numbered
    // 16 to a rank, so d6 is 5 * 16 + 3 = 83.
    EXPECT_EQ(playablePosition("4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1")->ep, 83);
}

// A "position" command that cannot be taken as it stands is refused whole, with a word why,
// and every "go" until the next good one answers "bestmove 0000": never a move for some
// other position (the previous one, or one with a move skipped and the turn passed on).
TEST(UciTest, RefusedPositionsAnswerNoMoveUntilAGoodOne) {
    // The rows fail for different reasons: a move that cannot be read or is not legal after those
    // before it, missing or doubled kings, a bad side to move, ranks of seven or nine squares, a
    // bad en passant field, a word too many, and absent or unknown keywords.
    const char* refused[] = {
        "position startpos moves e2e4 e7e5 zz99 g1f3",
        "position startpos moves e2e4 e2e4",
        "position startpos moves u1e4",
        "position fen 8/8/8/8/8/8/8/8 w - - 0 1 moves e2e4",
        "position fen garbage",
        "position fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR x KQkq - 0 1",
        "position fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBN w KQkq - 0 1",
        "position fen rnbqkbnr/pppppppp/9/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
        "position fen 4k3/8/8/8/8/8/8/4K3 w - aA 0 1",
        "position fen 4kk2/8/8/8/8/8/8/4K3 w - - 0 1",
        "position fen 4k3/8/8/8/8/8/8/4K3 w - - 0 1 extra",
        "position fen",
        "position startpos e2e4",
        "position",
        "position somewhere",
    };
    for (const char* command : refused) {
        SCOPED_TRACE(command);
        Lines out;
        UciSession session(out.sink());
        // A good position comes first. If the bad command merely left it standing, "go" would
        // answer with a real move and fail below.
        session.handle("position startpos moves d2d4");
        session.handle(command);
        const std::vector<std::string> said = out.startingWith("info string ");
        ASSERT_EQ(said.size(), 1u);
        EXPECT_NE(said[0].find("refused"), std::string::npos) << said[0];
        // Several in a row, because the refusal must outlast the first "go".
        for (const char* go : {"go depth 2", "go movetime 50", "go depth 1"}) {
            out.clear();
            session.handle(go);
            ASSERT_TRUE(out.waitFor("bestmove"));
            EXPECT_EQ(out.all(), std::vector<std::string>{"bestmove 0000"}) << go;
        }
        // "go infinite" still waits for "stop".
        out.clear();
        session.handle("go infinite");
        // readyok marks a point after "go infinite" was taken in; no bestmove may have come by
        // then.
        session.handle("isready");
        ASSERT_TRUE(out.waitFor("readyok"));
        EXPECT_TRUE(out.startingWith("bestmove").empty());
        session.handle("stop");
        EXPECT_EQ(out.startingWith("bestmove"), std::vector<std::string>{"bestmove 0000"});

        // A good position is searched again.
        out.clear();
        session.handle("position startpos moves e2e4 e7e5");
        session.handle("go depth 1");
        ASSERT_TRUE(out.waitFor("bestmove"));
        Position pos;
        test::play(pos, "e2e4 e7e5");
        EXPECT_NE(pos.fromUci(bestMoveOf(out.startingWith("bestmove")[0])), 0u);
        // Search lines begin "info depth" and do not match this prefix, so only a new complaint
        // would show up.
        EXPECT_TRUE(out.startingWith("info string").empty());
    }
}

// Seeded random input: commands with shuffled, truncated and garbage arguments, and bytes.
TEST(UciTest, RandomInputNeverBreaksTheSession) {
    const std::vector<std::string> words = {"uci",
                                            "isready",
                                            "ucinewgame",
                                            "position",
                                            "startpos",
                                            "fen",
                                            "moves",
                                            "go",
                                            "stop",
                                            "depth",
                                            "movetime",
                                            "wtime",
                                            "btime",
                                            "winc",
                                            "binc",
                                            "movestogo",
                                            "infinite",
                                            "setoption",
                                            "name",
                                            "Level",
                                            "value",
                                            "-1",
                                            "0",
                                            "3",
                                            "7",
                                            "99",
                                            "-99999999999999999999",
                                            "e2e4",
                                            "e7e5",
                                            "e1g1",
                                            "a7a8q",
                                            "0000",
                                            "8/8/8",
                                            "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR",
                                            "w",
                                            "b",
                                            "KQkq",
                                            "-",
                                            "e3",
                                            "1",
                                            "k",
                                            "K",
                                            "kK",
                                            "4k3/8/8/8/8/8/8/4K3",
                                            "\t",
                                            "debug"};
    // The seed is fixed and raw values are reduced with %, because the standard fixes the output
    // of mt19937 but not that of its distributions. A failing line therefore comes back at the
    // same i on each run.
    std::mt19937 rng(20240611);
    Lines out;
    UciSession session(out.sink());
    int goes = 0;
    for (int i = 0; i < 3000; ++i) {
        std::string line;
        // 0 gives raw bytes, 1 a line that starts with "go", and 2 to 9 a line of words from the
        // list.
        const int kind = static_cast<int>(rng() % 10);
        if (kind == 1) line = "go ";
        if (kind == 0) {
            const int n = static_cast<int>(rng() % 40);
            for (int j = 0; j < n; ++j) line += static_cast<char>(rng() % 256);
        } else {
            const int n = 1 + static_cast<int>(rng() % 9);
            for (int j = 0; j < n; ++j) line += words[rng() % words.size()] + " ";
        }
        // Keep searches short: unbounded ones are stopped by the next "stop" or go line.
        if (line.rfind("go", 0) == 0) {
            // Puts a depth of 1 to 3 right after "go" and keeps the rest, so "go wtime 3" becomes
            // "go depth 2  wtime 3".
            line = "go depth " + std::to_string(1 + rng() % 3) + " " + line.substr(2);
            ++goes;
        }
        // The word list has no "quit", but raw bytes could spell it, and handle() would then
        // return false.
        if (line.rfind("quit", 0) == 0) continue;
        EXPECT_TRUE(session.handle(line));
        if (i % 50 == 0) session.handle("stop");
    }
    // Ends a search that may still be running, so the list is complete when it is read below.
    session.handle("stop");
    // Guards the generator itself: kind 1 alone should give about 300 of the 3000 lines.
    EXPECT_GT(goes, 100);
    for (const std::string& line : out.startingWith("bestmove")) {
        const std::string move = bestMoveOf(line);
        // Two squares make four characters, and a promotion adds a fifth, as in a7a8q.
        EXPECT_TRUE(move == "0000" || move.size() == 4 || move.size() == 5) << line;
    }
    out.clear();
    session.handle("isready");
    EXPECT_EQ(out.all(), std::vector<std::string>{"readyok"});
}

}  // namespace
}  // namespace hollmar
