#pragma once
// A PostgreSQL server of its own for a test program: Debian's initdb and pg_ctl on a data
// folder in the temp directory, listening on a free loopback port only (and a socket in
// that folder), no system service. PostgreSQL refuses to run as root, so under root it runs
// as the unprivileged `postgres` user. One server per program; each caller gets a fresh
// database in it (createdb).
//
//   const std::string uri = test::PostgresServer::shared().freshDatabase();
//   if (uri.empty()) GTEST_SKIP() << test::PostgresServer::shared().why();
#include <arpa/inet.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

namespace hollmar::test {

class PostgresServer {
  public:
    static PostgresServer& shared() {
        static PostgresServer server;
        return server;
    }

    // A new empty database's URI; empty (see why()) when no server could be started.
    std::string freshDatabase() {
        std::lock_guard lock(mutex_);
        if (port_ == 0) return {};
        const std::string name = "t" + std::to_string(::getpid()) + "_" + std::to_string(next_++);
        if (!run(bin("createdb") + " -h 127.0.0.1 -p " + std::to_string(port_) + " -U hollmar " +
                 name)) {
            why_ = "createdb failed";
            return {};
        }
        return uri(name);
    }
    std::string uri(const std::string& database) const {
        return "postgresql://hollmar@127.0.0.1:" + std::to_string(port_) + "/" + database;
    }
    const std::string& why() const { return why_; }

    ~PostgresServer() {
        if (port_ != 0) run(bin("pg_ctl") + " -D " + data() + " -m immediate -w stop >/dev/null");
        std::error_code ec;
        std::filesystem::remove_all(folder_, ec);
    }

  private:
    PostgresServer() {
        const char* dir = std::getenv("HOLLMAR_PG_BIN");
        binDir_ = dir ? dir : "";
        if (binDir_.empty())
            for (const char* v : {"17", "16", "15", "14", "13"}) {
                const std::string candidate = std::string("/usr/lib/postgresql/") + v + "/bin";
                if (std::filesystem::exists(candidate + "/initdb")) {
                    binDir_ = candidate;
                    break;
                }
            }
        if (binDir_.empty()) {
            why_ = "PostgreSQL is not installed (no /usr/lib/postgresql/*/bin/initdb; "
                   "scripts/setup installs it)";
            return;
        }
        folder_ = std::filesystem::temp_directory_path() /
                  ("hollmar-pg-" + std::to_string(::getpid()));
        std::error_code ec;
        std::filesystem::remove_all(folder_, ec);
        std::filesystem::create_directories(folder_);
        if (::geteuid() == 0) {
            const passwd* pg = ::getpwnam("postgres");
            if (!pg) {
                why_ = "running as root and there is no 'postgres' user to run PostgreSQL as";
                return;
            }
            asUser_ = "runuser -u postgres -- ";
            if (::chown(folder_.c_str(), pg->pw_uid, pg->pw_gid) != 0) {
                why_ = "cannot hand the data folder to the postgres user";
                return;
            }
        }
        if (!run(bin("initdb") + " -D " + data() +
                 " -A trust -U hollmar -E UTF8 --no-sync >" + (folder_ / "initdb.log").string() +
                 " 2>&1")) {
            why_ = "initdb failed (see " + (folder_ / "initdb.log").string() + ")";
            return;
        }
        // The server cannot be handed a bound socket, only a number: between looking for a
        // free one and the server binding it, another program starting at the same time
        // (the suites run side by side) may take it. Then it fails to start and tries
        // another number.
        for (int attempt = 1;; ++attempt) {
            const int port = freePort();
            const std::string log = (folder_ / "server.log").string();
            std::filesystem::remove(log, ec);  // what this attempt says, only
            const std::string options = "-p " + std::to_string(port) + " -k " + folder_.string() +
                                        " -c listen_addresses=127.0.0.1 -c fsync=off"
                                        " -c synchronous_commit=off -c full_page_writes=off"
                                        " -c max_connections=200";
            if (run(bin("pg_ctl") + " -D " + data() + " -o '" + options + "' -l " + log +
                    " -w -t 60 start >/dev/null")) {
                port_ = port;
                return;
            }
            if (attempt == 5 || !portTaken(log)) {
                why_ = "pg_ctl start failed (see " + log + ")";
                return;
            }
        }
    }

    static int freePort() {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t n = sizeof a;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
        ::close(fd);
        return ntohs(a.sin_port);
    }
    // Whether the server's log says its port was in use.
    static bool portTaken(const std::string& log) {
        std::ifstream in(log);
        const std::string text((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
        return text.find("could not bind") != std::string::npos ||
               text.find("already in use") != std::string::npos;
    }
    std::string bin(const char* tool) const { return asUser_ + binDir_ + "/" + tool; }
    std::string data() const { return (folder_ / "data").string(); }
    static bool run(const std::string& command) { return std::system(command.c_str()) == 0; }

    std::mutex mutex_;
    std::string binDir_, asUser_, why_;
    std::filesystem::path folder_;
    int port_ = 0;
    int next_ = 0;
};

}  // namespace hollmar::test
