// hollmar-service: the reference web service. See README.md ("Reference web service").
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

#include "reference_service.h"

namespace {

int usage() {
    std::fprintf(stderr,
                 "usage: hollmar-service --cert FILE --key FILE --root FOLDER --db FILE\n"
                 "                       [--host 127.0.0.1] [--port 8443]\n"
                 "       hollmar-service --report --db FILE\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace hollmar::service;
    ServiceConfig config;
    bool report = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--report") {
            report = true;
            continue;
        }
        if (i + 1 >= argc) return usage();
        const std::string value = argv[++i];
        if (arg == "--cert")
            config.certFile = value;
        else if (arg == "--key")
            config.keyFile = value;
        else if (arg == "--root")
            config.root = value;
        else if (arg == "--db")
            config.database = value;
        else if (arg == "--host")
            config.host = value;
        else if (arg == "--port") {
            try {
                std::size_t used = 0;
                config.port = std::stoi(value, &used);
                if (used != value.size() || config.port < 0 || config.port > 65535) return usage();
            } catch (...) {
                return usage();
            }
        } else
            return usage();
    }
    if (config.database.empty()) return usage();

    if (report) {
        PlayerBook book(config.database);
        if (!book.isOpen()) {
            std::fprintf(stderr, "hollmar-service: %s\n", book.error().c_str());
            return 1;
        }
        const HelloCount today = book.helloCount(utcDay());
        const HelloCount all = book.helloCount();
        std::printf(
            "{\"players\":%lld,\"hello\":{\"today\":{\"pings\":%lld,\"installs\":%lld},"
            "\"all\":{\"pings\":%lld,\"installs\":%lld}}}\n",
            static_cast<long long>(book.playerCount()), static_cast<long long>(today.pings),
            static_cast<long long>(today.installs), static_cast<long long>(all.pings),
            static_cast<long long>(all.installs));
        return 0;
    }
    if (config.certFile.empty() || config.keyFile.empty() || config.root.empty()) return usage();

    // Wait for the end signal on this thread; the server's threads never see it.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    ReferenceService service(config);
    if (!service.start()) {
        std::fprintf(stderr, "hollmar-service: %s\n", service.error().c_str());
        return 1;
    }
    std::fprintf(stderr, "hollmar-service: serving %s on %s\n", config.root.string().c_str(),
                 service.origin().c_str());
    int received = 0;
    sigwait(&signals, &received);
    service.stop();
    return 0;
}
