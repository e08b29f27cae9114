// hollmar-service as a child process of the test (fork and exec, no Qt), on a port of
// 127.0.0.1 it chose itself; its origin is read from its first line. `folder` holds the
// certificate, key and content folder that test::loopbackService made.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

namespace hollmar::test {

class ServiceChild {
  public:
    // `database`: an SQLite file or a PostgreSQL address; empty for players.sqlite3 in
    // `folder`. `extra`: more command-line options.
    ServiceChild(const std::filesystem::path& folder, const std::string& database,
                 const std::vector<std::string>& extra = {}) {
        std::vector<std::string> args = {
            HOLLMAR_SERVICE_EXE,
            "--cert",
            (folder / "cert.pem").string(),
            "--key",
            (folder / "key.pem").string(),
            "--root",
            (folder / "root").string(),
            "--db",
            database.empty() ? (folder / "players.sqlite3").string() : database,
            "--port",
            "0",
            "--quiet"};
        args.insert(args.end(), extra.begin(), extra.end());
        int out[2];
        if (::pipe(out) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(out[1], STDERR_FILENO);
            ::close(out[0]);
            std::vector<char*> argv;
            for (auto& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            ::execv(HOLLMAR_SERVICE_EXE, argv.data());
            ::_exit(127);
        }
        ::close(out[1]);
        std::string text;
        char c;
        while (text.find('\n') == std::string::npos && ::read(out[0], &c, 1) == 1) text += c;
        ::close(out[0]);
        std::smatch m;
        if (std::regex_search(text, m, std::regex(R"(on https://127\.0\.0\.1:(\d+))")))
            port_ = std::stoi(m[1]);
    }
    ~ServiceChild() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
    ServiceChild(const ServiceChild&) = delete;
    ServiceChild& operator=(const ServiceChild&) = delete;

    int port() const { return port_; }
    // A line of /proc/<pid>/status in KiB ("VmRSS", "VmHWM").
    long kib(const std::string& key) const {
        std::ifstream in("/proc/" + std::to_string(pid_) + "/status");
        for (std::string line; std::getline(in, line);)
            if (line.rfind(key + ":", 0) == 0) return std::stol(line.substr(key.size() + 1));
        return -1;
    }

  private:
    pid_t pid_ = -1;
    int port_ = 0;
};

}  // namespace hollmar::test
