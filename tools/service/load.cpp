// hollmar-service-load: simulated devices syncing against a hollmar-service on this machine
// (127.0.0.1 only), bounded in devices and time. Each device earns random gems, sometimes
// spends some of what it has brought in, and now and then "loses" an answer and sends the
// same sequence number again with what it earned since, as the game does. At the end every
// player's account is read back and must equal the sum of its devices' deltas.
//
// Every device first connects and asks for its number; the clock starts when all have.
// Without --rate each device syncs again as soon as it is answered (the most the service
// can take). With --rate the devices together send that many syncs a second, each on its
// own schedule, and a sync's time counts from when it was due, so a service that falls
// behind shows it in the figures rather than slowing the senders down.
//
//   hollmar-service-load --port 8443 --ca ca.pem [--devices 100] [--players 25]
//                        [--seconds 10] [--lose 0.05] [--rate SYNCS_PER_SECOND]
//                        [--service-pid PID]
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <barrier>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using nlohmann::json;
using Clock = std::chrono::steady_clock;

int usage() {
    std::fprintf(stderr,
                 "usage: hollmar-service-load --port PORT --ca FILE [--devices 100 (1-500)]\n"
                 "         [--players 25] [--seconds 10 (1-300)] [--lose 0.05]"
                 " [--rate 0 (0-20000 syncs/s)]\n         [--service-pid PID]\n");
    return 2;
}

std::string playerId(int i) {
    static const char* DIGITS = "0123456789abcdefghjkmnpqrstvwxyz";
    std::string id(20, '0');
    for (int k = 19, v = i; k >= 0 && v > 0; --k, v /= 32) id[std::size_t(k)] = DIGITS[v % 32];
    return "hm_" + id;
}

std::string deviceId(int i) {
    char id[16];
    std::snprintf(id, sizeof id, "load%08d", i);
    return id;
}

long peakKiB(int pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

}  // namespace

int main(int argc, char** argv) {
    int port = 0, devices = 100, players = 25, seconds = 10, pid = 0;
    double lose = 0.05, rate = 0;
    std::string ca;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string arg = argv[i], value = argv[i + 1];
        try {
            if (arg == "--port") port = std::stoi(value);
            else if (arg == "--ca") ca = value;
            else if (arg == "--devices") devices = std::stoi(value);
            else if (arg == "--players") players = std::stoi(value);
            else if (arg == "--seconds") seconds = std::stoi(value);
            else if (arg == "--lose") lose = std::stod(value);
            else if (arg == "--rate") rate = std::stod(value);
            else if (arg == "--service-pid") pid = std::stoi(value);
            else return usage();
        } catch (...) {
            return usage();
        }
    }
    if (argc % 2 == 0 || port <= 0 || port > 65535 || ca.empty() || devices < 1 ||
        devices > 500 || players < 1 || players > devices || seconds < 1 || seconds > 300 ||
        lose < 0 || lose > 0.5 || !(rate >= 0 && rate <= 20000))
        return usage();

    std::vector<std::int64_t> contributed(static_cast<std::size_t>(devices), 0);
    std::vector<std::vector<double>> latencies(static_cast<std::size_t>(devices));
    std::atomic<long> failures{0};
    // The clock starts when every device has asked for its number.
    Clock::time_point start, deadline;
    std::barrier ready(devices, [&]() noexcept {
        start = Clock::now();
        deadline = start + std::chrono::seconds(seconds);
    });
    // With a rate, each device sends every `interval`, the devices' schedules spread evenly.
    const auto interval = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(rate > 0 ? double(devices) / rate : 0.0));

    auto makeClient = [&] {
        auto c = std::make_unique<httplib::SSLClient>("127.0.0.1", port);
        c->set_ca_cert_path(ca.c_str());
        c->enable_server_certificate_verification(true);
        c->set_keep_alive(true);
        c->set_tcp_nodelay(true);
        c->set_connection_timeout(10);
        c->set_read_timeout(10);
        return c;
    };
    auto request = [](const std::string& player, const std::string& device, std::int64_t seq,
                      std::int64_t delta) {
        return json{{"game", "hollmar"}, {"delta", delta},   {"seq", seq},
                    {"inv", json::array()}, {"join", false}, {"player", player},
                    {"device", device}}
            .dump();
    };

    std::vector<std::thread> threads;
    for (int d = 0; d < devices; ++d)
        threads.emplace_back([&, d] {
            auto c = makeClient();
            std::mt19937 random(unsigned(d) * 7919u + 1u);
            const std::string player = playerId(d % players), device = deviceId(d);
            auto& mine = latencies[std::size_t(d)];
            Clock::time_point due;  // with a rate: when the next sync is due
            bool measuring = false;
            auto send = [&](std::int64_t seq, std::int64_t delta) -> std::optional<json> {
                auto t0 = Clock::now();
                if (measuring && rate > 0) {
                    std::this_thread::sleep_until(due);
                    t0 = due;
                    due += interval;
                }
                auto r = c->Post("/api/sync", request(player, device, seq, delta),
                                 "application/json");
                if (measuring)
                    mine.push_back(
                        std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
                if (!r || r->status != 200) {
                    ++failures;
                    return std::nullopt;
                }
                return json::parse(r->body, nullptr, false);
            };
            // A new wallet asks for its number first.
            auto asked = send(0, 0);
            ready.arrive_and_wait();
            due = start + interval * d / devices;
            if (!asked) return;  // counted as failed by send()
            if (!asked->is_object() || !asked->contains("seq")) {
                // A device that cannot learn its number cannot sync at all.
                ++failures;
                return;
            }
            measuring = true;
            std::int64_t seq = (*asked)["seq"].get<std::int64_t>();
            std::int64_t& brought = contributed[std::size_t(d)];
            while (Clock::now() < deadline) {
                std::int64_t delta = std::int64_t(random() % 40);
                // A purchase spends at most what this device has brought in, so the account
                // never goes below 0 and stays the plain sum of the deltas.
                if (random() % 5 == 0) delta -= std::min<std::int64_t>(brought + delta, 60);
                ++seq;
                while (std::uniform_real_distribution<double>(0, 1)(random) < lose) {
                    send(seq, delta);  // its answer is "lost"
                    delta += std::int64_t(random() % 10);
                }
                if (!send(seq, delta)) return;
                brought += delta;
            }
        });
    for (auto& t : threads) t.join();
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();

    // Every account against the sum of its devices' deltas (read with a question, seq 0).
    int wrong = 0;
    auto c = makeClient();
    for (int p = 0; p < players; ++p) {
        std::int64_t expected = 0;
        for (int d = p; d < devices; d += players) expected += contributed[std::size_t(d)];
        auto r = c->Post("/api/sync", request(playerId(p), deviceId(p), 0, 0), "application/json");
        const json body = r ? json::parse(r->body, nullptr, false) : json();
        if (!body.is_object() || body.value("gems", std::int64_t(-1)) != expected) {
            ++wrong;
            std::fprintf(stderr, "player %d: account %s, expected %lld\n", p,
                         body.is_object() ? body.value("gems", json()).dump().c_str() : "?",
                         static_cast<long long>(expected));
        }
    }

    std::vector<double> all;
    for (const auto& l : latencies) all.insert(all.end(), l.begin(), l.end());
    std::sort(all.begin(), all.end());
    auto at = [&](double q) { return all.empty() ? 0.0 : all[std::size_t(q * double(all.size() - 1))]; };
    std::printf("devices %d, players %d, ", devices, players);
    if (rate > 0) std::printf("offered %.0f syncs/s, ", rate);
    std::printf("%.1f s: %zu syncs, %.0f syncs/s, p50 %.1f ms, p99 %.1f ms, p99.9 %.1f ms, "
                "failed %ld, accounts wrong %d/%d",
                elapsed, all.size(), double(all.size()) / elapsed, at(0.5), at(0.99), at(0.999),
                failures.load(), wrong, players);
    if (pid > 0) std::printf(", service peak memory %.1f MiB", double(peakKiB(pid)) / 1024.0);
    std::printf("\n");
    return wrong == 0 && failures == 0 ? 0 : 1;
}
