#include "hollmar/meta/sync.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <utility>

#include "hollmar/json/json_io.h"
#include "hollmar/meta/dates.h"

namespace hollmar::meta {

std::string_view platformName() {
#if defined(_WIN32)
    return "windows";
#elif defined(__APPLE__)
    return "macos";
#else
    return "linux";
#endif
}

bool drivenByAutomation(std::string_view qtPlatform, const char* automationVariable) {
    if (automationVariable && std::string_view(automationVariable) == "1") return true;
    if (automationVariable && std::string_view(automationVariable) == "0") return false;
    return qtPlatform == "offscreen" || qtPlatform == "minimal";
}

HelloResult helloPing(KeyValueStore& store, HttpClient& http, const WebService& web,
                      const Clock& clock, const std::string& gameId, bool suppressed) {
    if (suppressed) return HelloResult::Skipped;
    const std::string today = clock.utcDateKey();
    const std::string entry = helloEntry(gameId);
    const std::optional<std::string> last = store.get(entry);
    if (last == today) return HelloResult::AlreadyToday;
    // A missing entry that the store still lists was not readable: the store is failing.
    const bool first = !last || last->empty();
    if (!last) {
        for (const auto& key : store.keys())
            if (key == entry) return HelloResult::Skipped;
    }
    if (!store.set(entry, today)) return HelloResult::Skipped;

    nlohmann::ordered_json ping;
    ping["g"] = gameId;
    ping["p"] = platformName();
    ping["n"] = first ? 1 : 0;
    HttpRequest request = web.helloRequest(dumpJson(ping));
    request.keepalive = true;
    http.send(std::move(request), [](HttpResponse) {});
    return HelloResult::Sent;
}

// ---- cloud sync ----

namespace {

constexpr std::size_t MAX_SEASON_KEYS = 200;  // season entries a merge may bring in
constexpr std::size_t MAX_SEASON_KEY_LENGTH = 64;
constexpr int MAX_TIER_INDEX = 1000;
constexpr std::int64_t MAX_SEQ = (std::int64_t(1) << 53) - 1;

// The device's last sequence number as an answer states it (`seq`, which only the
// reference service adds to the published answer): absent, unsound, or a number.
struct StatedSeq {
    bool present = false;
    std::optional<std::int64_t> value;  // none when present but unsound
};
StatedSeq statedSeq(const nlohmann::json& body) {
    if (!body.contains("seq")) return {};
    return {true, wholeIn(body["seq"], 0, MAX_SEQ - 1)};
}

void uniteIndexes(std::vector<int>& local, const nlohmann::json& remote) {
    if (!remote.is_array()) return;
    for (const auto& v : remote) {
        const auto i = wholeIn(v, 0, MAX_TIER_INDEX);
        if (i && std::find(local.begin(), local.end(), int(*i)) == local.end())
            local.push_back(int(*i));
    }
}

nlohmann::ordered_json progressJson(const SeasonProgress& p) {
    nlohmann::ordered_json out;
    out["pts"] = p.pts;
    out["free"] = p.free;
    out["prem"] = p.prem;
    return out;
}

}  // namespace

const char* outcomeName(SyncOutcome outcome) {
    switch (outcome) {
        case SyncOutcome::Ok:
            return "ok";
        case SyncOutcome::Unknown:
            return "unknown";
        case SyncOutcome::Offline:
            break;
    }
    return "offline";
}

std::string walletSig(const WalletRecord& r) {
    nlohmann::ordered_json seasons = nlohmann::ordered_json::object();
    for (const auto& [key, p] : r.seasons) seasons[key] = progressJson(p);
    return std::to_string(r.pend) + "|" + std::to_string(r.inv.size()) + "|" + dumpJson(seasons) +
           "|" + r.daily.last;
}

CloudSync::CloudSync(SyncDeps deps) : deps_(std::move(deps)) {
    deps_.key.onNewId([this] { forgetSynced(); });
}

CloudSync::~CloudSync() {
    *alive_ = false;
    deps_.key.onNewId(nullptr);
}

// A player id made here starts an account of its own: the wallet counts as never synced,
// so the next sync carries the whole balance to it instead of only what is pending (the
// rest lies on the old id's account, which this device can no longer name). A request of
// the old id still out is not sent again; a join still out is.
void CloudSync::forgetSynced() {
    Wallet* wallet = deps_.wallet ? deps_.wallet() : nullptr;
    if (!wallet) return;
    WalletRecord& r = wallet->record();
    const bool ownOut = r.out && r.out->join.empty();
    if (!r.synced && !ownOut) return;
    r.synced = false;
    if (ownOut) r.out.reset();
    wallet->save();
}

bool CloudSync::joinPending() const {
    const Wallet* wallet = deps_.wallet ? deps_.wallet() : nullptr;
    return wallet && wallet->record().out && !wallet->record().out->join.empty();
}

bool CloudSync::dirty() const {
    const Wallet* wallet = deps_.wallet ? deps_.wallet() : nullptr;
    if (!wallet) return false;
    const WalletRecord& r = wallet->record();
    return !r.synced || r.out || walletSig(r) != lastSig_;
}

void CloudSync::start(Scheduler& scheduler) {
    if (!deps_.key.keyOn() && !joinPending()) return;
    std::weak_ptr<bool> alive = alive_;
    scheduler.after(FIRST_SYNC_DELAY_MS, [this, alive] {
        if (auto a = alive.lock(); a && *a) sync();
    });
}

void CloudSync::windowHidden() {
    if ((deps_.key.keyOn() || joinPending()) && dirty()) sync({std::nullopt, true});
}

void CloudSync::sync(SyncOptions options, Done done) {
    send(Attempt{std::move(options)}, std::move(done));
}

void CloudSync::send(Attempt attempt, Done done) {
    Wallet* wallet = deps_.wallet ? deps_.wallet() : nullptr;
    auto offline = [&done] {
        if (done) done(SyncOutcome::Offline);
    };
    const std::optional<std::string>& join = attempt.asked.join;
    if (!wallet || syncing_ || !deps_.http) return offline();
    if (join && !isPlayerId(*join)) return offline();
    if (!join && !joinPending() && !deps_.key.keyOn()) return offline();
    // First: a new id made now resets the wallet's synced state before it is read.
    const std::string own = deps_.key.playerId();

    WalletRecord& r = wallet->record();
    Sent sent;
    if (r.out && !r.out->join.empty()) {
        // A join still out goes again, whatever was asked, until it is answered.
        const auto id = deps_.key.openSealed(r.out->join);
        if (!id && !deps_.key.protectionWorks()) return offline();  // maybe later
        if (!id) {
            r.out.reset();  // sealed text that can never be opened: nothing to send again
            wallet->save();
        } else {
            sent.join = *id;
        }
    }
    if (r.out) {
        sent.seq = r.out->seq;
        sent.delta = r.out->delta;
        sent.pend = r.out->pend;
        sent.resent = true;
    } else {
        // A wallet without a sequence number (new, or its entry started again while this
        // device kept its ids) first asks for this device's last number: seq 0, which
        // counts nothing. A service that does not know the question answers without a
        // number; the gems then go as number 1.
        const bool ask = !join && !r.synced && r.seq == 0 && !attempt.followUp;
        // A wallet that has synced sends what is pending, a join included: its synced gems
        // stay on the account they were synced to. A wallet that never synced (or whose
        // id was made anew) sends its whole balance.
        sent.delta = ask ? 0 : r.synced ? r.pend : r.gems;
        // What `pend` held at sending: the gems gained or spent while the request is out
        // are what it holds at the answer beyond this.
        sent.pend = ask ? 0 : r.pend;
        sent.seq = join ? 1 : ask ? 0 : r.seq + 1;
        if (sent.seq > 0) {
            OutRequest out{sent.seq, sent.delta, sent.pend, {}};
            if (join) {
                const auto sealed = deps_.key.seal(*join);
                if (!sealed) return offline();
                out.join = *sealed;
                sent.join = *join;
            }
            r.out = out;
            wallet->save();  // a retry, in this run or the next, sends the same
        }
    }
    const std::string player = sent.join.empty() ? own : sent.join;
    if (player.empty()) return offline();  // no id can be had now (store failing)

    nlohmann::ordered_json request;
    request["game"] = deps_.gameId;
    request["delta"] = sent.delta;
    request["seq"] = sent.seq;
    request["inv"] = r.inv;
    nlohmann::ordered_json seasons = nlohmann::ordered_json::object();
    for (const auto& [key, p] : r.seasons) seasons[key] = progressJson(p);
    request["seasons"] = std::move(seasons);
    request["daily"] = {{"last", r.daily.last}, {"step", r.daily.step}, {"total", r.daily.total}};
    request["join"] = !sent.join.empty();
    request["player"] = player;
    request["device"] = deps_.key.deviceId();

    syncing_ = true;
    HttpRequest http = deps_.web.syncRequest(dumpJson(request));
    http.keepalive = attempt.asked.keepalive;
    std::weak_ptr<bool> alive = alive_;
    deps_.http->send(std::move(http), [this, alive, attempt, sent, done](HttpResponse response) {
        if (auto a = alive.lock(); a && *a) finish(response, attempt, sent, done);
    });
}

void CloudSync::finish(const HttpResponse& response, Attempt attempt, const Sent& sent, Done done) {
    syncing_ = false;
    SyncOutcome outcome = SyncOutcome::Offline;
    bool again = false;  // the next request of this sync goes at once
    Wallet* wallet = deps_.wallet ? deps_.wallet() : nullptr;
    if (!wallet) {
    } else if (response.error == HttpError::None && response.status == 404) {
        // No such player: nothing was counted.
        outcome = SyncOutcome::Unknown;
        if (sent.seq > 0 && wallet->record().out) {
            wallet->record().out.reset();
            wallet->save();
        }
    } else if (response.ok()) {
        const auto body = parseJson(response.body);
        const StatedSeq stated =
            body && body->is_object() ? statedSeq(*body) : StatedSeq{true, std::nullopt};
        WalletRecord& r = wallet->record();
        if (stated.present && !stated.value) {
            // Unreadable, or a number that is no number: nothing is taken.
        } else if (sent.seq == 0) {
            // The answer to the question counts nothing. It names the device's last number,
            // which the wallet keeps; without one (a service that does not know the
            // question, or a device new to it) the gems go as number 1.
            if (!attempt.followUp) {
                if (stated.value && *stated.value > r.seq) {
                    r.seq = *stated.value;
                    wallet->save();
                }
                attempt.followUp = again = true;
            }
        } else if (stated.value && *stated.value > sent.seq) {
            // Behind: the service has a later number of this device (a wallet from an older
            // copy) and counted nothing. The request goes again after that number, once.
            if (r.out) r.out->seq = *stated.value + 1;
            if (sent.join.empty()) r.seq = *stated.value;
            wallet->save();
            if (!attempt.followUp) attempt.followUp = again = true;
        } else if (merge(*body, sent)) {
            outcome = SyncOutcome::Ok;
            if (deps_.merged) deps_.merged();
        }
    }
    // A request still out went instead of the asked-for one: once it is answered, the
    // asked-for one follows, unless it was an ordinary sync that the answer served.
    if (!again && sent.resent && !attempt.chained && outcome != SyncOutcome::Offline) {
        const bool same = attempt.asked.join.value_or("") == sent.join;
        const bool served = !attempt.asked.join && outcome == SyncOutcome::Ok;
        if (!same && !served) {
            attempt.chained = again = true;
            attempt.followUp = false;
        }
    }
    if (again) return send(std::move(attempt), std::move(done));
    lastOutcome_ = outcome;
    if (done) done(outcome);
}

// Merges a success answer; false (nothing changed) when it holds no usable balance.
bool CloudSync::merge(const nlohmann::json& body, const Sent& sent) {
    Wallet* wallet = deps_.wallet ? deps_.wallet() : nullptr;
    if (!wallet || !body.is_object()) return false;
    // The balance is what the merge rests on: without a sound one nothing is taken.
    const auto gems = body.contains("gems") ? wholeIn(body["gems"], 0, MAX_GEMS) : std::nullopt;
    const nlohmann::json inv = body.value("inv", nlohmann::json::array());
    if (!gems || !inv.is_array()) return false;

    if (!sent.join.empty()) {
        deps_.key.adopt(sent.join);
        deps_.key.setKeyOn();
    }
    WalletRecord& r = wallet->record();
    // The answer's balance holds everything sent; only what changed since sending stays
    // pending.
    r.pend -= sent.pend;
    r.gems = std::clamp(*gems + r.pend, std::int64_t(0), MAX_GEMS);
    r.synced = true;
    r.seq = sent.seq;
    r.out.reset();
    for (const auto& v : inv) {
        if (!v.is_string()) continue;
        const std::string& id = v.get_ref<const std::string&>();
        if (!wallet->owns(id) && deps_.catalogueHas && deps_.catalogueHas(id)) r.inv.push_back(id);
    }

    const auto seasons = body.find("seasons");
    if (seasons != body.end() && seasons->is_object()) {
        for (const auto& [key, remote] : seasons->items()) {
            if (key.empty() || key.size() > MAX_SEASON_KEY_LENGTH || !remote.is_object()) continue;
            if (!r.seasons.count(key) && r.seasons.size() >= MAX_SEASON_KEYS) continue;
            SeasonProgress& p = r.seasons[key];
            const auto pts =
                remote.contains("pts") ? wholeIn(remote["pts"], 0, MAX_GEMS) : std::nullopt;
            p.pts = std::max(p.pts, pts.value_or(0));
            uniteIndexes(p.free, remote.value("free", nlohmann::json()));
            uniteIndexes(p.prem, remote.value("prem", nlohmann::json()));
        }
    }

    const auto daily = body.find("daily");
    if (daily != body.end() && daily->is_object()) {
        const nlohmann::json last = daily->value("last", nlohmann::json());
        if (last.is_string() && parseDateKey(last.get_ref<const std::string&>()) &&
            last.get_ref<const std::string&>() > r.daily.last) {
            r.daily.last = last.get<std::string>();
            r.daily.step = int(
                wholeIn(daily->value("step", nlohmann::json(0)), 0, DAILY_CYCLE - 1).value_or(0));
            r.daily.total =
                wholeIn(daily->value("total", nlohmann::json(0)), 0, MAX_GEMS).value_or(0);
        }
    }

    wallet->save();
    lastSig_ = walletSig(r);
    return true;
}

std::string keyFieldText(std::string_view typed) {
    std::string out;
    int count = 0;
    for (std::size_t i = 0; i < typed.size() && count < KEY_FIELD_MAX; ++count) {
        // Whole UTF-8 characters: a lead byte and its continuation bytes.
        std::size_t n = 1;
        while (i + n < typed.size() && (static_cast<unsigned char>(typed[i + n]) & 0xC0) == 0x80)
            ++n;
        for (std::size_t k = 0; k < n; ++k) {
            const char c = typed[i + k];
            out += c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
        }
        i += n;
    }
    return out;
}

void makeKey(CloudSync& sync, const KeyActionHost& host) {
    sync.key().setKeyOn();
    sync.sync({}, [show = host.showKeyTab](SyncOutcome) {
        if (show) show();
    });
    if (host.showKeyTab) host.showKeyTab();
}

void copyKey(CloudSync& sync, const KeyActionHost& host) {
    // While the key is off this device shows no key, so there is none to copy.
    const std::string key = sync.key().keyOn() ? sync.key().displayKey() : std::string();
    if (!key.empty() && host.copy && host.copy(key)) {
        host.toast(TOAST_KEY_COPIED);
        return;
    }
    // Only a key that is shown can be selected (the panel may be closed, or show no key).
    const bool selected = !key.empty() && host.selectKey && host.selectKey();
    host.toast(selected ? TOAST_KEY_SELECTED : TOAST_KEY_NOT_COPIED);
}

void useKey(CloudSync& sync, const KeyActionHost& host, std::string_view typed) {
    const auto id = parseKey(typed);
    if (!id) {
        host.toast(TOAST_NOT_A_KEY);
        return;
    }
    if (sync.key().keyOn() && *id == sync.key().playerId()) {
        host.toast(TOAST_SAME_KEY);
        return;
    }
    host.toast(TOAST_CHECKING);
    sync.sync({*id, false}, [host](SyncOutcome outcome) {
        switch (outcome) {
            case SyncOutcome::Unknown:
                host.toast(TOAST_KEY_UNKNOWN);
                break;
            case SyncOutcome::Offline:
                host.toast(TOAST_OFFLINE);
                break;
            case SyncOutcome::Ok:
                host.toast(TOAST_WELCOME);
                if (host.showKeyTab) host.showKeyTab();
                break;
        }
    });
}

// ---- the layer's key and sync ----

LayerSync::LayerSync(Deps deps)
    : deps_(std::move(deps)), key_(deps_.store, deps_.protector, deps_.random) {}

LayerSync::~LayerSync() = default;

void LayerSync::install(MetaHooks& hooks) {
    hooks.startSync = [this](MetaController& layer) {
        attach(layer);
        sync_->start(layer.scheduler());
    };
    hooks.helloPing = [this](MetaController& layer, const std::string& gameId) {
        if (!layer.http()) return;
        meta::helloPing(layer.store(), *layer.http(), layer.web(), layer.clock(), gameId,
                        layer.debugMode() || deps_.automated);
    };
    hooks.keyAction = [this](MetaController&, const std::string& action,
                             const std::string& argument) {
        if (action == "makekey")
            makeKey();
        else if (action == "copykey")
            copyKey();
        else if (action == "usekey")
            useKey(argument);
    };
}

void LayerSync::attach(MetaController& layer) {
    layer_ = &layer;
    sync_ = std::make_unique<CloudSync>(
        SyncDeps{key_, layer.http(), layer.web(), layer.options().game,
                 [this] { return layer_ ? layer_->wallet() : nullptr; },
                 [this](const std::string& id) { return layer_ && layer_->item(id) != nullptr; },
                 [this] {
                     applyLooks();
                     if (layer_->surface().panelOpen()) layer_->surface().rebuildPanel();
                 }});
}

// The equipped looks again after a merge: ones that came with it, or became owned.
void LayerSync::applyLooks() {
    Wallet* wallet = layer_ ? layer_->wallet() : nullptr;
    if (!wallet || !layer_->options().apply) return;
    const auto eq = wallet->record().eq;  // apply may change the wallet
    for (const auto& [slot, id] : eq) {
        if (slot == FX_SLOT) continue;
        const CosmeticItem* item = layer_->item(id);
        if (item && wallet->owns(id)) layer_->options().apply(slot, item->look());
    }
}

void LayerSync::windowHidden() {
    if (sync_) sync_->windowHidden();
}

KeyActionHost LayerSync::host() {
    return KeyActionHost{[this](const std::string& text) { layer_->toast(text); },
                         [this] { layer_->openShop("key"); }, deps_.copyText, deps_.selectKey};
}

void LayerSync::makeKey() {
    if (sync_) meta::makeKey(*sync_, host());
}

void LayerSync::copyKey() {
    if (sync_) meta::copyKey(*sync_, host());
}

void LayerSync::useKey(std::string_view typed) {
    if (sync_) meta::useKey(*sync_, host(), typed);
}

void addKeyCommands(const AddLayerCommand& add, LayerSync& layerSync) {
    auto describe = [&layerSync] {
        PlayerKey& key = layerSync.key();
        CloudSync* sync = layerSync.sync();
        nlohmann::json out;
        out["keyOn"] = key.keyOn();
        out["key"] = key.keyOn() ? key.displayKey() : std::string();
        out["syncing"] = sync && sync->syncing();
        out["dirty"] = sync && sync->dirty();
        out["outcome"] = sync && sync->lastOutcome()
                             ? nlohmann::json(outcomeName(*sync->lastOutcome()))
                             : nlohmann::json();
        return out;
    };
    add("layer.key", [describe](const nlohmann::json&) { return describe(); });
    add("layer.makekey", [&layerSync, describe](const nlohmann::json&) {
        layerSync.makeKey();
        return describe();
    });
    add("layer.copykey", [&layerSync, describe](const nlohmann::json&) {
        layerSync.copyKey();
        return describe();
    });
    add("layer.usekey", [&layerSync, describe](const nlohmann::json& request) {
        const nlohmann::json arg = request.value("arg", nlohmann::json(""));
        if (!arg.is_string()) return nlohmann::json{{"error", "usekey takes the typed text"}};
        layerSync.useKey(arg.get<std::string>());
        return describe();
    });
    // For support: the key of the player id kept as lost, where it opens.
    add("layer.lostkey", [&layerSync](const nlohmann::json&) {
        const std::string key = layerSync.key().lostKey();
        return nlohmann::json{{"lostKey", key.empty() ? nlohmann::json() : nlohmann::json(key)}};
    });
    add("layer.sync", [&layerSync, describe](const nlohmann::json&) {
        if (layerSync.sync()) layerSync.sync()->sync();
        return describe();
    });
}

}  // namespace hollmar::meta
