/*
 * Runs an outside UCI engine as a child process and talks to it in lines over two pipes. start
 * launches it and completes the handshake, newGame and go need it running, and stop ends it. Each
 * wait has a deadline, and a failed exchange ends in kill, so a late answer can't be mistaken for
 * the reply to a later question. Input is gathered in one buffer that readLine shares across
 * calls.
 */
#include "uci_engine.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <sstream>
#include <thread>

namespace hollmar::match {

namespace {

// The steady clock is used because deadlines must not move when the system time is changed.
double nowMs() {
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

// The word must end at a space or at the end of the line: "bestmove e2e4" matches "bestmove",
// "bestmoves" does not.
bool startsWithWord(const std::string& line, const std::string& word) {
    return line.rfind(word, 0) == 0 && (line.size() == word.size() || line[word.size()] == ' ');
}

}  // namespace

UciEngine::UciEngine(std::vector<std::string> command,
                     std::vector<std::pair<std::string, std::string>> options, int graceMs)
    : command_(std::move(command)), options_(std::move(options)), graceMs_(graceMs) {}

UciEngine::~UciEngine() {
    stop();
}

bool UciEngine::start() {
    // Ends any earlier process and closes its pipes, so start also serves as a restart.
    kill();
    error_.clear();
    if (command_.empty()) {
        error_ = "no engine command";
        return false;
    }
    // A write to an engine that has just died must come back as an error, not end us.
    std::signal(SIGPIPE, SIG_IGN);

    int in[2], out[2], status[2];
    if (pipe2(in, O_CLOEXEC) != 0) {
        error_ = std::strerror(errno);
        return false;
    }
    if (pipe2(out, O_CLOEXEC) != 0 || pipe2(status, O_CLOEXEC) != 0) {
        error_ = std::strerror(errno);
        close(in[0]), close(in[1]);
        return false;
    }
    // Built before the fork so that the child has nothing to allocate. The pointers lead into
    // command_, and execvp wants a null at the end.
    std::vector<char*> argv;
    for (std::string& word : command_) argv.push_back(word.data());
    argv.push_back(nullptr);

    const pid_t pid = fork();
    if (pid == 0) {
        // Child: the pipes become standard input and output; the status pipe reports a
        // failed exec (it closes by itself on a successful one).
        dup2(in[0], STDIN_FILENO);
        // The copies made by dup2 do not carry the close-on-exec flag, so they stay open in the
        // engine while the original pipe ends close.
        dup2(out[1], STDOUT_FILENO);
        execvp(argv[0], argv.data());
        const int code = errno;
        [[maybe_unused]] const ssize_t n = write(status[1], &code, sizeof code);
        // _exit skips the exit handlers and buffered output that the child has copied from the
        // parent.
        _exit(127);
    }
    close(in[0]);
    close(out[1]);
    // The parent must give up its own write end before reading below; otherwise the read would
    // never see the end of the pipe after a successful exec.
    close(status[1]);
    if (pid < 0) {
        error_ = std::strerror(errno);
        close(in[1]), close(out[0]), close(status[0]);
        return false;
    }
    int code = 0;
    ssize_t got;
    do got = read(status[0], &code, sizeof code);
    while (got < 0 && errno == EINTR);
    close(status[0]);
    // Stored before the exec result is judged, so that kill can reap the child and close the pipes
    // on failure too.
    pid_ = pid;
    toEngine_ = in[1];
    fromEngine_ = out[0];
    buffer_.clear();
    closed_ = false;
    // A full int means the exec failed and carries its errno. After a successful exec the pipe is
    // simply at its end and the read gives 0.
    if (got == static_cast<ssize_t>(sizeof code)) {
        error_ = "cannot run " + command_[0] + ": " + std::strerror(code);
        kill();
        return false;
    }

    if (!send("uci") || !waitFor("uciok", graceMs_)) {
        error_ = "no \"uciok\" from " + command_[0];
        kill();
        return false;
    }
    // Options go out after "uciok" and before "isready", so "readyok" confirms that the engine has
    // worked through them.
    for (const auto& [name, value] : options_) {
        if (!send("setoption name " + name + " value " + value)) break;
    }
    if (!send("isready") || !waitFor("readyok", graceMs_)) {
        error_ = "no \"readyok\" from " + command_[0];
        kill();
        return false;
    }
    return true;
}

bool UciEngine::newGame() {
    if (!running()) return false;
    // Waiting for "readyok" also reads away lines left over from the game before.
    if (send("ucinewgame") && send("isready") && waitFor("readyok", graceMs_)) return true;
    kill();
    return false;
}

UciEngine::Reply UciEngine::go(const std::string& fen, const std::vector<std::string>& moves,
                               int moveTimeMs) {
    Reply reply;
    if (!running()) {
        reply.answer = Answer::Died;
        return reply;
    }
    std::string position = fen.empty() ? "position startpos" : "position fen " + fen;
    if (!moves.empty()) {
        position += " moves";
        for (const std::string& m : moves) position += ' ' + m;
    }
    std::string line;
    if (send(position) && send("go movetime " + std::to_string(moveTimeMs))) {
        // One deadline for the whole answer: 1000 ms a move with 5000 ms grace allows 6000 ms. The
        // info lines skipped below do not extend it.
        const double deadline = nowMs() + moveTimeMs + graceMs_;
        for (;;) {
            const Read read = readLine(line, deadline);
            if (read == Read::Line) {
                if (!startsWithWord(line, "bestmove")) continue;
                std::istringstream words(line);
                std::string word;
                words >> word >> reply.move;
                return reply;
            }
            reply.answer = read == Read::Timeout ? Answer::Silent : Answer::Died;
            break;
        }
    } else {
        reply.answer = Answer::Died;
    }
    kill();
    return reply;
}

void UciEngine::stop() {
    if (!running()) return;
    // The result is ignored: if the write fails, the wait and the kill below still clean up.
    send("quit");
    const double deadline = nowMs() + 1000;
    while (nowMs() < deadline) {
        if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
            // The child has been reaped, so its number may be reused; clearing it keeps the kill
            // below from signalling another process.
            pid_ = -1;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill();
}

void UciEngine::kill() {
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        // Waits for the end of the child so that no zombie is left; a signal only restarts the
        // wait.
        while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
        }
        pid_ = -1;
    }
    if (toEngine_ >= 0) close(toEngine_);
    if (fromEngine_ >= 0) close(fromEngine_);
    // With all three fields at -1 a further call does nothing, so callers need not check first.
    toEngine_ = fromEngine_ = -1;
}

bool UciEngine::send(const std::string& line) {
    if (toEngine_ < 0) return false;
    const std::string text = line + '\n';
    std::size_t done = 0;
    // A pipe may take only part of the text, so the rest is sent in further rounds.
    while (done < text.size()) {
        const ssize_t n = write(toEngine_, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

UciEngine::Read UciEngine::readLine(std::string& line, double deadlineMs) {
    for (;;) {
        // Looked at before the deadline, so a complete line that has already arrived is returned
        // even when time is up. The text after it stays for the next call.
        if (const auto end = buffer_.find('\n'); end != std::string::npos) {
            line = buffer_.substr(0, end);
            buffer_.erase(0, end + 1);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            return Read::Line;
        }
        if (closed_ || fromEngine_ < 0) return Read::Closed;
        const double left = deadlineMs - nowMs();
        if (left <= 0) return Read::Timeout;
        pollfd fd{fromEngine_, POLLIN, 0};
        // The cast drops the fraction, so 0.4 ms would become 0 and the loop would spin; adding 1
        // rounds up.
        const int ready = poll(&fd, 1, static_cast<int>(left) + 1);
        if (ready < 0 && errno == EINTR) continue;
        if (ready == 0) continue;  // the deadline check above decides
        char chunk[4096];
        const ssize_t n = read(fromEngine_, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            closed_ = true;
            continue;  // hand out what is left, then report the end
        }
        buffer_.append(chunk, static_cast<std::size_t>(n));
    }
}

bool UciEngine::waitFor(const std::string& word, int timeoutMs) {
    // The limit covers the whole wait, however many other lines arrive. Those lines are dropped,
    // apart from the engine's name.
    const double deadline = nowMs() + timeoutMs;
    std::string line;
    while (readLine(line, deadline) == Read::Line) {
        if (line.rfind("id name ", 0) == 0) name_ = line.substr(8);
        if (startsWithWord(line, word)) return true;
    }
    return false;
}

}  // namespace hollmar::match
