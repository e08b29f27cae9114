/*
 * Runs the rewards layer for one game. It chooses a seasons file, derives the current season,
 * catalogue and reward track from it and today's date, and turns panel actions into wallet
 * changes, followed by toasts and redraws on the surface. init() must come first: until the wallet
 * exists, points, actions and looks are ignored. Whenever the file or the date changes, the
 * derived state is rebuilt before the ambient effect is chosen, because that choice reads it.
 */
#include "hollmar/meta/meta_controller.h"

#include <utility>

#include "hollmar/json/json_io.h"
#include "hollmar/meta/dates.h"

namespace hollmar::meta {

namespace {

// The size test comes first because the unsigned subtraction would wrap around for a text shorter
// than the tail.
bool endsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() &&
           text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

std::string rewardReadyText(const std::string& seasonName) {
    return seasonName + " reward ready! Open the season to claim it.";
}

MetaController::MetaController(MetaDeps deps) : deps_(std::move(deps)) {}

// The delayed update check and the seasons download hold only a weak reference to this flag and
// test it before using the controller, so one that fires after destruction does nothing.
MetaController::~MetaController() {
    *alive_ = false;
}

void MetaController::init(MetaOptions options) {
    // A repeated call is ignored, so the wallet and options in use are not replaced under the
    // game.
    if (started()) return;
    // 1. Options, wallet, the supporter set every player owns, the surface.
    options_ = std::move(options);
    // One stored key with this ending, whatever its value, turns debug mode on. That mode skips
    // the seasons download, the update check and the unasked opening of the daily gift.
    for (const std::string& key : deps_.store.keys())
        if (endsWith(key, ".debug")) debugMode_ = true;
    wallet_ = std::make_unique<Wallet>(deps_.store, options_.game);
    // One write for the whole set: on the first start it is the layer's only store write.
    bool gave = false;
    for (const std::string& id : supporterItemIds())
        if (!wallet_->owns(id)) {
            // Added to the record directly so that the whole set shares one save; the ownership
            // test above keeps repeats out of the inventory on later starts.
            wallet_->record().inv.push_back(id);
            gave = true;
        }
    if (gave) wallet_->save();
    // 2. The seasons file in force; 3. what it says about today.
    chooseActiveFile();
    // Must follow the choice of file and precede the looks and the effect, which need the
    // catalogue and the season.
    refreshSeason();
    deps_.surface.attach(*this);
    // 4. The equipped looks, before the game draws its first pieces; 5. the effect.
    applyEquipped();
    // applyFx() returns early until this is set, so no effect reaches the surface before it is
    // attached and the equipped looks are on.
    fxReady_ = true;
    applyFx();

    if (deps_.hooks.startSync) deps_.hooks.startSync(*this);
    // Sync has already been started at this point, so debug mode leaves it running.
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
    // Counting claimable rewards before and after shows whether the points unlocked something. If
    // one reward was waiting and the points pass two more tiers, the count rises from 1 to at
    // least 3 and a single toast appears.
    const std::size_t before = wallet_->claimable(key, track_).size();
    wallet_->addPoints(key, n);
    // One toast however many tiers the points pass.
    if (wallet_->claimable(key, track_).size() > before)
        toast(rewardReadyText(season_->season.name));
}

void MetaController::helloPing(const std::string& gameId) {
    if (deps_.hooks.helloPing) deps_.hooks.helloPing(*this, gameId);
}

std::optional<NextEvent> MetaController::nextEvent() const {
    return meta::nextEvent(file_, today());
}

std::int64_t MetaController::now() const {
    // A date set through setNow() replaces the clock, and time then stands still for the season,
    // the daily gift and the next event alike.
    return fixedNow_ ? *fixedNow_ : deps_.clock.epochMs();
}

std::string MetaController::today() const {
    return dayKey(now());
}

void MetaController::refreshSeason() {
    // The season comes first because the track is built from it. Without a season the track is
    // empty, while `colours_` keeps its last values.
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
    // Noon keeps the moment away from both ends of the local day, so today() gives back the
    // requested date.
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

// The built-in file, or the stored copy when it is valid and its edition a real date not
// older than the built-in one's.
void MetaController::chooseActiveFile() {
    file_ = builtInSeasonsFile();
    const std::optional<std::string> text = deps_.store.get(SEASONS_KEY);
    if (!text) return;
    std::optional<SeasonsFile> stored = parseSeasonsFile(*text);
    // The last argument lets an equal date win: a stored copy dated 2026-11-28 replaces a built-in
    // file of that date. A download must be strictly later than the active file.
    if (stored && isNewerEdition(stored->updated, file_.updated, true)) file_ = std::move(*stored);
}

void MetaController::startSeasonsRefresh() {
    if (!deps_.http) return;
    deps_.http->send(deps_.web.seasonsRequest(),
                     [this, alive = std::weak_ptr(alive_)](HttpResponse response) {
                         if (auto a = alive.lock(); a && *a) takeRemoteSeasons(response);
                     });
}

// Only a valid file of a later edition (a real date) that could be stored replaces the
// active one; anything else leaves the layer as it was, silently.
void MetaController::takeRemoteSeasons(const HttpResponse& response) {
    if (!response.ok()) return;
    const std::optional<nlohmann::json> value = parseJson(response.body);
    if (!value) return;
    std::optional<SeasonsFile> remote = readSeasonsFile(*value);
    if (!remote || !isNewerEdition(remote->updated, file_.updated)) return;
    // Stored before it is put to use, so the edition in force is also there at the next start. The
    // parsed value is written whole, including fields the reader does not take over.
    if (!deps_.store.set(SEASONS_KEY, dumpJson(*value))) return;
    file_ = std::move(*remote);
    seasonChanged();
}

// A new season brings its own effect.
void MetaController::seasonChanged() {
    // Must run before applyFx(), which reads the new season, catalogue and file.
    refreshSeason();
    applyFx();
}
// ---- panel, actions and looks ----

void MetaController::autoDaily() {
    if (debugMode_ || !wallet_) return;
    // A panel the player already has open is left alone.
    if (wallet_->dailyReady(today()) && !deps_.surface.panelOpen()) open("daily");
}

void MetaController::open(const std::string& view) {
    // Set before the surface is called, so the controller's state already names the new view while
    // the panel opens.
    tab_ = view;
    deps_.surface.openPanel(view);
}

void MetaController::openShop(const std::string& tab) {
    shopTab_ = tab;
    open("shop");
}

void MetaController::close() {
    deps_.surface.closePanel();
    if (options_.onClose) options_.onClose();
}

void MetaController::applyEquipped() {
    if (!wallet_ || !options_.apply) return;
    for (const auto& [slot, id] : wallet_->record().eq) {
        // The effect is no piece of the game to be dressed; applyFx() handles it.
        if (slot == "fx") continue;
        const CosmeticItem* it = item(id);
        // A look that left the catalogue, or one not owned, is not put on.
        if (it && wallet_->owns(id)) options_.apply(slot, it->look());
    }
}

void MetaController::applyFx() {
    if (!wallet_ || !fxReady_) return;
    const std::string& fx = wallet_->record().fx;
    // "off" wins over everything. Next comes an owned effect item, shown with its season's
    // particles and palette, and last the current season's own effect.
    if (fx == "off") {
        deps_.surface.setAmbient("none", {}, false);
        return;
    }
    if (fx != "auto") {
        const CosmeticItem* it = item(fx);
        if (it && wallet_->owns(fx)) {
            // The item's season is looked up in the active file, not by date, so an owned winter
            // effect shows snow in July too. If the file no longer has that season, the search
            // falls through.
            for (const Season& s : file_.seasons)
                if (!it->season.empty() && s.id == it->season) {
                    deps_.surface.setAmbient(s.particles, s.palette, it->style == "deluxe");
                    return;
                }
            if (fx == "fx-supporter") {
                deps_.surface.setAmbient("stars", it->palette, true);
                return;
            }
        }
    }
    // Reached for "auto" and for a chosen effect that is unknown, not owned or without a matching
    // season, so a stale choice still gives a sensible effect.
    if (season_)
        deps_.surface.setAmbient(season_->season.particles, season_->season.palette, false);
    else
        deps_.surface.setAmbient("none", {}, false);
}

void MetaController::equip(const CosmeticItem& it) {
    if (!wallet_) return;
    if (it.slot == "fx") {
        // The effect is held both here and in the "fx" slot. This field must be set first, because
        // the equip() call below does the saving for both.
        wallet_->record().fx = it.id;
        wallet_->equip("fx", it.id);  // saves both
        applyFx();
        return;
    }
    wallet_->equip(it.slot, it.id);
    if (options_.apply) options_.apply(it.slot, it.look());
}

std::string MetaController::rewardText(const Reward& reward) const {
    if (!reward.isItem()) return "+" + std::to_string(reward.gems) + " gems";
    const CosmeticItem* it = item(reward.item);
    // An item missing from the catalogue is announced by its id.
    return "New: " + (it ? it->name : reward.item);
}

void MetaController::share(const std::string& text) {
    const std::string message = text + " " + deps_.web.sharedLinkUrl(options_.game);
    deps_.surface.writeClipboard(message);  // a failure is ignored
    deps_.surface.openUrl(deps_.web.shareUrl(message));
    toast("Link copied too, so you can paste it anywhere.");
}

void MetaController::act(const std::string& action, const std::string& argument) {
    if (!wallet_) return;
    if (action == "season" || action == "shop" || action == "daily") {
        open(action);
    } else if (action == "close") {
        close();
    } else if (action == "claim") {
        // The argument is a tier index, a colon and a column, "f" for free or "p" for premium.
        // "3:p" claims the premium reward of tier index 3.
        const auto colon = argument.find(':');
        if (season_ && colon != std::string::npos) {
            int tier = -1;
            try {
                std::size_t used = 0;
                tier = std::stoi(argument.substr(0, colon), &used);
                // stoi stops at the first character that is no digit, so the length it used must
                // reach the colon. "3x:p" uses 1 character of 2 and is refused; empty or
                // overflowing numbers throw and are refused below.
                if (used != colon) tier = -1;
            } catch (...) {
                tier = -1;
            }
            const std::string column = argument.substr(colon + 1);
            if (tier >= 0 && (column == "f" || column == "p"))
                if (auto paid = wallet_->claim(season_->key, track_, tier, column == "p"))
                    toast(rewardText(*paid));
        }
        deps_.surface.rebuildPanel();
    } else if (action == "claim-all") {
        // claimable() returns its own list, so claiming inside the loop does not disturb the walk.
        if (season_)
            for (const ClaimRef& ref : wallet_->claimable(season_->key, track_))
                wallet_->claim(season_->key, track_, ref.i, ref.premium);
        toast("All rewards claimed!");
        deps_.surface.rebuildPanel();
    } else if (action == "take-daily") {
        // No gift comes back when none is due, so pressing again adds neither gems nor season
        // points.
        if (auto paid = wallet_->claimDaily(today())) {
            toast(rewardText(*paid));
            if (season_) points(DAILY_GIFT_POINTS);
        }
        deps_.surface.rebuildPanel();
    } else if (action == "tab") {
        shopTab_ = argument;
        deps_.surface.rebuildPanel();
    } else if (action == "buy") {
        const CosmeticItem* it = item(argument);
        // spend() is tested last, so gems are taken only for a known item that has a price.
        if (it && it->gems && wallet_->spend(*it->gems)) {
            wallet_->give(Reward::ofItem(it->id));
            toast(it->name + " is yours!");
            equip(*it);
        } else {
            toast("Not enough gems yet. Claim your daily gift and season rewards.");
        }
        deps_.surface.rebuildPanel();
    } else if (action == "equip") {
        if (const CosmeticItem* it = item(argument)) equip(*it);
        deps_.surface.rebuildPanel();
    } else if (action == "unequip") {
        wallet_->equip(argument, std::nullopt);
        if (argument == "fx") {
            // The equip() call above has already saved, so this change needs a save of its own.
            wallet_->record().fx = "auto";
            wallet_->save();
            applyFx();
        } else if (options_.apply) {
            // An empty look tells the game to go back to its default for the slot.
            options_.apply(argument, std::nullopt);
        }
        deps_.surface.rebuildPanel();
    } else if (action == "fx") {
        // Only the two modes are accepted here; an effect item is chosen through "equip". Emptying
        // the slot keeps it from naming an effect that is no longer the choice.
        if (argument == "auto" || argument == "off") {
            wallet_->record().fx = argument;
            wallet_->equip("fx", std::nullopt);  // saves both
            applyFx();
        }
        deps_.surface.rebuildPanel();
    } else if (action == "share") {
        share(argument);
    } else if (action == "game") {
        deps_.surface.openUrl(deps_.web.siteGameUrl(argument));
    } else if (deps_.hooks.keyAction) {
        deps_.hooks.keyAction(*this, action, argument);  // makekey, copykey, usekey
    }
}

}  // namespace hollmar::meta
