#pragma once
// Stand-ins for the layer's ports in tests: a clock fixed at a local moment, an HTTP
// client that holds every request until the test answers it, and a surface that records
// what the layer asked of it; the game's options, and a layer started on all of these.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "hollmar/ports/clock.h"
#include "hollmar/ports/http_client.h"
#include "hollmar/ports/virtual_scheduler.h"
#include "memory_store.h"
#include "hollmar/meta/dates.h"
#include "hollmar/meta/meta_controller.h"
#include "hollmar/meta/meta_surface.h"

namespace hollmar::meta::testing {

class FixedClock final : public Clock {
  public:
    explicit FixedClock(const std::string& dateKey, int hour = 12) { set(dateKey, hour); }
    void set(const std::string& dateKey, int hour = 12) {
        ms = localMomentMs(*parseDateKey(dateKey), hour);
    }
    std::int64_t epochMs() const override { return ms; }
    std::string localDateKey() const override { return dayKey(ms); }
    std::string utcDateKey() const override { return formatDateKey(civilFromDays(ms / DAY_MS)); }
    std::int64_t ms = 0;
};

class HeldHttpClient final : public HttpClient {
  public:
    void send(HttpRequest request, Callback done) override {
        requests.push_back(std::move(request));
        pending.push_back(std::move(done));
    }
    // Answers the oldest request still waiting.
    void answer(int status, std::string body, HttpError error = HttpError::None) {
        HttpResponse response;
        response.status = status;
        response.body = std::move(body);
        response.error = error;
        Callback done = std::move(pending.front());
        pending.erase(pending.begin());
        done(std::move(response));
    }
    std::vector<HttpRequest> requests;
    std::vector<Callback> pending;
};

class RecordingSurface final : public MetaSurface {
  public:
    void attach(MetaController& layer) override { attached = &layer; }
    void toast(const std::string& text) override { toasts.push_back(text); }
    void notice(const std::string& text) override { notices.push_back(text); }
    void noticeDown() override { notices.push_back(""); }
    void openPanel(const std::string& view) override { panel = view; }
    void closePanel() override { panel.clear(); }
    bool panelOpen() const override { return !panel.empty(); }
    void rebuildPanel() override { ++rebuilds; }
    std::any menuBar() override { return std::string("bar"); }
    void setAmbient(const std::string& kind, const SeasonPalette&, bool gold) override {
        ambient.emplace_back(kind, gold);
    }
    bool writeClipboard(const std::string& text) override {
        copied.push_back(text);
        return true;
    }
    bool openUrl(const std::string& address) override {
        opened.push_back(address);
        return true;
    }
    std::vector<std::string> copied;
    std::vector<std::string> opened;

    MetaController* attached = nullptr;
    std::vector<std::string> toasts;
    std::vector<std::string> notices;
    std::string panel;
    int rebuilds = 0;
    std::vector<std::pair<std::string, bool>> ambient;
};

// The options hollmar gives the layer, without the callbacks into the game.
inline MetaOptions hollmarOptions() {
    MetaOptions o;
    o.game = "hollmar";
    o.title = "hollmar";
    o.version = "0.3.0";
    o.slotList = {{"board", "Boards", "board"}, {"pieces", "Piece colors", "piece set"}};
    return o;
}

// A layer on the stand-ins at noon of a local date: its store in memory, virtual time, the
// held HTTP client (none when started offline) and the recording surface.
struct LayerRig {
    explicit LayerRig(const std::string& date = "2027-01-03") : clock(date) {}

    MetaController& start(MetaOptions options = hollmarOptions(), MetaHooks hooks = {},
                          bool online = true) {
        controller = std::make_unique<MetaController>(MetaDeps{
            store, scheduler, clock, online ? &http : nullptr, web, surface, std::move(hooks)});
        controller->init(std::move(options));
        return *controller;
    }

    hollmar::testing::MemoryStore store;
    VirtualScheduler scheduler;
    FixedClock clock;
    HeldHttpClient http;
    WebService web{"https://service.test", "https://site.test", "https://share.test/send"};
    RecordingSurface surface;
    std::unique_ptr<MetaController> controller;
};

}  // namespace hollmar::meta::testing
