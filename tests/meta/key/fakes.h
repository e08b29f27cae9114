#pragma once
// Stand-ins for the key and sync suites: an HTTP client whose requests the test answers,
// a fixed clock, a protector whose failures the test chooses, and a counting random source.
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "hollmar/ports/clock.h"
#include "hollmar/ports/http_client.h"
#include "hollmar/meta/player_key.h"

namespace hollmar::testing {

class FakeHttp final : public HttpClient {
  public:
    struct Pending {
        HttpRequest request;
        Callback done;
    };
    void send(HttpRequest request, Callback done) override {
        sent.push_back(request);
        pending.push_back({std::move(request), std::move(done)});
    }
    // Answers the oldest request still out.
    void answer(HttpResponse response) {
        Pending p = std::move(pending.front());
        pending.pop_front();
        p.done(std::move(response));
    }
    void answer(int status, std::string body) {
        HttpResponse r;
        r.status = status;
        r.body = std::move(body);
        answer(std::move(r));
    }
    void fail(HttpError error) {
        HttpResponse r;
        r.error = error;
        answer(std::move(r));
    }

    std::vector<HttpRequest> sent;
    std::deque<Pending> pending;
};

class FixedClock final : public Clock {
  public:
    std::int64_t epochMs() const override { return ms; }
    std::string localDateKey() const override { return local; }
    std::string utcDateKey() const override { return utc; }
    std::int64_t ms = 0;
    std::string local = "2027-01-05";
    std::string utc = "2027-01-05";
};

// Seals text as "sealed:" + reversed text; `down` makes the protection unavailable.
class FakeProtector final : public meta::SecretProtector {
  public:
    std::optional<std::string> protect(std::string_view plain) override {
        if (down) return std::nullopt;
        return "sealed:" + std::string(plain.rbegin(), plain.rend());
    }
    std::optional<std::string> unprotect(std::string_view stored) override {
        if (down || stored.substr(0, 7) != "sealed:") return std::nullopt;
        return std::string(stored.rbegin(), stored.rend() - 7);
    }
    bool down = false;
};

// Bytes 0, 1, 2, ... so ids are predictable; counts the calls.
struct CountingBytes {
    std::vector<std::uint8_t> operator()(std::size_t n) {
        ++*calls;
        std::vector<std::uint8_t> out(n);
        for (std::size_t i = 0; i < n; ++i) out[i] = std::uint8_t(next++);
        return out;
    }
    std::shared_ptr<int> calls = std::make_shared<int>(0);
    unsigned next = 0;
};

}  // namespace hollmar::testing
