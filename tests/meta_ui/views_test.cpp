// What the daily, season and shop views show and which actions their controls carry, for
// the players and dates where the rules meet their edges.
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>

#include "../meta/layer_fakes.h"
#include "hollmar/meta/meta_controller.h"
#include "views_fixture.h"

namespace hollmar::metaui::test {
namespace {

// A season's progress is stored under its name and the year it starts in, so this Winter is
// "winter-2026" and MID_WINTER, in January 2027, still belongs to that key. Its 90 days are 31 +
// 31 + 28 and end on 28 February.
const std::string WINTER_DAY_ONE = "2026-12-01";  // first day of a 90-day Winter
const std::string MID_WINTER = "2027-01-20";
// Winter's 90 days from 1 December 2031 end on 28 February 2032 and Spring has not begun, which
// leaves this one day uncovered.
const std::string NO_SEASON = "2032-02-29";  // a leap day between Winter and Spring, no event

// The rows come in the order of the child lists, which the tests rely on: index i is tier i + 1.
// The pointers belong to the view and die with it at the fixture's next build().
QList<TierRow*> tiers(QWidget* view) {
    return view->findChildren<TierRow*>();
}

// ---- daily ----

TEST_F(ViewsTest, DailyCellsFollowTheCycleAndTheDay) {
    // One wallet state seen on one day. `taken` has a value for each of the seven cells, and
    // `todays` is the zero-based index of the cell that can be taken now.
    struct Case {
        const char* what;
        meta::DailyState daily;
        std::string today;
        std::vector<bool> taken;
        int todays;  // -1: none
    };
    const std::vector<bool> none(7, false), all(7, true);
    // The date is the day the last gift was taken, and the number after it counts the days taken
    // in this cycle, going back to 0 after Day 7. A count of 0 therefore needs the date to be
    // read: on the same day all seven cells are taken, one day later none is and Day 1 waits. A
    // gap does not reset the cycle: 5 days taken and 18 days away still leave Day 6 (index 5)
    // waiting.
    const std::vector<Case> cases = {
        {"first day ever", {"", 0, 0}, "2027-01-20", none, 0},
        {"Day 4 waiting", {"2027-01-19", 3, 3}, "2027-01-20", {1, 1, 1, 0, 0, 0, 0}, 3},
        {"Day 4 taken today", {"2027-01-20", 4, 4}, "2027-01-20", {1, 1, 1, 1, 0, 0, 0}, -1},
        {"Day 7 taken today", {"2027-01-20", 0, 7}, "2027-01-20", all, -1},
        {"the day after Day 7", {"2027-01-20", 0, 7}, "2027-01-21", none, 0},
        {"days skipped", {"2027-01-02", 5, 5}, "2027-01-20", {1, 1, 1, 1, 1, 0, 0}, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        meta::WalletRecord r = freshRecord();
        r.daily = c.daily;
        QWidget* view = build("daily", at(r, c.today), 460);
        const auto cells = view->findChildren<DayCell*>();
        ASSERT_EQ(cells.size(), 7);
        for (int i = 0; i < 7; ++i) {
            EXPECT_EQ(cells[i]->day(), i + 1);
            EXPECT_EQ(cells[i]->taken(), c.taken[std::size_t(i)]) << "Day " << i + 1;
            // With `todays` at -1 no index matches, so after today's gift is taken no cell may be
            // marked as today's, not even the next one in the cycle.
            EXPECT_EQ(cells[i]->today(), i == c.todays) << "Day " << i + 1;
        }
        // Two columns and the 8 px gap between them, measured against Day 5, so the check does not
        // depend on how wide a column comes out at 460 px.
        EXPECT_EQ(cells[6]->width(), cells[4]->width() * 2 + 8) << "Day 7 spans two columns";
        // The gift button and the "Claimed today" sentence exclude each other: exactly one of them
        // shows, while the way to the shop is there in both states.
        const bool ready = c.todays >= 0;
        EXPECT_EQ(controlsWith(view, "take-daily").size(), ready ? 1u : 0u);
        EXPECT_EQ(showsText(view, "Claimed today. Come back tomorrow!"), !ready);
        EXPECT_EQ(controlsWith(view, "shop").size(), 1u);
    }
}

// ---- season ----

TEST_F(ViewsTest, FreshPlayerInANinetyDaySeason) {
    meta::WalletRecord r = freshRecord();
    QWidget* view = build("season", at(r, WINTER_DAY_ONE));
    EXPECT_EQ(viewTitle("season", at(r, WINTER_DAY_ONE)), "Winter season");
    const auto rows = tiers(view);
    ASSERT_EQ(rows.size(), 10);
    // Points at which each tier is reached, counted from the season's start and not from the tier
    // before. The last one, 330, is also the full length of the progress bar.
    const std::vector<int> pts = {10, 25, 45, 70, 100, 135, 175, 220, 270, 330};
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(rows[i]->accessibleDescription(), QStringLiteral("%1 pts").arg(pts[i]));
        EXPECT_FALSE(rows[i]->reached());
        // Odd-numbered tiers have no gold reward: an empty, transparent cell.
        EXPECT_EQ(rows[i]->goldCell()->hasReward(), i % 2 == 1) << "tier " << i + 1;
    }
    // With 0 points no tier is reached, so there is neither a single claim button nor the one for
    // all.
    EXPECT_TRUE(controlsWith(view, "claim").empty());
    EXPECT_TRUE(controlsWith(view, "claim-all").empty());
    EXPECT_EQ(view->findChild<ProgressBar*>()->percent(), 0);
    // The count includes today: the first of 90 days reads 90, and the last day of a season reads
    // 1.
    EXPECT_TRUE(showsText(view, "90 days left · 0 season points"));
    EXPECT_TRUE(showsText(view,
                          "Play hollmar to earn points: finish games and levels, and claim "
                          "your daily gift."));

    // Exactly the first threshold: a tier counts as reached at its number of points, not one point
    // later.
    r.seasons["winter-2026"].pts = 10;
    // This build deletes the earlier view, so `rows` from above points at dead widgets from here
    // on and the tiers are looked up again.
    view = build("season", at(r, WINTER_DAY_ONE));
    // A claim's argument is the zero-based tier index and the column, "f" for the free one and "p"
    // for the gold one, so "0:f" is the free reward of tier 1. A single waiting reward brings no
    // claim-all button.
    EXPECT_EQ(controlsWith(view, "claim"), (std::vector<Control>{{"claim", "0:f"}}));
    EXPECT_TRUE(controlsWith(view, "claim-all").empty());
    EXPECT_TRUE(tiers(view)[0]->reached());
    EXPECT_EQ(view->findChild<ProgressBar*>()->percent(), 3);  // 10 of 330
}

TEST_F(ViewsTest, ClaimButtonsTicksAndClaimAll) {
    // A season's progress, written as its points, the free tiers claimed and the gold tiers
    // claimed, both as zero-based indexes, and what the view must offer for it.
    struct Case {
        const char* what;
        meta::SeasonProgress progress;
        std::vector<Control> claims;
        bool claimAll;
        int percent;
    };
    // 25 points reach tiers 1 and 2, and only even-numbered tiers have a gold reward. With tier 1
    // claimed, both columns of tier 2 wait, and two waiting rewards bring claim-all; one alone
    // does not. The percentage is rounded to the nearest whole number: 10 of 330 is 3.03 and shows
    // 3, 25 of 330 is 7.58 and shows 8. Points beyond 330 stay at 100.
    const std::vector<Case> cases = {
        {"one reward waits", {10, {}, {}}, {{"claim", "0:f"}}, false, 3},
        {"tier 2 brings both columns",
         {25, {0}, {}},
         {{"claim", "1:f"}, {"claim", "1:p"}},
         true,
         8},
        {"only the gold one left", {25, {0, 1}, {}}, {{"claim", "1:p"}}, false, 8},
        {"everything claimed",
         {330, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, {1, 3, 5, 7, 9}},
         {},
         false,
         100},
        {"points past the last tier",
         {5000, {0, 1, 2, 3, 4, 5, 6, 7, 8}, {1, 3, 5, 7, 9}},
         {{"claim", "9:f"}},
         false,
         100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        meta::WalletRecord r = freshRecord();
        r.seasons["winter-2026"] = c.progress;
        QWidget* view = build("season", at(r, MID_WINTER));
        auto claims = controlsWith(view, "claim");
        // Sorting takes the order of the widgets out of the comparison. Pairs sort by action and
        // then argument, so "1:f" stands before "1:p", and the expected lists must be written in
        // that order.
        std::sort(claims.begin(), claims.end());
        EXPECT_EQ(claims, c.claims);
        EXPECT_EQ(controlsWith(view, "claim-all").size(), c.claimAll ? 1u : 0u);
        EXPECT_EQ(view->findChild<ProgressBar*>()->percent(), c.percent);
        // A tick for every claimed reward, and the cell dimmed with it.
        int ticks = 0;
        for (TierRow* row : tiers(view))
            for (TierCell* cell : {row->freeCell(), row->goldCell()})
                ticks += cell->state() == TierCell::State::Claimed;
        // Both cells of every row are counted, including the gold cells without a reward, which
        // must not pass for claimed. With everything claimed that makes 10 + 5 = 15 ticks in 20
        // cells.
        EXPECT_EQ(ticks, int(c.progress.free.size() + c.progress.prem.size()));
    }
}

TEST_F(ViewsTest, TierCellsShowGemsItemsAndNothingForUnknownItems) {
    ViewModel m = at(freshRecord(), MID_WINTER);
    // Index 2 is tier 3. Only the model's track is changed, so the view meets a reward whose id
    // the catalogue does not have.
    m.track[2].free = meta::Reward::ofItem("no-such-item");
    QWidget* view = build("season", m);
    const auto rows = tiers(view);
    EXPECT_EQ(rows[0]->freeCell()->accessibleName(), "20 gems");
    EXPECT_EQ(rows[1]->goldCell()->accessibleName(), "Winter deluxe board");
    EXPECT_EQ(rows[9]->goldCell()->accessibleName(), "Golden winter effect");
    // An unknown item leaves its cell without a name or a picture, while the row itself stays and
    // the tiers after it keep their places.
    EXPECT_TRUE(rows[2]->freeCell()->accessibleName().isEmpty());
    EXPECT_TRUE(rows[2]->freeCell()->findChildren<PictureBox*>().isEmpty());
}

TEST_F(ViewsTest, DaysLeftAndNextEventWording) {
    // The last day of Autumn reads 1 day left.
    QWidget* view = build("season", at(freshRecord(), "2027-11-30"));
    EXPECT_TRUE(showsText(view, "1 day left · 0 season points"));
    // The day before Halloween begins, the next-event line still says "days".
    const ViewModel eve = at(freshRecord(), "2027-10-19");
    // Stops the test here if there is no next event, because the line below reads through it.
    ASSERT_TRUE(eve.next);
    // Pins the case to exactly one day, the number for which a singular would be expected; the
    // days-left wording does have one.
    ASSERT_EQ(eve.next->inDays, 1);
    view = build("season", eve);
    EXPECT_TRUE(showsText(view, "Next event: Halloween in 1 days."));
    // 19 to 31 October are 13 days, and the 30 of November make 43, with today and the last day
    // both counted.
    EXPECT_TRUE(showsText(view, "43 days left · 0 season points"));
    // Thousands separators in the points.
    meta::WalletRecord r = freshRecord();
    r.seasons["autumn-2027"].pts = 1234;
    EXPECT_TRUE(
        showsText(build("season", at(r, "2027-10-19")), "43 days left · 1,234 season points"));
}

TEST_F(ViewsTest, NoSeasonRunning) {
    const ViewModel m = at(freshRecord(), NO_SEASON);
    // The rest of the test means something only if the calendar really has a gap on this day.
    ASSERT_FALSE(m.season);
    QWidget* view = build("season", m, 460);
    EXPECT_EQ(viewTitle("season", m), "Seasons");
    EXPECT_EQ(viewMaxWidth("season", m), 460);
    EXPECT_TRUE(showsText(view, "No season is running right now."));
    EXPECT_TRUE(tiers(view).empty());
    // Closing is the only action left, and it carries an empty argument. Without a season there is
    // no track and nothing to claim.
    EXPECT_EQ(controls(view), (std::vector<Control>{{"close", ""}}));
}

// ---- shop ----

TEST_F(ViewsTest, ShopTabsInOrderAndTheChosenOne) {
    // The last name is no tab at all: the shop must fall back to Looks and still mark exactly one
    // pill as chosen.
    for (const QString tab : {"looks", "season", "fx", "key", "nonsense"}) {
        SCOPED_TRACE(tab.toStdString());
        ViewModel m = at(freshRecord(), MID_WINTER);
        m.shopTab = tab;
        QWidget* view = build("shop", m);
        // The search stays inside the tab bar, because the Effects tab has two more PillChoice
        // widgets for its modes, and looking through the whole view would find six there.
        const auto pills = view->findChild<QWidget*>("tabs")->findChildren<PillChoice*>();
        ASSERT_EQ(pills.size(), 4);
        const QStringList labels = {"Looks", "Seasons", "Effects", "My key"};
        const QStringList ids = {"looks", "season", "fx", "key"};
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(pills[i]->label(), labels[i]);
            EXPECT_EQ(pills[i]->action(), "tab");
            EXPECT_EQ(pills[i]->argument(), ids[i]);
            EXPECT_EQ(pills[i]->isChosen(), ids[i] == (tab == "nonsense" ? "looks" : tab));
        }
    }
}

TEST_F(ViewsTest, ItemCardControlRulesInOrder) {
    meta::WalletRecord r = freshRecord();
    r.inv.insert(r.inv.end(), {"candy-board", "winter-board", "fx-autumn", "spring-board"});
    r.eq["board"] = "candy-board";
    r.eq["pieces"] = "aurora-pieces";  // equipped but not owned: not in use
    r.fx = "fx-autumn";
    // An item on the tab that lists it, and what its card must show. An empty control means the
    // card has nothing to press; `note` is true only if the item has a note and the card shows it.
    struct Case {
        const char* tab;
        const char* item;
        CardControl::Kind kind;
        Control control;
        bool note;
    };
    // The first rule that fits decides. Being in use comes first, then being owned: winter-board
    // is a look of the running season but is owned, so it can be used. After that the running
    // season's looks are rewards, or have no control at all if deluxe or golden, and other
    // seasons' looks are for sale. aurora-pieces is equipped in the record but not owned, so it is
    // offered for sale and not shown as in use. The owned items here show no note.
    const std::vector<Case> cases = {
        {"looks", "candy-board", CardControl::Using, {"unequip", "board"}, false},
        {"fx", "fx-autumn", CardControl::Using, {"unequip", "fx"}, false},
        {"looks", "winter-board", CardControl::Use, {"equip", "winter-board"}, false},
        {"looks", "supporter-pieces", CardControl::Use, {"equip", "supporter-pieces"}, false},
        {"looks", "aurora-pieces", CardControl::Buy, {"buy", "aurora-pieces"}, false},
        {"season", "winter-board-night", CardControl::SeasonReward, {}, true},
        {"season", "winter-pieces", CardControl::SeasonReward, {}, true},
        {"season", "winter-pieces-deluxe", CardControl::None, {}, true},
        {"season", "summer-board-night", CardControl::Buy, {"buy", "summer-board-night"}, true},
        {"fx", "fx-winter", CardControl::SeasonReward, {}, true},
        {"fx", "fx-winter-gold", CardControl::None, {}, true},
        {"fx", "fx-spring", CardControl::Buy, {"buy", "fx-spring"}, true},
        {"fx", "fx-supporter", CardControl::Use, {"equip", "fx-supporter"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        ViewModel m = at(r, MID_WINTER);
        // The tab has to be set before building, since a card exists only on a tab that lists its
        // item and card() gives null otherwise.
        m.shopTab = c.tab;
        QWidget* view = build("shop", m);
        ItemCard* itemCard = card(view, c.item);
        ASSERT_NE(itemCard, nullptr);
        // The rule is asked directly here and the finished card is read below, so a card that
        // draws something other than what the rule decided fails too.
        EXPECT_EQ(cardControl(*meta::findItem(m.items, c.item), m).kind, c.kind);
        const auto onCard = controls(itemCard);
        if (c.control.first.isEmpty())
            EXPECT_TRUE(onCard.empty());
        else
            EXPECT_EQ(onCard, std::vector<Control>{c.control});
        EXPECT_EQ(itemCard->inUse(), c.kind == CardControl::Using);
        EXPECT_EQ(showsText(itemCard, "Season reward"), c.kind == CardControl::SeasonReward);
        const auto* item = meta::findItem(m.items, c.item);
        EXPECT_EQ(item->note && showsText(itemCard, QString::fromStdString(*item->note)), c.note);
        if (c.kind == CardControl::Buy) {
            // The Buy button's label is the bare price, so an item that reaches this branch must
            // have one in the catalogue.
            EXPECT_EQ(itemCard->findChild<SmallButton*>()->label(), QString::number(*item->gems));
        }
    }
}

TEST_F(ViewsTest, NightLookIsASeasonRewardUntilItsSeasonEnds) {
    ViewModel m = at(freshRecord(), "2027-02-07");  // Winter, the day before Ramadan
    m.shopTab = "season";
    QWidget* view = build("shop", m);
    // The running season's section carries "(now)" in its heading; the night look in it can be
    // earned but not bought.
    EXPECT_TRUE(showsText(view, "Winter (now)"));
    EXPECT_TRUE(showsText(card(view, "winter-board-night"), "Season reward"));
    EXPECT_TRUE(controls(card(view, "winter-board-night")).empty());

    m = at(freshRecord(), "2027-04-10");  // Winter is over, Spring runs
    m.shopTab = "season";
    view = build("shop", m);
    // The wallet is the same as before and only the day has moved on: once Winter is over its
    // night look costs gems, and Spring's takes its place as a reward.
    EXPECT_EQ(controls(card(view, "winter-board-night")),
              (std::vector<Control>{{"buy", "winter-board-night"}}));
    EXPECT_TRUE(showsText(card(view, "spring-board-night"), "Season reward"));
}

TEST_F(ViewsTest, SeasonsTabListsInCatalogueOrder) {
    ViewModel m = at(freshRecord(), MID_WINTER);
    m.shopTab = "season";
    QStringList ids = cardIds(build("shop", m));
    EXPECT_EQ(ids.mid(0, 6),
              (QStringList{"winter-board", "winter-board-night", "winter-board-deluxe",
                           "winter-pieces", "winter-pieces-night", "winter-pieces-deluxe"}));
    // Nine seasons in all, special events included. The running one shows its two deluxe looks as
    // well, the other eight only the plain and night versions of board and pieces: 6 + 32 = 38
    // cards.
    EXPECT_EQ(ids.size(), 6 + 8 * 4);  // the running season's six, four of each other season
    EXPECT_EQ(ids[6], "spring-board");

    // Without a running season: no "(now)" section, every season's season and night looks.
    m = at(freshRecord(), NO_SEASON);
    m.shopTab = "season";
    QWidget* view = build("shop", m);
    ids = cardIds(view);
    // No season gets the two extra deluxe cards now, so all nine count alike: 36 cards.
    EXPECT_EQ(ids.size(), 9 * 4);
    for (const QString& id : ids) {
        EXPECT_FALSE(id.endsWith("-deluxe")) << id.toStdString();
        EXPECT_FALSE(id.startsWith("fx-")) << id.toStdString();
    }
    for (const QString& t : texts(view)) EXPECT_FALSE(t.endsWith("(now)")) << t.toStdString();
    EXPECT_TRUE(showsText(view, "From other seasons"));
    EXPECT_TRUE(
        showsText(view, "Missed a season? Its looks come to the shop for gems when it ends."));
    // With no season running none of these looks is a season reward, so no card may be left
    // without something to press.
    for (const QString& id : ids)
        EXPECT_EQ(controls(card(view, id)).size(), 1u) << id.toStdString();
}

TEST_F(ViewsTest, LooksTabShowsShopLooksAndOwnedOnes) {
    meta::WalletRecord r = freshRecord();
    // Two season looks that the Looks tab lists only because they are owned. The supporter looks
    // in the expected list come from freshRecord().
    r.inv.insert(r.inv.end(), {"spring-board-deluxe", "winter-pieces"});
    ViewModel m = at(r, MID_WINTER);
    QWidget* view = build("shop", m);
    // All boards come before all pieces, and owned season looks stand among the shop's looks in
    // their slot, not in a group of their own. Season looks that are not owned, such as
    // winter-board, must be missing.
    EXPECT_EQ(cardIds(view),
              (QStringList{"spring-board-deluxe", "aurora-board", "candy-board", "midnight-board",
                           "ember-board", "supporter-board", "winter-pieces", "aurora-pieces",
                           "candy-pieces", "midnight-pieces", "ember-pieces", "supporter-pieces"}));
    EXPECT_TRUE(showsText(view, "Boards"));
    EXPECT_TRUE(showsText(view, "Piece colors"));
    EXPECT_TRUE(showsText(view,
                          "Using a look replaces the one picked in the game. Tap \"Using\" "
                          "to go back to it."));
}

TEST_F(ViewsTest, EffectsTabHidesOtherSeasonsGoldenEffects) {
    // `fx` is the wallet's chosen effect: "auto", "off" or an item's id. With an id neither mode
    // pill is chosen, so both flags are false.
    struct Case {
        const char* what;
        std::string day;
        std::string fx;
        bool autoChosen, offChosen;
    };
    const std::vector<Case> cases = {
        {"this season", MID_WINTER, "auto", true, false},
        {"off", MID_WINTER, "off", false, true},
        {"an owned golden effect of Spring chosen", MID_WINTER, "fx-spring-gold", false, false},
        {"no season running", NO_SEASON, "auto", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        meta::WalletRecord r = freshRecord();
        // The player owns Spring's golden effect in every case, even with it chosen, so its
        // absence from the list below cannot come from a missing purchase.
        r.inv.push_back("fx-spring-gold");
        r.fx = c.fx;
        ViewModel m = at(r, c.day);
        m.shopTab = "fx";
        QWidget* view = build("shop", m);
        // Looked up inside the mode row, because the shop's four tab pills are of the same type.
        const auto pills = view->findChild<QWidget*>("fxModes")->findChildren<PillChoice*>();
        ASSERT_EQ(pills.size(), 2);
        EXPECT_EQ(pills[0]->label(), "This season");
        EXPECT_EQ(Control(pills[0]->action(), pills[0]->argument()), Control("fx", "auto"));
        EXPECT_EQ(pills[1]->label(), "Off");
        EXPECT_EQ(Control(pills[1]->action(), pills[1]->argument()), Control("fx", "off"));
        EXPECT_EQ(pills[0]->isChosen(), c.autoChosen);
        EXPECT_EQ(pills[1]->isChosen(), c.offChosen);
        const QStringList ids = cardIds(view);
        EXPECT_FALSE(ids.contains("fx-spring-gold"));
        QStringList expected;
        for (const char* s : {"winter", "spring", "summer", "autumn", "newyear", "halloween",
                              "ramadan", "eid", "eidadha"}) {
            expected << QStringLiteral("fx-%1").arg(s);
            // A golden effect is listed only while its season runs, right after the plain one and
            // whether or not it is owned: the player does not have this one. On the day without a
            // season no golden effect appears.
            if (c.day == MID_WINTER && std::string(s) == "winter") expected << "fx-winter-gold";
        }
        expected << "fx-supporter";
        EXPECT_EQ(ids, expected);
    }
}

TEST_F(ViewsTest, KeyTabOnADeviceWithoutAKey) {
    ViewModel m = at(freshRecord(), MID_WINTER);
    m.shopTab = "key";
    QWidget* view = build("shop", m);
    EXPECT_TRUE(showsText(view,
                          "Get a free orvane key to keep your gems, looks and season progress "
                          "safe and use them on any device. No email or password needed."));
    EXPECT_TRUE(showsText(view, "Have a key from another device?"));
    EXPECT_TRUE(showsText(view,
                          "Your things from that key are added to this device. Gems and "
                          "looks you already have here are kept."));
    EXPECT_EQ(controlsWith(view, "makekey").size(), 1u);
    EXPECT_EQ(controlsWith(view, "usekey").size(), 1u);
    EXPECT_TRUE(controlsWith(view, "copykey").empty());
    EXPECT_EQ(view->findChild<QWidget*>("keyBox"), nullptr);
    auto* field = view->findChild<QLineEdit*>("keyField");
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->placeholderText(), "ORV-XXXXX-XXXXX-XXXXX-XXXXX");
    // A full key with its prefix and dashes has 27 characters, so it fits with room to spare.
    EXPECT_EQ(field->maxLength(), 40);
    // This font setting changes only how letters are drawn, not what text() returns; the typing
    // test checks the text itself.
    EXPECT_EQ(field->font().capitalization(), QFont::AllUppercase);

    // Once the device has a key, the box with the copy button takes the place of the button that
    // makes one.
    m.playerKey = "ORV-7QK2M-XW4PT-9HBD3-KF6NA";
    view = build("shop", m);
    EXPECT_NE(view->findChild<QWidget*>("keyBox"), nullptr);
    EXPECT_EQ(controlsWith(view, "copykey").size(), 1u);
    EXPECT_TRUE(controlsWith(view, "makekey").empty());
    EXPECT_TRUE(showsText(view, "Your orvane key"));
}

// What is typed shows in upper case and is cut at 40 characters; the button and Enter both
// send the field's text with `usekey`; the field keeps the key presses it gets.
TEST_F(ViewsTest, KeyFieldTypingEnterAndButton) {
    ViewModel m = at(freshRecord(), MID_WINTER);
    m.shopTab = "key";
    QWidget* view = build("shop", m);
    auto* field = view->findChild<QLineEdit*>("keyField");
    ASSERT_NE(field, nullptr);
    field->setFocus();
    // The keys go in as lower case and text() must already give upper case, since that text is
    // what gets sent.
    QTest::keyClicks(field, "orv-7qk2m-xw4pt-9hbd3-kf6na");
    EXPECT_EQ(field->text(), "ORV-7QK2M-XW4PT-9HBD3-KF6NA");
    // Typing in the middle keeps the cursor where it was.
    field->setCursorPosition(3);
    // With the cursor at 3, Backspace removes the V and leaves the cursor at 2, and typing "v"
    // brings it back to 3. Replacing the whole text to change its case would move the cursor to
    // the end unless it is put back.
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClicks(field, "v");
    EXPECT_EQ(field->text(), "ORV-7QK2M-XW4PT-9HBD3-KF6NA");
    EXPECT_EQ(field->cursorPosition(), 3);

    // The event is made by hand so that its accepted flag can be read afterwards. A key press the
    // field ignored would go on to its parent widgets.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(field, &enter);
    EXPECT_TRUE(enter.isAccepted()) << "Enter stays in the field";
    ASSERT_TRUE(style::findAction(view, "usekey")->trigger());
    // Two entries, one from Enter and one from the button, in that order. The fixture is new for
    // each test, so `pressed` starts empty.
    EXPECT_EQ(pressed, (std::vector<Control>{{"usekey", "ORV-7QK2M-XW4PT-9HBD3-KF6NA"},
                                             {"usekey", "ORV-7QK2M-XW4PT-9HBD3-KF6NA"}}));

    // The length limit counts what is already there, so the field is emptied before the 50
    // characters are typed.
    field->clear();
    QTest::keyClicks(field, QString(50, 'x'));
    EXPECT_EQ(field->text(), QString(40, 'X'));
}

TEST_F(ViewsTest, PressesReachTheActionWithTheirArgument) {
    meta::WalletRecord r = freshRecord();
    // 30 points lie between tier 2 (25) and tier 3 (45), so three rewards wait and both kinds of
    // claim button are present.
    r.seasons["winter-2026"].pts = 30;
    QWidget* view = build("season", at(r, MID_WINTER));
    // The fixture's callback only records the press. Nothing is claimed and the view is not
    // rebuilt, so all four controls can be pressed on the same widget.
    ASSERT_TRUE(style::findAction(view, "claim", "1:p")->trigger());
    ASSERT_TRUE(style::findAction(view, "claim-all")->trigger());
    ASSERT_TRUE(style::findAction(view, "shop")->trigger());
    ASSERT_TRUE(style::findAction(view, "close")->trigger());
    EXPECT_EQ(pressed, (std::vector<Control>{
                           {"claim", "1:p"}, {"claim-all", ""}, {"shop", ""}, {"close", ""}}));
}

// The running layer's state is what the views show: its season, its wallet, its catalogue.
TEST_F(ViewsTest, ModelOfTheRunningLayer) {
    testing::MemoryStore store;
    // The layer gets a scheduler of its own, apart from the fixture's, which drives the style kit.
    // It is declared before the layer, like the store, clock and surface, so all of them outlive
    // it.
    VirtualScheduler layerTime;
    meta::testing::FixedClock clock(MID_WINTER);
    meta::testing::RecordingSurface surface;
    meta::MetaController layer(meta::MetaDeps{
        store, layerTime, clock, nullptr,
        WebService{"https://service.test", "https://site.test", "https://share.test/send"},
        surface});
    MetaOptions options;
    options.game = "hollmar";
    options.title = "hollmar";
    options.slotList = gameSlots();
    layer.init(options);
    // This goes to the layer's own wallet after init() and before the model is read. The key must
    // be that of the season running on the clock's day for the points to show in the view.
    layer.wallet()->addPoints("winter-2026", 30);

    const ViewModel m = viewModelOf(layer);
    ASSERT_TRUE(m.season);
    EXPECT_EQ(m.today, MID_WINTER);
    EXPECT_EQ(m.accent, QColor("#9fd8ff"));  // Winter's accent
    QWidget* view = build("season", m);
    EXPECT_EQ(viewTitle("season", m), "Winter season");
    EXPECT_EQ(controlsWith(view, "claim").size(), 3u);  // tier 1, and both columns of tier 2
    view = build("shop", m);
    // The test never gives this item: the layer hands out the supporter set at its start, so the
    // card offers to use it.
    EXPECT_EQ(controls(card(view, "supporter-board")),
              (std::vector<Control>{{"equip", "supporter-board"}}));
}

}  // namespace
}  // namespace hollmar::metaui::test
