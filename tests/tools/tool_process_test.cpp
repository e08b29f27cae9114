// hollmar-uci and hollmar-perft as child processes: their command lines, and the UCI
// conversation over real pipes.
#include <gtest/gtest.h>

#include <QProcess>
#include <QStringList>
#include <string>
#include <vector>

#include "hollmar/core/position.h"

namespace hollmar {
namespace {

// The defaults double as the result of a run that never ended by itself: code -1 and no text.
struct ToolRun {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Blocks until the program ends, at most two minutes, and reads both streams only afterwards. A
// program that can't be started also fails the wait and gives the default ToolRun.
ToolRun runTool(const char* program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(120000)) {
        process.kill();
        // Waits for the killed process to be gone before the QProcess is destroyed.
        process.waitForFinished();
        return {};
    }
    ToolRun run;
    // After a crash exitCode() means nothing, so -1 is reported and can't be mistaken for success.
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = process.readAllStandardOutput().toStdString();
    run.err = process.readAllStandardError().toStdString();
    return run;
}

constexpr const char* KIWIPETE =
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";

TEST(ToolCommandLine, PerftTakesTheDepthOnEitherSideOfAOneArgumentFen) {
    for (const QStringList& args : {QStringList{"2", KIWIPETE}, QStringList{KIWIPETE, "2"},
                                    QStringList{"--divide", KIWIPETE, "2"}}) {
        SCOPED_TRACE(args.join(' ').toStdString());
        const ToolRun run = runTool(HOLLMAR_PERFT_EXE, args);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_NE(run.out.find("depth 2\n"), std::string::npos) << run.out;
        // The newline in the pattern matters: without it a count of 20390 would match too.
        EXPECT_NE(run.out.find("nodes 2039\n"), std::string::npos) << run.out;
    }
}

TEST(ToolCommandLine, MisplacedOrUnknownArgumentsAreRefused) {
    // Split at the spaces, the FEN becomes six arguments, so the first case below passes seven
    // with the depth.
    const QStringList fenWords = QString(KIWIPETE).split(' ');
    struct Case {
        const char* program;
        QStringList args;
    };
    const Case cases[] = {
        {HOLLMAR_PERFT_EXE, fenWords + QStringList{"2"}},  // the depth after a six-word FEN
        {HOLLMAR_PERFT_EXE, {"2", KIWIPETE, "3"}},
        {HOLLMAR_PERFT_EXE, {"2", "3"}},
        {HOLLMAR_PERFT_EXE, {"--frobnicate", "2"}},
        {HOLLMAR_PERFT_EXE, {"0"}},
        {HOLLMAR_PERFT_EXE, {"--bench", "3"}},
        {HOLLMAR_PERFT_EXE, {"2", "8/8/8 w - - 0 1 9"}},
        {HOLLMAR_UCI_EXE, {"bench", "x"}},
        {HOLLMAR_UCI_EXE, {"bench", "0"}},
        {HOLLMAR_UCI_EXE, {"bench", "3", "4"}},
        {HOLLMAR_UCI_EXE, {"3", "bench"}},
        {HOLLMAR_UCI_EXE, {"--level", "3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.program) + " " + c.args.join(' ').toStdString());
        const ToolRun run = runTool(c.program, c.args);
        // A timeout or crash also gives a nonzero code here; the usage text on stderr is what
        // shows a deliberate refusal.
        EXPECT_NE(run.exitCode, 0);
        EXPECT_NE(run.err.find("usage: "), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "") << "nothing was run";
    }
}

// A match runner's rhythm: a position, a "go" at once, and only the "bestmove" awaited.
// Every answer must be a legal move of the position just given, and come exactly once.
TEST(UciProcess, EveryGoIsAnsweredOnceForThePositionJustGiven) {
    QProcess uci;
    uci.start(HOLLMAR_UCI_EXE, {});
    ASSERT_TRUE(uci.waitForStarted());
    // No event loop runs in this test, so the wait is what pushes the line into the pipe.
    const auto send = [&](const std::string& line) {
        uci.write((line + "\n").c_str());
        uci.waitForBytesWritten();
    };
    // Output read but not yet handed out. One read may bring several lines or part of one, so the
    // rest must survive between calls.
    std::string pending;
    const auto nextLine = [&]() -> std::string {
        for (;;) {
            // Looks at the buffer before waiting: a whole line may already be here, and the wait
            // is for new data only. From "readyok\nab" it returns "readyok" and keeps "ab".
            const auto end = pending.find('\n');
            if (end != std::string::npos) {
                std::string line = pending.substr(0, end);
                pending.erase(0, end + 1);
                return line;
            }
            if (!uci.waitForReadyRead(30000)) return "(no answer)";
            pending += uci.readAllStandardOutput().toStdString();
        }
    };
    // Black is to move in all four, and neighbours differ, so a late answer can show up as
    // illegal: a7a5 fits the second position but not the third.
    const std::vector<std::string> lines = {"d2d4", "d2d4 d7d5 f2f3", "d2d4 d7d5 f2f3 a7a5 f3f4",
                                            "d2d4 d7d5 f2f3 a7a5 f3f4 c8f5 g1h3"};
    int wrong = 0;
    for (const char* level : {"1", "3"}) {
        send(std::string("setoption name Level value ") + level);
        for (int i = 0; i < 800; ++i) {
            const std::string& moves = lines[i % lines.size()];
            send("position startpos moves " + moves);
            send("go movetime 100");
            std::string line;
            // Skips other output before the answer. Stopping at "(no answer)" keeps a silent
            // engine from holding the loop forever.
            do line = nextLine();
            while (line.rfind("bestmove ", 0) != 0 && line != "(no answer)");
            Position pos;
            // Each move is four characters and a space, so "d2d4 d7d5 f2f3" is read at 0, 5 and
            // 10.
            for (std::size_t at = 0; at < moves.size(); at += 5)
                pos.make(pos.fromUci(moves.substr(at, 4)));
            // "bestmove " has 9 characters and a move at least 4, hence 13; "(no answer)" has 11
            // and fails here. A result of 0 from fromUci counts as no legal move.
            if (line.size() < 13 || pos.fromUci(line.substr(9)) == 0) {
                ADD_FAILURE() << "level " << level << ", request " << i << " (" << moves
                              << "): " << line;
                if (++wrong == 3) break;
            }
        }
    }
    // Nothing is left over: the next line answers the next command.
    send("isready");
    EXPECT_EQ(nextLine(), "readyok");
    send("quit");
    EXPECT_TRUE(uci.waitForFinished(10000));
    EXPECT_EQ(pending, "");
}

}  // namespace
}  // namespace hollmar
