/*
 * Runs a program as a child with its standard input and output joined to two pipes, and exchanges
 * newline-ended text with it. The constructor forks and wraps the parent's pipe ends as streams;
 * the other methods share these, and the destructor closes them before it waits for the child.
 */
#include "uci_process.h"

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

namespace hollmar {

UciProcess::UciProcess(const std::string& program) {
    int toChild[2];
    int fromChild[2];
    if (pipe(toChild) != 0) return;
    if (pipe(fromChild) != 0) {
        close(toChild[0]);
        close(toChild[1]);
        return;
    }
    pid_t pid = fork();
    if (pid < 0) return;
    if (pid == 0) {
        dup2(toChild[0], STDIN_FILENO);
        dup2(fromChild[1], STDOUT_FILENO);
        close(toChild[0]);
        close(toChild[1]);
        close(fromChild[0]);
        close(fromChild[1]);
        execlp(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    // The parent drops the child's ends. If it kept the write end of fromChild, reads would never
    // see end of file after the child exits.
    close(toChild[0]);
    close(fromChild[1]);
    pid_ = pid;
    in_ = fdopen(toChild[1], "w");
    out_ = fdopen(fromChild[0], "r");
}

UciProcess::~UciProcess() {
    if (in_) {
        std::fputs("quit\n", in_);
        std::fclose(in_);
    }
    if (out_) std::fclose(out_);
    if (pid_ > 0) waitpid(pid_, nullptr, 0);
}

void UciProcess::send(const std::string& line) {
    if (!in_) return;
    std::fputs(line.c_str(), in_);
    std::fputc('\n', in_);
    std::fflush(in_);
}

bool UciProcess::readLine(std::string& line) {
    line.clear();
    if (!out_) return false;
    int c;
    while ((c = std::fgetc(out_)) != EOF) {
        if (c == '\n') return true;
        line.push_back(static_cast<char>(c));
    }
    return !line.empty();
}

void UciProcess::sync() {
    send("isready");
    std::string line;
    while (readLine(line) && line != "readyok") {
    }
}

}  // namespace hollmar
