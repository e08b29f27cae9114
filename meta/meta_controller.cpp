#include "meta/meta_controller.h"

#include <utility>

#include "hollmar/json/json_io.h"
#include "meta/dates.h"

namespace hollmar::meta {

namespace {

bool endsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() &&
           text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

std::string rewardReadyText(const std::string& seasonName) {
    return seasonName + " reward ready! Open the season to claim it.";
}

MetaController::MetaController(MetaDeps deps) : deps_(std::move(deps)) {}

MetaController::~MetaController() {
    *alive_ = false;
}

void MetaController::init(MetaOptions options) {
    if (started()) return;
    // 1. Options, wallet, the supporter set every player owns, the surface.
    options_ = std::move(options);
    for (const std::string& key : deps_.store.keys())
        if (endsWith(key, ".debug")) debugMode_ = true;
    wallet_ = std::make_unique<Wallet>(deps_.store, options_.game);
    // One write for the whole set: on the first start it is the layer's only store write.
    bool gave = false;
    for (const std::string& id : supporterItemIds())
        if (!wallet_->owns(id)) {
            wallet_->record().inv.push_back(id);
            gave = true;
        }
    if (gave) wallet_->save();
    // 2. The seasons file in force; 3. what it says about today.
    chooseActiveFile();
    refreshSeason();
    deps_.surface.attach(*this);

    if (deps_.hooks.startSync) deps_.hooks.startSync(*this);
    if (debugMode_) return;
    startSeasonsRefresh();
    if (deps_.hooks.updateCheck)
        deps_.scheduler.after(UPDATE_CHECK_DELAY_MS, [this, alive = std::weak_ptr(alive_)] {
            if (auto a = alive.lock(); a && *a) deps_.hooks.updateCheck(*this);
        });
}

// The menu bar is drawn by the surface from this controller's state.
std::any MetaController::menuBar() {
    return started() ? deps_.surface.menuBar() : std::any();
}

void MetaController::points(int n) {
    if (!wallet_ || !season_ || n <= 0) return;
    const std::string& key = season_->key;
    const std::size_t before = wallet_->claimable(key, track_).size();
    wallet_->addPoints(key, n);
    // One toast however many tiers the points pass.
    if (wallet_->claimable(key, track_).size() > before)
        toast(rewardReadyText(season_->season.name));
}

// The daily gift view belongs to the panel, which the surface draws; until the panel's
// views exist there is nothing to open.
void MetaController::autoDaily() {}

void MetaController::helloPing(const std::string& gameId) {
    if (deps_.hooks.helloPing) deps_.hooks.helloPing(*this, gameId);
}

std::optional<NextEvent> MetaController::nextEvent() const {
    return meta::nextEvent(file_, today());
}

std::int64_t MetaController::now() const {
    return fixedNow_ ? *fixedNow_ : deps_.clock.epochMs();
}

std::string MetaController::today() const {
    return dayKey(now());
}

void MetaController::refreshSeason() {
    season_ = currentSeason(file_, today());
    items_ = buildCatalogue(options_.slotList, file_.seasons);
    track_ = season_ ? buildTrack(*season_, options_.slotList) : std::vector<Tier>{};
    if (season_) {
        const SeasonPalette& p = season_->season.palette;
        colours_ = {p.base, p.deep, p.light, p.accent};
    }
}

bool MetaController::setNow(const std::string& dateKey) {
    const auto date = parseDateKey(dateKey);
    if (!date) return false;
    fixedNow_ = localMomentMs(*date, 12);
    seasonChanged();
    return true;
}

void MetaController::toast(const std::string& text) {
    deps_.surface.toast(text);
}

void MetaController::notice(const std::string& text) {
    deps_.surface.notice(text);
}

// The built-in file, or the stored copy when it is valid and not older.
void MetaController::chooseActiveFile() {
    file_ = builtInSeasonsFile();
    const std::optional<std::string> text = deps_.store.get(SEASONS_KEY);
    if (!text) return;
    std::optional<SeasonsFile> stored = parseSeasonsFile(*text);
    if (stored && stored->updated >= file_.updated) file_ = std::move(*stored);
}

void MetaController::startSeasonsRefresh() {
    if (!deps_.http) return;
    deps_.http->send(deps_.web.seasonsRequest(),
                     [this, alive = std::weak_ptr(alive_)](HttpResponse response) {
                         if (auto a = alive.lock(); a && *a) takeRemoteSeasons(response);
                     });
}

// Only a newer valid file that could be stored replaces the active one; anything else
// leaves the layer as it was, silently.
void MetaController::takeRemoteSeasons(const HttpResponse& response) {
    if (!response.ok()) return;
    const std::optional<nlohmann::json> value = parseJson(response.body);
    if (!value) return;
    std::optional<SeasonsFile> remote = readSeasonsFile(*value);
    if (!remote || !(remote->updated > file_.updated)) return;
    if (!deps_.store.set(SEASONS_KEY, dumpJson(*value))) return;
    file_ = std::move(*remote);
    seasonChanged();
}

// The ambient effect follows the season here once the layer draws it (applyFx).
void MetaController::seasonChanged() {
    refreshSeason();
}

}  // namespace hollmar::meta
