/*
 * Builds the daily, season and shop views as widget trees from a ViewModel, along with the rules
 * that decide what they show. buildView picks a view function; that function starts from panel(),
 * adds its parts to the column in display order and wires the pressable ones to the ActFn. A press
 * leaves as an action name and an argument, and the model itself is read but not changed here, so
 * a new state shows only after another build. cardControl and dailyCells turn wallet data into
 * card and cell states before the widgets are made.
 */
#include "hollmar/meta_views/reward_views.h"

#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QResizeEvent>
#include <algorithm>
#include <cmath>

#include "hollmar/meta_ui/motifs.h"
#include "hollmar/meta_views/view_parts.h"
#include "hollmar/style/button.h"
#include "hollmar/style/frame.h"
#include "hollmar/style/text.h"
#include "hollmar/meta/sync.h"
#include "hollmar/meta_ui/gem_count.h"
#include "hollmar/meta_ui/layer_panel.h"

namespace hollmar::metaui {

using meta::CosmeticItem;
using style::StyledText;
using style::TextRun;
using style::TextStyle;

namespace {

QString qs(const std::string& s) {
    return QString::fromStdString(s);
}

bool contains(const std::vector<int>& list, int i) {
    return std::find(list.begin(), list.end(), i) != list.end();
}

bool owns(const meta::WalletRecord& w, const std::string& id) {
    return std::find(w.inv.begin(), w.inv.end(), id) != w.inv.end();
}

// Ownership comes first, so an equipped id missing from the inventory does not count as in use.
// Effects are looked up in the wallet's single fx value, other items under their slot in eq.
bool inUse(const CosmeticItem& e, const meta::WalletRecord& w) {
    if (!owns(w, e.id)) return false;
    if (e.slot == meta::FX_SLOT) return w.fx == e.id;
    auto it = w.eq.find(e.slot);
    return it != w.eq.end() && it->second == e.id;
}

// Empty when no season runs. An item without a season has an empty season id too, so a caller
// comparing the two must rule out the empty case first, as cardControl does.
std::string runningId(const ViewModel& m) {
    return m.season ? m.season->season.id : std::string();
}

// Section headings bold 16; explanatory text 14, muted, with bold parts in white.
QWidget* heading(style::StyleKit& kit, const QString& text) {
    return new StyledText(kit, text, viewText(16, true, viewcolours::text));
}

QWidget* explain(style::StyleKit& kit, std::vector<TextRun> runs,
                 Qt::Alignment align = Qt::AlignLeft) {
    for (TextRun& r : runs)
        if (r.bold) r.color = Qt::white;
    TextStyle s = viewText(14, false, viewcolours::muted, align);
    s.lineHeight = 1.35;
    return new StyledText(kit, std::move(runs), s);
}

QWidget* mainButton(style::StyleKit& kit, const QString& label, const QString& action,
                    const ActFn& act) {
    auto* b = new style::Button(kit, label, style::Gold);
    b->setLabelPx(18);
    b->setAccessibleName(label);
    wireAction(b, action, {}, act);
    return b;
}

QWidget* link(style::StyleKit& kit, const QString& label, const QString& action, const ActFn& act) {
    auto* l = new LinkButton(kit, label);
    wireAction(l, action, {}, act);
    return l;
}

ViewPanel* panel(style::StyleKit& kit, const QString& title, const ViewModel& m, const ActFn& act) {
    auto* p = new ViewPanel;
    p->setObjectName(QStringLiteral("view"));
    p->addWidget(viewHeader(kit, title, m.wallet.gems, act));
    return p;
}

// Pills at their own widths, centred, wrapping onto more rows when the width is short.
class PillRow final : public QWidget {
  public:
    static constexpr int GAP = 6;
    explicit PillRow(std::vector<QWidget*> pills) : pills_(std::move(pills)) {
        for (QWidget* w : pills_) w->setParent(this);
        QSizePolicy sp(QSizePolicy::Preferred, QSizePolicy::Preferred);
        sp.setHeightForWidth(true);
        setSizePolicy(sp);
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override { return arrange(w, false); }
    QSize sizeHint() const override {
        int w = 0;
        // Each pill brings one gap and the last gap is taken off: widths 100 and 60 give 106 + 66
        // - 6 = 166. Without pills the result would be -6, hence the clamp to 0.
        for (QWidget* p : pills_) w += p->sizeHint().width() + GAP;
        return {std::max(0, w - GAP), heightForWidth(std::max(0, w - GAP))};
    }
    // At width 0 no two pills share a row, so this is the height of the fully wrapped stack.
    QSize minimumSizeHint() const override { return {0, heightForWidth(0)}; }

  protected:
    void resizeEvent(QResizeEvent*) override { arrange(width(), true); }

  private:
    // Measuring and placing share this one pass, so the height promised for a width is the height
    // the rows take when laid out at it. Only apply moves the pills.
    int arrange(int width, bool apply) const {
        std::vector<std::vector<QWidget*>> rows(1);
        int used = 0;
        for (QWidget* p : pills_) {
            const int pw = p->sizeHint().width();
            // With 200 to fill, pills of 100 and 90 use 100 + 6 + 90 = 196 and share a row; an 80
            // wide third would need 282 and wraps. The test for an empty row lets a pill wider
            // than the row stay in it instead of leaving a blank row above.
            if (!rows.back().empty() && used + GAP + pw > width) {
                rows.emplace_back();
                used = 0;
            }
            used += (rows.back().empty() ? 0 : GAP) + pw;
            rows.back().push_back(p);
        }
        int y = 0;
        for (const auto& row : rows) {
            int rowW = 0, rowH = 0;
            for (QWidget* p : row) {
                rowW += p->sizeHint().width() + GAP;
                rowH = std::max(rowH, p->sizeHint().height());
            }
            rowW -= GAP;
            // A row of 196 in 200 starts at 2; a single pill wider than the space starts at 0 and
            // is narrowed to the width below.
            int x = std::max(0, (width - rowW) / 2);
            if (apply)
                for (QWidget* p : row) {
                    const QSize s = p->sizeHint();
                    p->setGeometry(x, y, std::min(s.width(), width), s.height());
                    x += s.width() + GAP;
                }
            y += rowH + GAP;
        }
        return std::max(0, y - GAP);
    }
    std::vector<QWidget*> pills_;
};

// The season's picture beside a column of its texts and progress.
class HeroRow final : public QWidget {
  public:
    static constexpr int SIDE = 88, GAP = 12;
    HeroRow(QWidget* picture, QWidget* column) : picture_(picture), column_(column) {
        picture_->setParent(this);
        column_->setParent(this);
        QSizePolicy sp(QSizePolicy::Preferred, QSizePolicy::Preferred);
        sp.setHeightForWidth(true);
        setSizePolicy(sp);
    }
    bool hasHeightForWidth() const override { return true; }
    // The texts get what the picture and gap leave, 300 of a 400 wide row, and the row is never
    // lower than the picture. resizeEvent uses the same split, and the two must stay in step.
    int heightForWidth(int w) const override {
        return std::max(SIDE, column_->heightForWidth(std::max(0, w - SIDE - GAP)));
    }
    QSize sizeHint() const override { return {400, heightForWidth(400)}; }

  protected:
    void resizeEvent(QResizeEvent*) override {
        const int cw = std::max(0, width() - SIDE - GAP);
        const int ch = column_->heightForWidth(cw);
        picture_->setGeometry(0, (height() - SIDE) / 2, SIDE, SIDE);
        column_->setGeometry(SIDE + GAP, (height() - ch) / 2, cw, ch);
    }

  private:
    QWidget* picture_;
    QWidget* column_;
};

style::TileGrid* itemGrid() {
    auto* grid = new style::TileGrid(8);
    grid->setMinColumnWidth(118);
    return grid;
}

// cardControl decides what the card offers and this only builds the matching widget. The control
// stays null when the item is neither owned, a reward of the running season nor for sale.
QWidget* card(style::StyleKit& kit, const CosmeticItem& e, const ViewModel& m, const ActFn& act) {
    const CardControl c = cardControl(e, m);
    QWidget* control = nullptr;
    switch (c.kind) {
        case CardControl::Using:
        case CardControl::Use: {
            auto* b = new SmallButton(
                kit, c.kind == CardControl::Using ? QStringLiteral("Using") : QStringLiteral("Use"),
                c.kind == CardControl::Using);
            wireAction(b, c.action, c.argument, act);
            control = b;
            break;
        }
        case CardControl::SeasonReward:
            control = new StyledText(kit, QStringLiteral("Season reward"),
                                     viewText(12, false, viewcolours::mark, Qt::AlignHCenter));
            control->setFixedWidth(110);
            break;
        case CardControl::Buy: {
            // Reading *e.gems needs a price to be set; cardControl returns Buy only after checking
            // that.
            auto* b = new SmallButton(kit, QString::number(*e.gems), false, true);
            b->setAccessibleName(QStringLiteral("%1 gems").arg(*e.gems));
            wireAction(b, c.action, c.argument, act);
            control = b;
            break;
        }
        case CardControl::None:
            break;
    }
    return new ItemCard(kit, e, itemPicture(e, m.preview), c.kind == CardControl::Using,
                        !owns(m.wallet, e.id), control);
}

// ---- the views ----

QWidget* dailyView(style::StyleKit& kit, const ViewModel& m, const ActFn& act) {
    ViewPanel* p = panel(kit, viewTitle("daily", m), m, act);
    p->addWidget(explain(
        kit, {{"A gift every day you play. Day 7 is the big one, then the week starts again."}}));
    const DailyCells cells = dailyCells(m.wallet, m.today);
    auto* grid = new QWidget;
    grid->setObjectName(QStringLiteral("days"));
    auto* g = new QGridLayout(grid);
    g->setContentsMargins(0, 0, 0, 0);
    g->setSpacing(8);
    for (int i = 0; i < meta::DAILY_CYCLE; ++i) {
        auto* cell = new DayCell(kit, i + 1, meta::DAILY_GIFTS[i], cells.taken(i), cells.today(i));
        // Ignored drops the cell's own width hint, so the equal column stretches below set the
        // width.
        cell->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        // Four cells fill the first row. Index 6 falls on row 6 / 4 = 1, column 6 % 4 = 2 and
        // spans columns 2 and 3, which closes the second row.
        g->addWidget(cell, i / 4, i % 4, 1, i == 6 ? 2 : 1);
    }
    for (int c = 0; c < 4; ++c) g->setColumnStretch(c, 1);
    p->addWidget(grid);
    if (cells.ready)
        p->addWidget(mainButton(kit, QStringLiteral("Claim today's gift"), "take-daily", act));
    else
        p->addWidget(explain(kit, {{"Claimed today. Come back tomorrow!"}}, Qt::AlignHCenter));
    p->addWidget(link(kit, QStringLiteral("Spend gems in the shop"), "shop", act),
                 Qt::AlignHCenter);
    return p;
}

QWidget* seasonView(style::StyleKit& kit, const ViewModel& m, const ActFn& act) {
    ViewPanel* p = panel(kit, viewTitle("season", m), m, act);
    if (!m.season) {
        p->addWidget(explain(kit, {{"No season is running right now."}}));
        return p;
    }
    const meta::CurrentSeason& c = *m.season;
    meta::SeasonProgress progress;
    // Progress is stored under the season's key, while items are matched by its id. A wallet with
    // no entry for the key leaves the default progress in place, so the view can still be built.
    if (auto it = m.wallet.seasons.find(c.key); it != m.wallet.seasons.end()) progress = it->second;

    auto* texts = new ColumnBox(4, 0, 300);
    texts->addWidget(
        new StyledText(kit, qs(c.season.tagline), viewText(17, true, viewcolours::text)));
    texts->addWidget(new StyledText(kit, seasonLine(c.daysLeft, progress.pts),
                                    viewText(13, false, viewcolours::muted)));
    // The last tier's points are the full bar. The floor of 1 avoids a division by zero, and the
    // cap holds the bar at 100 once the track is passed: 450 of 1,200 points is 37.5 and rounds to
    // 38.
    const double last = m.track.empty() ? 1 : std::max(1, m.track.back().pts);
    const int percent = int(std::lround(std::min(1.0, double(progress.pts) / last) * 100));
    texts->addWidget(new ProgressBar(percent, m.accent));
    texts->addWidget(
        new StyledText(kit, seasonHint(m.gameTitle), viewText(12, false, viewcolours::muted)));
    auto* hero = new HeroRow(new PictureBox(HeroRow::SIDE, 18, seasonPicture(c.season)), texts);
    hero->setObjectName(QStringLiteral("hero"));
    p->addWidget(hero);

    p->addWidget(new TierHeadings(kit));
    auto* tiers = new style::Stack(6);
    tiers->setObjectName(QStringLiteral("tiers"));
    for (int i = 0; i < int(m.track.size()); ++i) {
        const meta::Tier& t = m.track[std::size_t(i)];
        const bool reached = progress.pts >= t.pts;
        auto makeCell = [&](const std::optional<meta::Reward>& reward, bool gold) {
            // Claims are stored as zero-based tier indexes, one list per column. A claimed reward
            // stays Claimed whatever the points say, since that test comes first.
            const bool claimed = contains(gold ? progress.prem : progress.free, i);
            const auto state = claimed   ? TierCell::State::Claimed
                               : reached ? TierCell::State::Claimable
                                         : TierCell::State::Open;
            SmallButton* claim = nullptr;
            // A tier without a reward in this column can still be in the Claimable state, so the
            // reward is tested too before a button is made.
            if (reward && state == TierCell::State::Claimable) {
                claim = new SmallButton(kit, QStringLiteral("Claim"));
                // The argument joins the zero-based index and the column: the gold cell of the row
                // numbered 3 sends "2:p", its free cell "2:f".
                wireAction(claim, "claim", QStringLiteral("%1:%2").arg(i).arg(gold ? "p" : "f"),
                           act);
            }
            const CosmeticItem* item =
                reward && reward->isItem() ? meta::findItem(m.items, reward->item) : nullptr;
            return new TierCell(kit, reward, item,
                                item ? itemPicture(*item, m.preview) : PictureFn(), gold, state,
                                claim);
        };
        tiers->addWidget(new TierRow(kit, i + 1, t.pts, reached, makeCell(t.free, false),
                                     makeCell(t.premium, true)));
    }
    p->addWidget(tiers);

    // A single claimable reward already has its own Claim button in the track, so the button for
    // all appears from two on.
    if (meta::claimableRewards(progress, m.track).size() > 1)
        p->addWidget(mainButton(kit, QStringLiteral("Claim all rewards"), "claim-all", act));
    if (m.next && m.next->inDays <= meta::NEXT_EVENT_LOOKAHEAD)
        p->addWidget(explain(kit, {{"Next event: "},
                                   {qs(m.next->season.name), true},
                                   {QStringLiteral(" in %1 days.").arg(m.next->inDays)}}));
    p->addWidget(link(kit, QStringLiteral("Open the shop"), "shop", act), Qt::AlignHCenter);
    return p;
}

void addGrid(style::StyleKit& kit, ViewPanel* p, const std::vector<const CosmeticItem*>& items,
             const ViewModel& m, const ActFn& act) {
    auto* grid = itemGrid();
    for (const CosmeticItem* e : items) grid->addTile(card(kit, *e, m, act));
    p->addWidget(grid);
}

void looksTab(style::StyleKit& kit, ViewPanel* p, const ViewModel& m, const ActFn& act) {
    for (const MetaSlot& slot : m.slotList) {
        p->addWidget(heading(kit, qs(slot.name)));
        std::vector<const CosmeticItem*> items;
        for (const CosmeticItem& e : m.items)
            if (e.slot == slot.id &&
                (e.style == "shop" || e.style == "supporter" || owns(m.wallet, e.id)))
                items.push_back(&e);
        addGrid(kit, p, items, m, act);
    }
    p->addWidget(explain(
        kit,
        {{"Using a look replaces the one picked in the game. Tap \"Using\" to go back to it."}}));
}

void seasonsTab(style::StyleKit& kit, ViewPanel* p, const ViewModel& m, const ActFn& act) {
    const std::string running = runningId(m);
    if (m.season) {
        p->addWidget(heading(kit, qs(m.season->season.name) + " (now)"));
        std::vector<const CosmeticItem*> now;
        for (const CosmeticItem& e : m.items)
            if (e.season == running && e.slot != meta::FX_SLOT) now.push_back(&e);
        addGrid(kit, p, now, m, act);
    }
    p->addWidget(heading(kit, QStringLiteral("From other seasons")));
    p->addWidget(
        explain(kit, {{"Missed a season? Its looks come to the shop for gems when it ends."}}));
    std::vector<const CosmeticItem*> other;
    // With no season running the id is empty and the second test drops nothing, so every seasonal
    // look appears here except deluxe ones. The first test keeps out items that belong to no
    // season.
    for (const CosmeticItem& e : m.items)
        if (!e.season.empty() && e.season != running && e.slot != meta::FX_SLOT &&
            e.style != "deluxe")
            other.push_back(&e);
    addGrid(kit, p, other, m, act);
}

void effectsTab(style::StyleKit& kit, ViewPanel* p, const ViewModel& m, const ActFn& act) {
    std::vector<QWidget*> modes;
    for (const auto& [arg, label] : {std::pair{"auto", "This season"}, std::pair{"off", "Off"}}) {
        // The wallet's fx holds either a mode or the id of one effect; in the second case neither
        // pill is chosen.
        auto* pill = new PillChoice(kit, label, m.wallet.fx == arg);
        wireAction(pill, "fx", arg, act);
        modes.push_back(pill);
    }
    auto* selector = new PillRow(modes);
    selector->setObjectName(QStringLiteral("fxModes"));
    p->addWidget(selector);
    p->addWidget(explain(kit, {{"Effects fall gently over the game. Turn them off any time."}}));
    const std::string running = runningId(m);
    std::vector<const CosmeticItem*> items;
    for (const CosmeticItem& e : m.items) {
        if (e.slot != meta::FX_SLOT) continue;
        // Golden effects come only from the gold column of their own season.
        if (e.style == "deluxe" && e.season != running) continue;
        items.push_back(&e);
    }
    addGrid(kit, p, items, m, act);
}

// The key text field keeps every key press it gets, Enter included (a line edit passes
// Enter and keys it does not use on to its parents, which here is the game's window).
class KeyField final : public QLineEdit {
  protected:
    void keyPressEvent(QKeyEvent* e) override {
        // The base handler runs first because it may mark the event ignored; accepting afterwards
        // overrides that and stops the event from reaching the parents.
        QLineEdit::keyPressEvent(e);
        e->accept();
    }
    void keyReleaseEvent(QKeyEvent* e) override {
        QLineEdit::keyReleaseEvent(e);
        e->accept();
    }
};

// Whether the model has a key decides only the upper part: the key with its copy button, or the
// offer to make one. The field for a key from another device follows in both cases.
void keyTab(style::StyleKit& kit, ViewPanel* p, const ViewModel& m, const ActFn& act) {
    if (m.playerKey) {
        auto* box = new KeyBox;
        box->setObjectName(QStringLiteral("keyBox"));
        TextStyle label = viewText(11, false, viewcolours::text, Qt::AlignHCenter);
        label.upperCase = true;
        label.letterSpacingEm = 0.12;
        label.opacity = 0.75;
        box->addWidget(new StyledText(kit, QStringLiteral("Your orvane key"), label));
        auto* key = new QLabel(*m.playerKey);
        key->setObjectName(QStringLiteral("playerKey"));
        key->setAccessibleName(*m.playerKey);
        QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        mono.setBold(true);
        mono.setLetterSpacing(QFont::PercentageSpacing, 108);
        // A window 400 wide gives 16.8 px; from 500 wide up the size stays at 21, and below about
        // 357 it stays at 15.
        style::setFontPx(mono, std::clamp(m.windowWidth * 0.042, 15.0, 21.0));
        key->setFont(mono);
        key->setStyleSheet(QStringLiteral("color: #ffe48a; background: transparent;"));
        key->setAlignment(Qt::AlignCenter);
        key->setWordWrap(true);
        key->setTextInteractionFlags(Qt::TextSelectableByMouse);
        box->addWidget(key);
        box->addWidget(mainButton(kit, QStringLiteral("Copy key"), "copykey", act));
        p->addWidget(box);
        p->addWidget(explain(kit, {{"Use this key on any device (browser, Windows or Android) to "
                                    "get your purchases, gems and season progress in every orvane "
                                    "game you play. "},
                                   {"Keep it private", true},
                                   {": anyone with your key gets your things."}}));
    } else {
        p->addWidget(explain(kit, {{"Get a free orvane key to keep your gems, looks and season "
                                    "progress safe and use them on any device. No email or "
                                    "password needed."}}));
        p->addWidget(mainButton(kit, QStringLiteral("Get my orvane key"), "makekey", act));
    }
    p->addWidget(heading(kit, QStringLiteral("Have a key from another device?")));
    auto* row = new QWidget;
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(8);
    auto* field = new KeyField;
    field->setObjectName(QStringLiteral("keyField"));
    field->setPlaceholderText(QStringLiteral("ORV-XXXXX-XXXXX-XXXXX-XXXXX"));
    field->setMaxLength(meta::KEY_FIELD_MAX);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setCapitalization(QFont::AllUppercase);
    style::setFontPx(mono, 14);
    field->setFont(mono);
    field->setInputMethodHints(Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase |
                               Qt::ImhPreferUppercase | Qt::ImhSensitiveData);
    field->setMinimumHeight(34);
    field->setStyleSheet(QStringLiteral(
        "QLineEdit { color: #eef2ff; background: rgba(0,0,0,0.25); border: 2px solid "
        "rgba(255,255,255,0.12); border-radius: 10px; padding: 0 10px; }"
        "QLineEdit:focus { border-color: #ffe48a; }"));
    h->addWidget(field, 1);
    // What is typed shows in upper case; the typed text goes with the action, and Enter in
    // the field uses the key as the button does. The field keeps every key press it gets.
    QObject::connect(field, &QLineEdit::textEdited, field, [field](const QString& typed) {
        const QString shown = QString::fromStdString(meta::keyFieldText(typed.toStdString()));
        if (shown == typed) return;
        const int cursor = field->cursorPosition();
        field->setText(shown);
        field->setCursorPosition(std::min(cursor, int(shown.size())));
    });
    auto* use = new SmallButton(kit, QStringLiteral("Use my key"));
    use->setAction(QStringLiteral("usekey"));
    // The key is not known when the button is built, so wireAction does not fit; the handler reads
    // the field at the press. QPointer turns null when the field is destroyed, and an empty text
    // is sent then.
    use->onTrigger = [act, field = QPointer<QLineEdit>(field)](const QString& a, const QString&) {
        if (act) act(a, field ? field->text() : QString());
    };
    // Enter goes through trigger(), the button's own path, so both send the same action. With the
    // button as context the connection ends when it is destroyed.
    QObject::connect(field, &QLineEdit::returnPressed, use, [use] { use->trigger(); });
    h->addWidget(use, 0, Qt::AlignVCenter);
    p->addWidget(row);
    p->addWidget(explain(kit, {{"Your things from that key are added to this device. Gems and "
                                "looks you already have here are kept."}}));
}

QWidget* shopView(style::StyleKit& kit, const ViewModel& m, const ActFn& act) {
    ViewPanel* p = panel(kit, viewTitle("shop", m), m, act);
    QString chosen = m.shopTab;
    const auto& tabs = shopTabs();
    // An unknown tab is replaced before the pills are made, so the Looks pill is marked and
    // matches the content below.
    if (std::none_of(tabs.begin(), tabs.end(), [&](const ShopTab& t) { return chosen == t.id; }))
        chosen = QStringLiteral("looks");
    std::vector<QWidget*> pills;
    for (const ShopTab& t : tabs) {
        auto* pill = new PillChoice(kit, t.label, chosen == t.id);
        wireAction(pill, "tab", t.id, act);
        pills.push_back(pill);
    }
    auto* row = new PillRow(pills);
    row->setObjectName(QStringLiteral("tabs"));
    p->addWidget(row);
    if (chosen == "season")
        seasonsTab(kit, p, m, act);
    else if (chosen == "fx")
        effectsTab(kit, p, m, act);
    else if (chosen == "key")
        keyTab(kit, p, m, act);
    else
        looksTab(kit, p, m, act);
    return p;
}

}  // namespace

// The table is built on the first call and lives until the program ends, so references to it stay
// valid. shopView compares these ids as strings: a tab added here without a branch there shows the
// looks.
const std::vector<ShopTab>& shopTabs() {
    static const std::vector<ShopTab> tabs = {
        {"looks", "Looks"}, {"season", "Seasons"}, {"fx", "Effects"}, {"key", "My key"}};
    return tabs;
}

// Fills in only what the date, the file, the slots and the wallet decide; title, tab, key, window
// width and preview keep the model's defaults for the caller to set.
ViewModel viewModelAt(const meta::WalletRecord& wallet, const meta::SeasonsFile& file,
                      const std::vector<MetaSlot>& slotList, const std::string& today) {
    ViewModel m;
    m.wallet = wallet;
    m.slotList = slotList;
    m.today = today;
    m.season = meta::currentSeason(file, today);
    m.next = meta::nextEvent(file, today);
    m.items = meta::buildCatalogue(slotList, file.seasons);
    if (m.season) {
        m.track = meta::buildTrack(*m.season, slotList);
        m.accent = hexColour(m.season->season.palette.accent, m.accent);
    }
    return m;
}

const std::vector<MetaSlot>& gameSlots() {
    static const std::vector<MetaSlot> slots_ = {{"board", "Boards", "board"},
                                                 {"pieces", "Piece colors", "piece set"}};
    return slots_;
}

QString viewTitle(const QString& view, const ViewModel& m) {
    if (view == "daily") return QStringLiteral("Daily gift");
    if (view == "shop") return QStringLiteral("Shop");
    // Other names fall through to the season title, just as buildView falls through to the season
    // view; title, width and view have to agree on that.
    return m.season ? qs(m.season->season.name) + " season" : QStringLiteral("Seasons");
}

int viewMaxWidth(const QString& view, const ViewModel& m) {
    if (view == "daily") return NARROW_VIEW_WIDTH;
    if (view == "shop") return WIDE_VIEW_WIDTH;
    return m.season ? WIDE_VIEW_WIDTH : NARROW_VIEW_WIDTH;
}

QWidget* buildView(style::StyleKit& kit, const QString& view, const ViewModel& m,
                   const ActFn& act) {
    if (view == "daily") return dailyView(kit, m, act);
    if (view == "shop") return shopView(kit, m, act);
    return seasonView(kit, m, act);
}

// The order of the tests decides: in use, owned, reward of the running season, for sale. A season
// or night item of the running season therefore offers no purchase even with a price set; once
// that season ends the third test fails and the price applies.
CardControl cardControl(const CosmeticItem& e, const ViewModel& m) {
    const QString id = qs(e.id);
    if (inUse(e, m.wallet)) return {CardControl::Using, "unequip", qs(e.slot)};
    if (owns(m.wallet, e.id)) return {CardControl::Use, "equip", id};
    if ((e.style == "season" || e.style == "night") && !e.season.empty() &&
        e.season == runningId(m))
        return {CardControl::SeasonReward, {}, {}};
    if (e.gems) return {CardControl::Buy, "buy", id};
    return {};
}

DailyCells dailyCells(const meta::WalletRecord& wallet, const std::string& today) {
    DailyCells c;
    c.ready = wallet.daily.last != today;
    // The remainder is taken twice because % keeps the sign in C++: with a cycle of 7, a step of
    // -1 becomes -1 + 7 = 6, and a step of 7 becomes 0.
    const int step =
        ((wallet.daily.step % meta::DAILY_CYCLE) + meta::DAILY_CYCLE) % meta::DAILY_CYCLE;
    // After a claim the step already points at the next gift, so the claimed one lies one back,
    // and adding 6 modulo 7 steps back without going negative. Step 3 gives cell 2, and step 0
    // gives (0 + 6) % 7 = 6, the last day. The 6 is tied to a cycle of 7.
    c.current = c.ready ? step : (step + 6) % meta::DAILY_CYCLE;
    return c;
}

QString seasonHint(const QString& gameTitle) {
    return "Play " + gameTitle +
           " to earn points: finish games and levels, and claim your daily gift.";
}

QString seasonLine(int daysLeft, long long points) {
    // Only 1 takes the singular, so 0 reads "0 days left".
    return QStringLiteral("%1 %2 left · %3 season points")
        .arg(daysLeft)
        .arg(daysLeft == 1 ? "day" : "days")
        .arg(thousands(points));
}

}  // namespace hollmar::metaui
