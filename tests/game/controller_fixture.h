#pragma once
// A game controller wired to recording stand-ins for everything outside it: screens, host,
// sound, rewards layer, store, and an engine whose replies the test chooses. Time is
// virtual: nothing happens until the test advances the scheduler.
#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "hollmar/game/game_controller.h"
#include "hollmar/ports/virtual_scheduler.h"
#include "memory_store.h"

namespace hollmar::testing {

// Every call the controller makes outside, in order, as short texts ("sound:move").
struct CallLog {
    std::vector<std::string> calls;
    void add(std::string call) { calls.push_back(std::move(call)); }
    int count(const std::string& call) const {
        int n = 0;
        for (auto& c : calls) n += c == call;
        return n;
    }
    // Index of the first call equal to `call`, or -1.
    int indexOf(const std::string& call) const {
        for (std::size_t i = 0; i < calls.size(); ++i)
            if (calls[i] == call) return static_cast<int>(i);
        return -1;
    }
};

class RecordingSound final : public SoundPort {
  public:
    explicit RecordingSound(CallLog& log) : log_(log) {}
    void unlock() override { log_.add("unlock"); }
    void play(const std::string& name) override {
        played.push_back(name);
        log_.add("sound:" + name);
    }
    void setSound(bool on) override { log_.add(std::string("setSound:") + (on ? "1" : "0")); }
    void setMusic(bool on) override { log_.add(std::string("setMusic:") + (on ? "1" : "0")); }
    void stopMusic() override { log_.add("stopMusic"); }
    std::vector<std::string> played;

  private:
    CallLog& log_;
};

class RecordingScreens final : public Screens {
  public:
    explicit RecordingScreens(CallLog& log) : log_(log) {}
    void showMenu(const std::string& resumeText) override {
        menuText = resumeText;
        ++menus;
        log_.add("showMenu");
    }
    void showHud(const std::string& title, const std::string& mode) override {
        hudTitle = title;
        hudMode = mode;
        log_.add("showHud");
    }
    void updateHud(const HudInfo& info) override {
        hud = info;
        ++hudUpdates;
    }
    void placeBars(double topY, double bottomY, double left, double width) override {
        bars = {topY, bottomY, left, width};
    }
    void showPromotion(bool black) override {
        promotion = black ? 8 : 0;
        log_.add("showPromotion");
    }
    void showResults(const ResultRecord& result) override {
        results.push_back(result);
        log_.add("showResults");
    }
    void toast(const std::string& text) override { toasts.push_back(text); }
    void close() override { log_.add("close"); }

    std::string menuText;
    int menus = 0;
    std::string hudTitle;
    std::string hudMode;
    HudInfo hud;
    int hudUpdates = 0;
    std::vector<double> bars;
    int promotion = -1;
    std::vector<ResultRecord> results;
    std::vector<std::string> toasts;

  private:
    CallLog& log_;
};

class RecordingMeta final : public MetaLayer {
  public:
    explicit RecordingMeta(CallLog& log) : log_(log) {}
    void init(MetaOptions o) override {
        options = std::move(o);
        log_.add("meta:init");
        if (onInit) onInit(options);
    }
    std::any menuBar() override { return {}; }
    void points(int n) override { pointsGiven.push_back(n); }
    void autoDaily() override { log_.add("meta:autoDaily"); }
    void helloPing(const std::string& id) override { log_.add("meta:hello:" + id); }

    MetaOptions options;
    std::vector<int> pointsGiven;
    std::function<void(MetaOptions&)> onInit;

  private:
    CallLog& log_;
};

class RecordingHost final : public GameHost {
  public:
    RecordingHost(CallLog& log, VirtualScheduler& scheduler) : log_(log), scheduler_(scheduler) {}
    double windowWidth() const override { return width; }
    double windowHeight() const override { return height; }
    double pixelRatio() const override { return ratio; }
    void resizeSurface(int w, int h) override { surface = {w, h}; }
    void loadPieceImages(const PieceColorSet& colours, std::function<void()> ready) override {
        loads.push_back(colours);
        log_.add("loadPieceImages");
        // Images arrive a little later, as decoding runs elsewhere.
        scheduler_.after(20, std::move(ready));
    }
    void requestFrame() override { ++frameRequests; }
    void paint(double dt) override {
        paints.push_back(dt);
        log_.add("paint");
    }
    void fadeSplash() override { log_.add("fadeSplash@" + std::to_string(int(scheduler_.now()))); }
    void removeSplash() override {
        log_.add("removeSplash@" + std::to_string(int(scheduler_.now())));
    }
    void capturePointer() override { ++captures; }

    double width = 1000;
    double height = 800;
    double ratio = 1;
    std::pair<int, int> surface;
    std::vector<PieceColorSet> loads;
    int frameRequests = 0;
    std::vector<double> paints;
    int captures = 0;

  private:
    CallLog& log_;
    VirtualScheduler& scheduler_;
};

// An engine whose answers the test gives: requests wait until answered, or are answered
// at once from a queue of scripted moves.
class ScriptedEngine final : public EnginePort {
  public:
    explicit ScriptedEngine(VirtualScheduler& scheduler) : scheduler_(scheduler) {}
    void ask(const EngineRequest& request, ReplyFn reply) override {
        requests.push_back(request);
        askedAt.push_back(scheduler_.now());
        if (!script.empty()) {
            EngineReply r;
            r.move = script.front();
            script.pop_front();
            // Replies come back as events, never inside ask.
            scheduler_.after(0, [reply = std::move(reply), r] { reply(r); });
            return;
        }
        waiting.push_back(std::move(reply));
    }
    // Answers the oldest waiting request.
    void answer(const std::string& move, int score = 0) {
        ASSERT_FALSE(waiting.empty());
        auto reply = std::move(waiting.front());
        waiting.pop_front();
        EngineReply r;
        r.move = move;
        r.score = score;
        reply(r);
    }
    std::vector<EngineRequest> requests;
    std::vector<double> askedAt;
    std::deque<std::string> script;
    std::deque<ReplyFn> waiting;

  private:
    VirtualScheduler& scheduler_;
};

// Forwards to the real engine service and records what goes through it.
class CountingEngine final : public EnginePort {
  public:
    explicit CountingEngine(EngineService& service) : port_(service) {}
    void ask(const EngineRequest& request, ReplyFn reply) override {
        ++asked;
        requests.push_back(request);
        port_.ask(request, [this, reply = std::move(reply)](const EngineReply& r) {
            replies.push_back(r);
            reply(r);
        });
    }
    int asked = 0;
    std::vector<EngineRequest> requests;
    std::vector<EngineReply> replies;

  private:
    EngineServicePort port_;
};

// The stand-ins a controller is built on, for tests that build one themselves.
struct ControllerRig {
    ControllerRig()
        : sound(std::make_unique<RecordingSound>(log)),
          meta(std::make_unique<RecordingMeta>(log)),
          host(std::make_unique<RecordingHost>(log, scheduler)),
          engine(std::make_unique<ScriptedEngine>(scheduler)) {}

    // The controller's dependencies on `store`: the scripted engine unless `engineOverride`
    // names another, and screens that are kept in `screens`.
    GameDeps deps(KeyValueStore& store) {
        return GameDeps{scheduler,
                        store,
                        *sound,
                        engineOverride ? *engineOverride : *engine,
                        *meta,
                        *host,
                        [this](SaveRecord&, Act&) {
                            auto s = std::make_unique<RecordingScreens>(log);
                            screens = s.get();
                            log.add("screens");
                            return s;
                        },
                        [this] { return randomValue; }};
    }

    CallLog log;
    VirtualScheduler scheduler;
    std::unique_ptr<RecordingSound> sound;
    std::unique_ptr<RecordingMeta> meta;
    std::unique_ptr<RecordingHost> host;
    std::unique_ptr<ScriptedEngine> engine;
    EnginePort* engineOverride = nullptr;  // another engine instead of the scripted one
    RecordingScreens* screens = nullptr;
    double randomValue = 0.25;
};

class ControllerTest : public ::testing::Test, public ControllerRig {
  public:  // row tables reach the fixture through lambdas
    // Builds the controller and runs its start-up; the store may be prepared before.
    void startUp() {
        game = std::make_unique<GameController>(deps(store));
        game->start();
    }

    // The real engine service and its worker thread answer instead of the scripted engine;
    // called before startUp.
    void useRealEngine() {
        service = std::make_unique<EngineService>(scheduler);
        counting = std::make_unique<CountingEngine>(*service);
        engineOverride = counting.get();
    }
    // Runs the replies the worker posts until `n` have come back, without moving virtual
    // time; false if they take longer than 30 s.
    bool waitForReplies(std::size_t n) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (counting->replies.size() < n) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            // Not waitForTask: the controller's own timers keep the queue from being empty.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            scheduler.advance(0);
        }
        return true;
    }

    // Stores a saved record holding an unfinished game.
    void storeGameRecord(const StoredGame& stored) {
        SaveRecord record = defaultSave();
        record.game = stored;
        writeSave(store, record);
    }

    const PlayState& play() const { return game->state(); }
    BoardView& view() { return game->view(); }
    Move uciMove(const std::string& text) { return game->state().pos.fromUci(text); }
    // The player's move by tapping its origin and destination.
    void tap(const std::string& from, const std::string& to) {
        tapSquare(squareIndex(from));
        tapSquare(squareIndex(to));
    }
    void tapSquare(int square) {
        const Point c = view().center(square);
        game->pointerPress(c.x, c.y);
        game->pointerRelease(c.x, c.y);
    }
    SaveRecord saved() { return loadSave(store); }

    MemoryStore store;
    std::unique_ptr<EngineService> service;  // with useRealEngine
    std::unique_ptr<CountingEngine> counting;
    std::unique_ptr<GameController> game;  // destroyed before the engine it asks
};

}  // namespace hollmar::testing
