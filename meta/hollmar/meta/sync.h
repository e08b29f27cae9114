#pragma once
// Talking to the maker's web service about the player: the daily hello ping, and (with a
// player key) the cloud sync of the wallet. Plain C++ on the ports; every request is
// optional, and a failure leaves the game as it was.
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "hollmar/meta/layer_commands.h"
#include "hollmar/meta/meta_controller.h"
#include "hollmar/meta/player_key.h"
#include "hollmar/meta/wallet.h"
#include "hollmar/ports/clock.h"
#include "hollmar/ports/http_client.h"
#include "hollmar/ports/key_value_store.h"
#include "hollmar/ports/scheduler.h"
#include "hollmar/web/web_service.h"

namespace hollmar::meta {

// The platform name this build reports: "windows", "linux" or "macos".
std::string_view platformName();

// Whether the program is driven by an automation tool rather than played: the environment
// variable HOLLMAR_AUTOMATION is "1", or the program runs without a real screen (Qt's
// "offscreen" or "minimal" platform, as in every test and CI run). HOLLMAR_AUTOMATION "0"
// says it is played even so. `automationVariable` is the variable's value (null: unset).
bool drivenByAutomation(std::string_view qtPlatform, const char* automationVariable);

inline std::string helloEntry(const std::string& gameId) {
    return "orvane.hello." + gameId;
}

enum class HelloResult { Sent, AlreadyToday, Skipped };

// `helloPing`: once per UTC day, the ping {"g", "p", "n"}. The date is stored before the
// ping goes out, so a failed ping is not repeated that day; the answer is never read.
// Skipped when `suppressed` (debug mode, automation) or when the store cannot be used.
// The request may outlive the window (keep-alive).
HelloResult helloPing(KeyValueStore& store, HttpClient& http, const WebService& web,
                      const Clock& clock, const std::string& gameId, bool suppressed);

// ---- cloud sync ----

enum class SyncOutcome { Ok, Offline, Unknown };
// "ok", "offline" or "unknown".
const char* outcomeName(SyncOutcome outcome);

struct SyncOptions {
    std::optional<std::string> join;  // the player id to join; none for an ordinary sync
    bool keepalive = false;           // the request may outlive the window
};

// What a sync needs of the layer around it.
struct SyncDeps {
    PlayerKey& key;
    HttpClient* http;  // null: no network, every sync ends "offline"
    WebService web;
    std::string gameId;
    // The layer's wallet; null until it exists.
    std::function<Wallet*()> wallet;
    // Whether the catalogue holds an item id (another game's looks are not taken over).
    std::function<bool(const std::string&)> catalogueHas;
    // After a merge: apply the equipped looks again and rebuild the view shown now.
    std::function<void()> merged;
};

// Timing of the automatic syncs.
inline constexpr double FIRST_SYNC_DELAY_MS = 1200;
// How long the program waits at exit for keep-alive requests, at most.
inline constexpr int KEEPALIVE_WAIT_MS = 3000;

// The wallet's `sig`: `pend`, the number of items, the whole season progress and
// `daily.last`; it changes with everything a sync would carry.
std::string walletSig(const WalletRecord& record);

class CloudSync {
  public:
    using Done = std::function<void(SyncOutcome)>;
    explicit CloudSync(SyncDeps deps);
    ~CloudSync();
    CloudSync(const CloudSync&) = delete;
    CloudSync& operator=(const CloudSync&) = delete;

    // `sync`: one request and its merge into the wallet. `done` runs once with the
    // outcome: at once, without a request, when there is no wallet, a sync is already
    // running, or there is no key and this is no join (and no join waits for its answer).
    void sync(SyncOptions options = {}, Done done = {});

    bool syncing() const { return syncing_; }
    // The outcome of the last request of this run; none before the first ends.
    std::optional<SyncOutcome> lastOutcome() const { return lastOutcome_; }
    const std::string& lastSig() const { return lastSig_; }
    // Never synced, a request still out, or changed since the last successful sync of this
    // run.
    bool dirty() const;

    // The automatic moments: a first sync FIRST_SYNC_DELAY_MS after start when the key is
    // on, and a keep-alive sync when the window is hidden or closing with a dirty wallet;
    // both also when a join waits for its answer.
    void start(Scheduler& scheduler);
    void windowHidden();

    PlayerKey& key() { return deps_.key; }

  private:
    // One sync may take several requests: a request still out from before goes first (the
    // asked-for one follows when it is a different one), and an answer that states the
    // device's number (or a question that the service does not know) is followed once.
    struct Attempt {
        SyncOptions asked;
        bool followUp = false;  // no question and no second follow-up
        bool chained = false;   // a request still out went first
    };
    // What a request carried.
    struct Sent {
        std::int64_t seq = 0, delta = 0, pend = 0;
        std::string join;  // the joined id; empty: none
        bool resent = false;
    };
    void send(Attempt attempt, Done done);
    void finish(const HttpResponse& response, Attempt attempt, const Sent& sent, Done done);
    bool merge(const nlohmann::json& body, const Sent& sent);
    void forgetSynced();
    bool joinPending() const;

    SyncDeps deps_;
    bool syncing_ = false;
    std::optional<SyncOutcome> lastOutcome_;
    std::string lastSig_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The key actions of the shop's My key tab. Texts are the toasts the player sees.
struct KeyActionHost {
    std::function<void(const std::string&)> toast;
    // Shows the shop on its My key tab (again).
    std::function<void()> showKeyTab;
    // Puts text on the system clipboard; false when it cannot be written.
    std::function<bool(const std::string&)> copy;
    // Selects the key text shown in the panel; false when no key is shown to select.
    std::function<bool()> selectKey;
};

inline constexpr const char* TOAST_KEY_COPIED = "Key copied. Keep it somewhere safe.";
inline constexpr const char* TOAST_KEY_SELECTED = "Key selected: copy it with your device.";
inline constexpr const char* TOAST_KEY_NOT_COPIED = "The key could not be copied.";
inline constexpr const char* TOAST_NOT_A_KEY =
    "That does not look like a orvane key. It starts with ORV-.";
inline constexpr const char* TOAST_SAME_KEY = "That is already this device's key.";
inline constexpr const char* TOAST_CHECKING = "Checking your key\u2026";
inline constexpr const char* TOAST_KEY_UNKNOWN = "That key was not found. Check it and try again.";
inline constexpr const char* TOAST_OFFLINE = "No connection right now. Try again in a moment.";
inline constexpr const char* TOAST_WELCOME = "Welcome back! Your things from that key are here.";

// The key field holds at most this many characters, shown in upper case.
inline constexpr int KEY_FIELD_MAX = 40;
// What the field shows for typed text: upper case, at most KEY_FIELD_MAX characters.
std::string keyFieldText(std::string_view typed);

// `makekey`: key on, a sync, the key tab shown at once and again when the sync ends.
void makeKey(CloudSync& sync, const KeyActionHost& host);
// `copyKey`: the displayed key onto the clipboard, or selected in the panel when that
// fails; when neither can be done the player is told so.
void copyKey(CloudSync& sync, const KeyActionHost& host);
// `useKey`: joins the key typed in the field.
void useKey(CloudSync& sync, const KeyActionHost& host, std::string_view typed);

// ---- the layer's key and sync ----

// The key and the sync of the running layer: plugged into the controller's hooks (the
// first sync after start, the daily hello ping), told by the window when it hides or
// closes, and carrying out the key actions of the My key tab.
class LayerSync {
  public:
    struct Deps {
        KeyValueStore& store;
        SecretProtector& protector;
        SecureBytes random;
        // Driven by an automation tool (drivenByAutomation): no hello ping.
        bool automated = false;
        // Puts text on the system clipboard; false when it cannot be written.
        std::function<bool(const std::string&)> copyText;
        // Selects the key text shown in the panel; false when no key is shown to select.
        std::function<bool()> selectKey;
    };
    explicit LayerSync(Deps deps);
    ~LayerSync();
    LayerSync(const LayerSync&) = delete;
    LayerSync& operator=(const LayerSync&) = delete;

    // Sets the controller's startSync, helloPing and keyAction hooks. The controller must outlive
    // nothing of this object's: destroy this one first.
    void install(MetaHooks& hooks);

    void windowHidden();
    void makeKey();
    void copyKey();
    void useKey(std::string_view typed);

    PlayerKey& key() { return key_; }
    // Null until the layer has started.
    CloudSync* sync() { return sync_.get(); }

  private:
    void attach(MetaController& layer);
    KeyActionHost host();
    void applyLooks();

    Deps deps_;
    PlayerKey key_;
    MetaController* layer_ = nullptr;
    std::unique_ptr<CloudSync> sync_;
};

// Debug control channel commands of the key (the layer's debug mode only):
//   layer.key           {keyOn, key (the displayed key, empty while off), syncing, dirty,
//                        outcome (of the last sync this run, or null)}
//   layer.makekey       `makekey`, then as layer.key
//   layer.copykey       `copykey`, then as layer.key
//   layer.usekey <text> `usekey` with the text as typed in the key field, then as layer.key
//   layer.sync          starts a sync (the outcome shows in layer.key), then as layer.key
//   layer.lostkey       {lostKey: the displayed key of the id kept as lost where it opens
//                        here, else null}
void addKeyCommands(const AddLayerCommand& add, LayerSync& layerSync);

}  // namespace hollmar::meta
