#pragma once
// The three views of the rewards panel: the daily gift, the season with its reward track,
// and the shop with its four tabs. A view is built afresh from a ViewModel (the wallet,
// catalogue, track and season as they stand) every time it opens or an action in it
// changes something; it keeps no state. Every pressable part is a style::ActionControl
// carrying its action and argument; presses go to the given ActFn.
#include <QColor>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "hollmar/game/meta_layer.h"
#include "hollmar/meta_ui/layer_parts.h"
#include "hollmar/meta_ui/pictures.h"
#include "hollmar/style/kit.h"
#include "hollmar/meta/catalogue.h"
#include "hollmar/meta/seasons.h"
#include "hollmar/meta/wallet.h"

namespace hollmar::meta {
class MetaController;
}

namespace hollmar::metaui {

struct ViewModel {
    meta::WalletRecord wallet;
    std::vector<meta::CosmeticItem> items;  // the catalogue, in its order
    std::vector<meta::Tier> track;          // empty without a season
    std::optional<meta::CurrentSeason> season;
    std::optional<meta::NextEvent> next;
    std::vector<MetaSlot> slotList;  // the game's slots, in its order
    std::string today;               // date key of the layer's clock
    QString gameTitle = "hollmar";
    QString shopTab = "looks";
    QColor accent = QColor(0x9f, 0xd8, 0xff);  // the interface accent colour
    // The displayed player key while the key is on; none on a device without a key.
    std::optional<QString> playerKey;
    int windowWidth = 1100;  // the key's letters follow it
    PreviewFn preview;
};

// The model at a date, computed from a seasons file the way the layer does: the season
// running that day, the catalogue, the track and the next event. Used where there is no
// running layer (galleries, tests); the layer fills the model from its own state.
ViewModel viewModelAt(const meta::WalletRecord& wallet, const meta::SeasonsFile& file,
                      const std::vector<MetaSlot>& slotList, const std::string& today);
// The model of the running layer as it stands now. The shop tab, the window width and the
// player key belong to the panel and the sync and are left for their owners to set.
ViewModel viewModelOf(const meta::MetaController& layer);
// This game's two slots: boards and piece colours.
const std::vector<MetaSlot>& gameSlots();

inline constexpr int NARROW_VIEW_WIDTH = 460;  // daily, and the season view without a season
inline constexpr int WIDE_VIEW_WIDTH = 620;    // season and shop

// The shop's tabs, in order: id and label.
struct ShopTab {
    const char* id;
    const char* label;
};
const std::vector<ShopTab>& shopTabs();

QString viewTitle(const QString& view, const ViewModel& m);
int viewMaxWidth(const QString& view, const ViewModel& m);

// The whole view ("daily", "season" or "shop"): the panel with its header and content.
// An unknown name builds the season view.
QWidget* buildView(style::StyleKit& kit, const QString& view, const ViewModel& m, const ActFn& act);

// What an item card offers, rules tried in order.
struct CardControl {
    enum Kind { Using, Use, SeasonReward, Buy, None };
    Kind kind = None;
    QString action;
    QString argument;
};
CardControl cardControl(const meta::CosmeticItem& e, const ViewModel& m);

// The daily cells: which step is today's (or was claimed today) and how each cell shows.
struct DailyCells {
    bool ready = false;
    int current = 0;  // c: the next gift when ready, else the one claimed today
    bool taken(int i) const { return i < current || (!ready && i == current); }
    bool today(int i) const { return ready && i == current; }
};
DailyCells dailyCells(const meta::WalletRecord& wallet, const std::string& today);

// "Play hollmar to earn points: …", "12 days left · 1,200 season points".
QString seasonHint(const QString& gameTitle);
QString seasonLine(int daysLeft, long long points);

}  // namespace hollmar::metaui
