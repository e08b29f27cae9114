// hollmar-service: the reference web service. See README.md ("Reference web service").
#include <csignal>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>

#include "reference_service.h"

namespace {

int usage() {
    std::fprintf(
        stderr,
        "usage: hollmar-service --cert FILE --key FILE --root FOLDER --db FILE|postgresql://...\n"
        "                       [--host 127.0.0.1] [--port 8443]\n"
        "                       [--sync-per-minute 120] [--hello-per-minute 10]\n"
        "                       [--new-players-per-hour 20] (0: no limit)\n"
        "                       [--games hollmar] [--platforms windows,linux,macos]\n"
        "                       [--max-connections 256] [--request-seconds 10]\n"
        "                       [--keep-alive-seconds 5] [--quiet]\n"
        "       hollmar-service --report --db FILE|postgresql://...\n"
        "       hollmar-service --backup COPY --db FILE\n"
        "SIGHUP reads the certificate and key again; SIGINT or SIGTERM end it.\n");
    // Status 2 marks a wrong command line; main returns 1 when the work itself fails, so scripts
    // can tell the two apart.
    return 2;
}

// Takes the text only when all of it is a number from lo to hi, both included. `out` is written on
// success alone, so a refused value leaves the default in place. For "84x3" stoi stops after 2 of
// 4 characters and the text is refused.
bool number(const std::string& text, int lo, int hi, int& out) {
    try {
        std::size_t used = 0;
        const int v = std::stoi(text, &used);
        if (used != text.size() || v < lo || v > hi) return false;
        out = v;
        return true;
    } catch (...) {
        // stoi throws both for text without a leading number and for a value too big for int;
        // either is an ordinary refusal here.
        return false;
    }
}

// Splits at commas and drops empty parts and repeats: "a,,b,a" gives a and b. Spaces are kept as
// part of a name.
std::set<std::string> names(const std::string& list) {
    std::set<std::string> out;
    std::stringstream in(list);
    for (std::string name; std::getline(in, name, ',');)
        if (!name.empty()) out.insert(name);
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace hollmar::service;
    ServiceConfig config;
    bool report = false;
    std::string backup;
    // The two flags without a value are handled first and skip the rest; every other option takes
    // the word after it.
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--report") {
            report = true;
            continue;
        }
        if (arg == "--quiet") {
            config.log = false;
            continue;
        }
        if (i + 1 >= argc) return usage();
        // Steps over the value too, so the loop's own increment lands on the next option.
        const std::string value = argv[++i];
        // Stays true for the text options; a number out of range or an unknown option clears it.
        bool ok = true;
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
        else if (arg == "--backup")
            backup = value;
        else if (arg == "--port")
            ok = number(value, 0, 65535, config.port);
        else if (arg == "--sync-per-minute")
            ok = number(value, 0, 1'000'000, config.limits.syncPerMinute);
        else if (arg == "--hello-per-minute")
            ok = number(value, 0, 1'000'000, config.limits.helloPerMinute);
        else if (arg == "--new-players-per-hour")
            ok = number(value, 0, 1'000'000, config.limits.newPlayersPerHour);
        else if (arg == "--max-connections")
            ok = number(value, 1, 10'000, config.maxConnections);
        else if (arg == "--request-seconds")
            ok = number(value, 1, 3600, config.requestSeconds);
        else if (arg == "--keep-alive-seconds")
            ok = number(value, 1, 3600, config.keepAliveSeconds);
        else if (arg == "--games")
            config.games = names(value);
        else if (arg == "--platforms")
            config.platforms = names(value);
        else
            ok = false;
        if (!ok) return usage();
    }
    // All three modes need a database, so this comes before they part; the certificate, key and
    // root matter only when serving and are checked later.
    if (config.database.empty()) return usage();

    if (report || !backup.empty()) {
        // Read only: a report or a backup never makes or changes a database.
        PlayerBook book(config.database, BookOptions{true, {}, {}});
        // Must be asked before counting: a book that is not open answers its counts with zeros,
        // and the report would look like that of an empty database.
        if (!book.isOpen()) {
            std::fprintf(stderr, "hollmar-service: %s\n", book.error().c_str());
            return 1;
        }
        // Tested before the report, so with both options given only the copy is made.
        if (!backup.empty()) {
            std::string error;
            if (!book.backup(backup, error)) {
                std::fprintf(stderr, "hollmar-service: backup failed: %s\n", error.c_str());
                return 1;
            }
            std::fprintf(stderr, "hollmar-service: copied to %s\n", backup.c_str());
            return 0;
        }
        const HelloCount today = book.helloCount(utcDay());
        const HelloCount all = book.helloCount();
        // The casts match %lld on platforms where std::int64_t is long rather than long long.
        std::printf(
            "{\"players\":%lld,\"hello\":{\"today\":{\"pings\":%lld,\"installs\":%lld},"
            "\"all\":{\"pings\":%lld,\"installs\":%lld}}}\n",
            static_cast<long long>(book.playerCount()), static_cast<long long>(today.pings),
            static_cast<long long>(today.installs), static_cast<long long>(all.pings),
            static_cast<long long>(all.installs));
        return 0;
    }
    if (config.certFile.empty() || config.keyFile.empty() || config.root.empty()) return usage();

    // Wait for signals on this thread; the server's threads never see them.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGHUP);
    // Has to come before the service starts: new threads inherit the mask of the thread that
    // creates them. A blocked signal stays pending until sigwait takes it, where its default
    // action would end the process.
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    // Without this, writing to a connection the other side has closed could end the whole process;
    // now the write just fails.
    std::signal(SIGPIPE, SIG_IGN);

    ReferenceService service(config);
    if (!service.start()) {
        std::fprintf(stderr, "hollmar-service: %s\n", service.error().c_str());
        return 1;
    }
    std::fprintf(stderr, "hollmar-service: serving %s on %s\n", config.root.string().c_str(),
                 service.origin().c_str());
    for (;;) {
        int received = 0;
        sigwait(&signals, &received);
        // Only three signals are in the set, so anything but SIGHUP is SIGINT or SIGTERM. A signal
        // added to the set would need its own case here or it ends the service.
        if (received != SIGHUP) break;
        // A failed reload is only reported, and the loop goes back to waiting.
        if (service.reloadCertificates())
            std::fprintf(stderr, "hollmar-service: certificate and key read again\n");
        else
            std::fprintf(stderr,
                         "hollmar-service: cannot read the certificate and key; the old ones "
                         "stay\n");
    }
    service.stop();
    return 0;
}
