#pragma once
// An outside UCI engine run as a child process, talked to over its standard input and
// output. Every wait is bounded, so an engine that hangs or dies is noticed and reported,
// never waited on for good. POSIX only (fork, exec, pipes, poll).
#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

namespace hollmar::match {

class UciEngine {
  public:
    // command: the program and its arguments, run without a shell. options: sent as
    // "setoption name <first> value <second>" after the handshake.
    UciEngine(std::vector<std::string> command,
              std::vector<std::pair<std::string, std::string>> options, int graceMs);
    ~UciEngine();
    UciEngine(const UciEngine&) = delete;
    UciEngine& operator=(const UciEngine&) = delete;

    // Starts the program (ending any earlier copy) and runs the handshake: "uci" until
    // "uciok", the options, "isready" until "readyok". False, with error() set, when the
    // program cannot be run or does not answer in time.
    bool start();
    bool running() const { return pid_ > 0; }
    // "ucinewgame" and a ready check; false when the engine does not answer.
    bool newGame();

    enum class Answer { Move, Silent, Died };
    struct Reply {
        Answer answer = Answer::Move;
        std::string move;  // the word after "bestmove" (not checked here)
    };
    // Sends the position (startpos, or the FEN) and its moves, then "go movetime <ms>", and
    // waits up to ms + the grace time for "bestmove". A silent engine is ended.
    Reply go(const std::string& fen, const std::vector<std::string>& moves, int moveTimeMs);

    // "quit", a short wait, then the process is ended if it is still there.
    void stop();
    const std::string& error() const { return error_; }
    // The engine's "id name", once started.
    const std::string& name() const { return name_; }

  private:
    enum class Read { Line, Timeout, Closed };
    Read readLine(std::string& line, double deadlineMs);
    bool send(const std::string& line);
    // Reads lines until one starts with `word`; false on timeout or end of output.
    bool waitFor(const std::string& word, int timeoutMs);
    void kill();

    std::vector<std::string> command_;
    std::vector<std::pair<std::string, std::string>> options_;
    int graceMs_;
    pid_t pid_ = -1;
    int toEngine_ = -1;
    int fromEngine_ = -1;
    std::string buffer_;
    bool closed_ = false;
    std::string error_;
    std::string name_;
};

}  // namespace hollmar::match
