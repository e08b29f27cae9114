#pragma once
// The rewards layer's controller: the one object the game talks to (as `MetaLayer`). It
// owns the active seasons file and the running season, the wallet, the catalogue and the
// season track, counts the game's season points and keeps the seasons file fresh from the
// web service. Drawing goes through the MetaSurface port; cloud sync, the daily hello ping
// and the self-update check plug in through MetaHooks, so that each lives in its own part.
//
// Start (`init`):
//   1. keep the options, load the wallet, give the supporter items, attach the surface;
//   2. choose the active seasons file (built-in, or the stored copy when not older);
//   3. refreshSeason;
//   then the sync hook starts, and unless in the layer's debug mode the remote seasons
//   refresh goes out and the update check runs UPDATE_CHECK_DELAY_MS later.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "hollmar/game/meta_layer.h"
#include "hollmar/ports/clock.h"
#include "hollmar/ports/http_client.h"
#include "hollmar/ports/key_value_store.h"
#include "hollmar/ports/scheduler.h"
#include "hollmar/web/web_service.h"
#include "hollmar/meta/catalogue.h"
#include "hollmar/meta/meta_surface.h"
#include "hollmar/meta/seasons.h"
#include "hollmar/meta/wallet.h"

namespace hollmar::meta {

inline constexpr double UPDATE_CHECK_DELAY_MS = 2500;

class MetaController;

// Parts of the layer that live elsewhere; each is optional (an empty hook is skipped).
struct MetaHooks {
    // Start the cloud sync's triggers (the first sync after start, the sync when the
    // window hides). Runs once at the end of init, in debug mode too.
    std::function<void(MetaController&)> startSync;
    // The self-update check, run UPDATE_CHECK_DELAY_MS after init, never in debug mode.
    // It reports through layer.notice / layer.toast and setUpdateStatus.
    std::function<void(MetaController&)> updateCheck;
    // The daily hello ping, asked for by the game at the end of its start-up.
    std::function<void(MetaController&, const std::string& gameId)> helloPing;
    // The player key's actions from the panel: "makekey", "copykey", "usekey" (its argument
    // is the text typed in the key field).
    std::function<void(MetaController&, const std::string& action, const std::string& argument)>
        keyAction;
};

// Season points the layer adds itself for each daily gift taken.
inline constexpr int DAILY_GIFT_POINTS = 5;

struct MetaDeps {
    KeyValueStore& store;
    Scheduler& scheduler;
    const Clock& clock;
    HttpClient* http;  // null: no network here; the layer keeps the files it has
    WebService web;
    MetaSurface& surface;
    MetaHooks hooks = {};
};

// The four colours of the layer's own look; Winter's until a season is running.
struct InterfaceColours {
    std::string base = "#5b8fd6";
    std::string deep = "#1c2f5c";
    std::string light = "#e8f4ff";
    std::string accent = "#9fd8ff";
};

class MetaController final : public MetaLayer {
  public:
    explicit MetaController(MetaDeps deps);
    ~MetaController() override;
    // Network replies and timers hold on to it.
    MetaController(const MetaController&) = delete;
    MetaController& operator=(const MetaController&) = delete;

    // ---- MetaLayer ----
    void init(MetaOptions options) override;
    std::any menuBar() override;
    void points(int n) override;
    void autoDaily() override;
    void helloPing(const std::string& gameId) override;

    // ---- the layer's state ----
    bool started() const { return wallet_ != nullptr; }
    const MetaOptions& options() const { return options_; }
    // Null before init.
    Wallet* wallet() { return wallet_.get(); }
    const Wallet* wallet() const { return wallet_.get(); }
    const SeasonsFile& file() const { return file_; }
    const std::optional<CurrentSeason>& season() const { return season_; }
    const std::vector<CosmeticItem>& items() const { return items_; }
    const std::vector<Tier>& track() const { return track_; }
    const CosmeticItem* item(const std::string& id) const { return findItem(items_, id); }
    std::optional<NextEvent> nextEvent() const;
    const InterfaceColours& colours() const { return colours_; }
    // The layer's clock: the system clock, or the moment fixed by setNow.
    std::int64_t now() const;
    std::string today() const;
    // Any store entry whose name ends in ".debug" (read at init).
    bool debugMode() const { return debugMode_; }
    const std::string& updateStatus() const { return updateStatus_; }
    void setUpdateStatus(std::string status) { updateStatus_ = std::move(status); }

    // ---- operations ----
    // Season, catalogue, track and interface colours from the active file at `now`.
    void refreshSeason();
    // Debug: fixes the clock at 12:00 local time of the date and recomputes the season.
    // False (nothing changes) for text that is not a real date key.
    bool setNow(const std::string& dateKey);
    void toast(const std::string& text);
    void notice(const std::string& text);

    // ---- the panel, the actions of the layer's controls, looks and effects ----
    // Shows a view ("daily", "season", "shop") and remembers it as `tab`.
    void open(const std::string& view);
    // Shows the shop view on one of its tabs.
    void openShop(const std::string& tab);
    // Hides the panel, then calls the game's onClose.
    void close();
    // A press of a control carrying `action` (and its argument): see the actions table.
    void act(const std::string& action, const std::string& argument);
    // The ambient effect the wallet's choice and the season call for.
    void applyFx();
    // Puts an item on: the effect choice for "fx", else the slot's look through the game.
    void equip(const CosmeticItem& item);
    // Copies the message with the game's link, opens the share address, and says so.
    void share(const std::string& text);
    // "+25 gems" or "New: " + the item's name.
    std::string rewardText(const Reward& reward) const;
    const std::string& tab() const { return tab_; }
    const std::string& shopTab() const { return shopTab_; }

    // The ports, for the parts that plug in through the hooks.
    KeyValueStore& store() { return deps_.store; }
    Scheduler& scheduler() { return deps_.scheduler; }
    const Clock& clock() const { return deps_.clock; }
    HttpClient* http() { return deps_.http; }
    const WebService& web() const { return deps_.web; }
    MetaSurface& surface() { return deps_.surface; }

  private:
    void chooseActiveFile();
    void startSeasonsRefresh();
    void takeRemoteSeasons(const HttpResponse& response);
    void seasonChanged();
    void applyEquipped();

    MetaDeps deps_;
    MetaOptions options_;
    std::unique_ptr<Wallet> wallet_;
    SeasonsFile file_;
    std::optional<CurrentSeason> season_;
    std::vector<CosmeticItem> items_;
    std::vector<Tier> track_;
    InterfaceColours colours_;
    std::optional<std::int64_t> fixedNow_;
    bool debugMode_ = false;
    std::string updateStatus_;
    std::string tab_ = "season";
    std::string shopTab_ = "looks";
    bool fxReady_ = false;  // the ambient layer exists (start, step 5)
    // Cleared on destruction: replies and timers that come later find it gone.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The reward ready toast of a season.
std::string rewardReadyText(const std::string& seasonName);

}  // namespace hollmar::meta
