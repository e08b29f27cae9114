#pragma once
#include <sys/types.h>

#include <cstdio>
#include <string>

namespace hollmar {

// A UCI engine run as a child process, spoken to line by line over two pipes.
class UciProcess {
  public:
    explicit UciProcess(const std::string& program);
    ~UciProcess();
    UciProcess(const UciProcess&) = delete;
    UciProcess& operator=(const UciProcess&) = delete;

    bool running() const { return pid_ > 0; }
    void send(const std::string& line);
    // Reads one line without its newline; false at end of output.
    bool readLine(std::string& line);
    // Sends "isready" and skips everything up to "readyok".
    void sync();

  private:
    pid_t pid_ = -1;
    FILE* in_ = nullptr;   // the engine's standard input
    FILE* out_ = nullptr;  // the engine's standard output
};

}  // namespace hollmar
