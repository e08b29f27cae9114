// The layer's widgets in an offscreen window on a virtual clock: what they show, which
// actions they carry, and their timing; and the layer's surface holding them for a real
// layer controller.
#include "hollmar/meta_ui/gem_count.h"
#include "hollmar/meta_ui/layer_panel.h"
#include "hollmar/meta_ui/layer_toasts.h"
#include "hollmar/meta_ui/menu_bar.h"
#include "hollmar/meta_ui/more_games.h"
#include "hollmar/meta_ui/notice.h"
#include "hollmar/meta_ui/share_button.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include "../meta/layer_fakes.h"
#include "hollmar/meta_ui/ambient_layer.h"
#include "hollmar/meta_ui/qt_meta_surface.h"
#include "hollmar/ports/virtual_scheduler.h"
#include "hollmar/style/frame.h"
#include "hollmar/style/palette.h"
#include "memory_store.h"

using namespace hollmar;
using namespace hollmar::metaui;

namespace {

struct Rig {
    VirtualScheduler clock;
    style::StyleKit kit{clock};
    QWidget window;
    std::vector<std::pair<QString, QString>> acted;
    ActFn act = [this](const QString& a, const QString& arg) { acted.push_back({a, arg}); };
    Rig() {
        window.resize(800, 600);
        window.show();
    }
};

MenuBarSeason winterSeason(int claimable) {
    return {"Winter", "Snow on the board", "snowflake", 12, claimable, MotifPalette::winter()};
}

QColor pixel(QWidget* w, QPoint at) {
    return w->grab().toImage().pixelColor(at * w->devicePixelRatioF());
}

}  // namespace

TEST(LayerText, ThousandsDaysAndShareText) {
    EXPECT_EQ(thousands(0), "0");
    EXPECT_EQ(thousands(999), "999");
    EXPECT_EQ(thousands(1200), "1,200");
    EXPECT_EQ(thousands(1234567), "1,234,567");
    EXPECT_EQ(thousands(-4500), "-4,500");
    EXPECT_EQ(daysLeftText(1), "1 day left");
    EXPECT_EQ(daysLeftText(0), "0 days left");
    EXPECT_EQ(daysLeftText(12), "12 days left");
    EXPECT_EQ(shareText("You win!", "hollmar"), "You win in hollmar. Can you beat me?");
    EXPECT_EQ(shareText("Draw", "hollmar"), "Draw in hollmar. Can you beat me?");
    EXPECT_EQ(shareText("Solved.", "hollmar"), "Solved in hollmar. Can you beat me?");
    EXPECT_EQ(shareText("Wow!!", "hollmar"), "Wow! in hollmar. Can you beat me?");
}

TEST(MoreGames, ChoiceOfTheDay) {
    std::vector<OtherGame> all;
    for (const char* id : {"a", "hollmar", "b", "c", "d", "e", "f"}) all.push_back({id, id, {}});
    auto ids = [](const std::vector<OtherGame>& games) {
        QStringList out;
        for (const auto& g : games) out << g.id;
        return out.join(",");
    };
    // L = 6 without this game; 20260101 mod 6 = 3: indexes 3, 0, 3 (repeat), 0 (repeat).
    EXPECT_EQ(ids(gamesOfTheDay(all, "hollmar", "2026-01-01")), "d,a");
    // The next day, 20260102 mod 6 = 4: 4, 1, 4, 1.
    EXPECT_EQ(ids(gamesOfTheDay(all, "hollmar", "2026-01-02")), "e,b");
    // Seven others: every third from d mod 7 = 2, all different.
    all.push_back({"g", "g", {}});
    EXPECT_EQ(ids(gamesOfTheDay(all, "hollmar", "2026-01-02")), "c,f,b,e");
    EXPECT_EQ(gamesOfTheDay(all, "hollmar", "2026-01-02").size(), 4u);
    EXPECT_TRUE(gamesOfTheDay({{"hollmar", "x", {}}}, "hollmar", "2026-01-02").empty());
    EXPECT_EQ(ids(gamesOfTheDay({{"a", "a", {}}, {"b", "b", {}}}, "hollmar", "2026-01-03")),
              "b,a");  // 20260103 % 2 = 1: 1, 0
}

TEST(MenuBar, SeasonButtonOnlyWithASeasonAndTheMarks) {
    Rig rig;
    MenuBarModel off;
    off.gems = 1200;
    auto* plain = new MenuBar(rig.kit, off, rig.act, &rig.window);
    plain->show();
    EXPECT_EQ(plain->seasonButton(), nullptr);
    EXPECT_EQ(plain->badge(), nullptr);
    EXPECT_EQ(plain->sizeHint().height(), 4 + 40 + 10);
    EXPECT_EQ(plain->gemCount()->text(), "1,200");
    EXPECT_EQ(plain->gemCount()->toolTip(), "Gems");
    EXPECT_FALSE(plain->dailyButton()->waiting());

    MenuBarModel on = off;
    on.season = winterSeason(3);
    on.dailyWaiting = true;
    auto* bar = new MenuBar(rig.kit, on, rig.act, &rig.window);
    bar->setGeometry(20, 20, 400 + 6, bar->sizeHint().height() + 2);
    bar->show();
    ASSERT_NE(bar->seasonButton(), nullptr);
    EXPECT_EQ(bar->sizeHint().height(), 4 + 64 + 8 + 40 + 10);
    EXPECT_EQ(bar->seasonButton()->line(), "Snow on the board · 12 days left");
    ASSERT_NE(bar->badge(), nullptr);
    EXPECT_EQ(bar->badge()->accessibleName(), "3");
    // The badge reaches 6 px past the button's top-right corner.
    const QRect button = bar->seasonButton()->geometry(), badge = bar->badge()->geometry();
    EXPECT_EQ(badge.right(), button.right() + 6);
    EXPECT_EQ(badge.top(), button.top() - 6);
    EXPECT_EQ(badge.height(), 22);
    EXPECT_TRUE(bar->dailyButton()->waiting());
    EXPECT_EQ(bar->dailyButton()->width(), bar->shopButton()->width());

    for (auto* c : std::initializer_list<style::ActionControl*>{
             bar->seasonButton(), bar->dailyButton(), bar->shopButton()})
        EXPECT_TRUE(c->trigger());
    const std::vector<std::pair<QString, QString>> want = {
        {"season", ""}, {"daily", ""}, {"shop", ""}};
    EXPECT_EQ(rig.acted, want);

    // The season button's gradient starts at the interface base colour.
    const QColor corner = pixel(bar->seasonButton(), QPoint(8, 8));
    EXPECT_LT(std::abs(corner.blue() - MotifPalette::winter().base.blue()), 30);
    // The red dot of the waiting gift.
    const QColor dot = pixel(bar->dailyButton(), QPoint(bar->dailyButton()->width() - 12, 10));
    EXPECT_EQ(dot, QColor(0xff, 0x4d, 0x5e));
    // The buttons keep their pictures between paints; taking the gift takes the dot away.
    bar->dailyButton()->setWaiting(false);
    EXPECT_NE(pixel(bar->dailyButton(), QPoint(bar->dailyButton()->width() - 12, 10)), dot);
    bar->dailyButton()->setWaiting(true);
    EXPECT_EQ(pixel(bar->dailyButton(), QPoint(bar->dailyButton()->width() - 12, 10)), dot);
}

TEST(MenuBar, TheWaitingGiftsRingShowsAllRoundTheButton) {
    Rig rig;
    QPalette black;
    black.setColor(QPalette::Window, Qt::black);
    rig.window.setPalette(black);
    rig.window.setAutoFillBackground(true);
    MenuBarModel model;
    model.dailyWaiting = true;
    auto* bar = new MenuBar(rig.kit, model, rig.act, &rig.window);
    // Placed as the menu's column places it: its slot, widened by the room it asks for.
    const QRect slot(100, 100, 400, bar->sizeHint().height());
    bar->setGeometry(slot.marginsAdded(style::overflowOf(bar)));
    bar->show();
    const QRect button(bar->mapTo(&rig.window, QPoint(0, 0)) + bar->dailyButton()->pos(),
                       bar->dailyButton()->size());
    EXPECT_EQ(button.left(), slot.left()) << "the button keeps its place in the column";
    const QImage shot = rig.window.grab().toImage();
    auto gold = [&](QPoint at) {
        const QColor c = shot.pixelColor(at * rig.window.devicePixelRatioF());
        return c.red() > 40 && c.red() > c.blue() + 20;
    };
    const int midY = button.center().y(), midX = button.center().x();
    EXPECT_TRUE(gold(QPoint(button.left() - 2, midY))) << "left";
    EXPECT_TRUE(gold(QPoint(button.right() + 2, midY))) << "right";
    EXPECT_TRUE(gold(QPoint(midX, button.top() - 2))) << "above";
    EXPECT_TRUE(gold(QPoint(midX, button.bottom() + 2))) << "below";
    // Nothing beyond the ring's reach.
    EXPECT_FALSE(gold(QPoint(button.left() - 6, midY)));
}

TEST(LayerToasts, AtMostTwoEachGoneAfter3100ms) {
    Rig rig;
    auto* toasts = new LayerToasts(rig.kit, &rig.window);
    toasts->toast("one");
    rig.clock.advance(1000);
    toasts->toast("two");
    rig.clock.advance(500);
    toasts->toast("three");  // the oldest goes first
    EXPECT_EQ(toasts->texts(), QStringList({"two", "three"}));
    EXPECT_DOUBLE_EQ(toasts->toastRect(0).top(), 12);
    EXPECT_NEAR(toasts->toastRect(1).top(), toasts->toastRect(0).bottom() + 6, 1e-9);
    EXPECT_NEAR(toasts->toastRect(0).center().x(), 400, 1);
    EXPECT_TRUE(toasts->testAttribute(Qt::WA_TransparentForMouseEvents));

    rig.clock.advance(2300);  // "two" is 200 ms into its fade
    EXPECT_NEAR(toasts->toastOpacity(0), 0.5, 1e-9);
    EXPECT_NEAR(toasts->toastRect(0).top(), 12 - 4, 1e-9);
    EXPECT_DOUBLE_EQ(toasts->toastOpacity(1), 1);
    rig.clock.advance(300);  // 3,100 ms after "two"
    EXPECT_EQ(toasts->texts(), QStringList({"three"}));
    rig.clock.advance(500);
    EXPECT_EQ(toasts->count(), 0);
    EXPECT_FALSE(toasts->isVisible());

    // At most 460 px wide, and 92 % of a narrow window.
    toasts->toast(QString("long words ").repeated(40));
    EXPECT_LE(toasts->toastRect(0).width(), 460);
    rig.window.resize(300, 600);
    EXPECT_LE(toasts->toastRect(0).width(), 276 + 1e-9);
}

TEST(LayerPanel, ShowsOneViewClosesOnTheBackdropAndScrolls) {
    Rig rig;
    auto* panel = new LayerPanel(&rig.window);
    int closes = 0;
    panel->onBackdrop = [&] { ++closes; };
    auto* content = new QWidget;
    content->setMinimumHeight(2000);
    panel->showView("shop", content);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->view(), "shop");
    EXPECT_EQ(panel->geometry(), rig.window.rect());
    // Taller than the window: the view fills it less 12 px each side and scrolls.
    EXPECT_EQ(panel->viewRect().height(), 600 - 24);
    EXPECT_EQ(panel->viewRect().top(), 12);
    EXPECT_GT(panel->scrollArea()->verticalScrollBar()->maximum(), 0);

    QTest::mouseClick(panel, Qt::LeftButton, {}, panel->viewRect().center());
    EXPECT_EQ(closes, 0);
    QTest::mouseClick(panel, Qt::LeftButton, {}, QPoint(3, 3));
    EXPECT_EQ(closes, 1);
    // The backdrop is the dark "#05081299" over what lies below.
    EXPECT_EQ(pixel(&rig.window, QPoint(2, 2)).alpha(), 255);

    auto* small = new QWidget;
    small->setMinimumHeight(100);
    small->setMaximumHeight(100);
    panel->showView("daily", small);
    EXPECT_EQ(panel->content(), small);
    EXPECT_EQ(panel->viewRect().height(), 100);
    EXPECT_EQ(panel->viewRect().top(), 250);
    panel->clear();
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(panel->content(), nullptr);
}

TEST(LayerPanel, HeaderHasTitleGemsAndClose) {
    Rig rig;
    QWidget* header = viewHeader(rig.kit, "Shop", 4500, rig.act);
    header->setParent(&rig.window);
    header->show();
    auto* title = header->findChild<QWidget*>("title");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->accessibleName(), "Shop");
    auto* gems = header->findChild<GemCount*>();
    ASSERT_NE(gems, nullptr);
    EXPECT_EQ(gems->text(), "4,500");
    auto* close = header->findChild<CloseButton*>();
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->accessibleName(), "Close");
    EXPECT_EQ(close->size(), QSize(38, 38));
    EXPECT_TRUE(close->trigger());
    EXPECT_EQ(rig.acted.back().first, "close");
}

TEST(Notice, CoversEverythingAndTurnsOncePerSecond) {
    Rig rig;
    auto* notice = new Notice(rig.kit, "Updating hollmar", &rig.window);
    EXPECT_EQ(notice->geometry(), rig.window.rect());
    EXPECT_DOUBLE_EQ(notice->spinnerAngle(), 0);
    rig.clock.advance(250);
    EXPECT_NEAR(notice->spinnerAngle(), 90, 1e-9);
    rig.clock.advance(1000);
    EXPECT_NEAR(notice->spinnerAngle(), 90, 1e-6);
    EXPECT_EQ(pixel(&rig.window, QPoint(2, 2)).alpha(), 255);
}

TEST(ResultAdditions, ShareButtonAndStrip) {
    Rig rig;
    ShareButton share(rig.kit, shareText("You win!", "hollmar"));
    EXPECT_EQ(share.action(), "share");
    EXPECT_EQ(share.argument(), "You win in hollmar. Can you beat me?");
    EXPECT_EQ(share.accessibleName(), "Challenge a friend");
    EXPECT_EQ(share.sizeHint().height(), 46);

    EXPECT_EQ(moreGamesStrip(rig.kit, {}, rig.act), nullptr);
    QWidget* strip =
        moreGamesStrip(rig.kit, {{"a", "Alpha", {}}, {"b", "Beta", QColor(Qt::red)}}, rig.act);
    ASSERT_NE(strip, nullptr);
    strip->setParent(&rig.window);
    strip->show();
    const auto buttons = strip->findChildren<GameButton*>();
    ASSERT_EQ(buttons.size(), 2);
    EXPECT_EQ(buttons[1]->argument(), "b");
    EXPECT_TRUE(buttons[1]->trigger());
    EXPECT_EQ(rig.acted.back(), std::make_pair(QString("game"), QString("b")));
    EXPECT_EQ(strip->findChild<QWidget*>("heading")->accessibleName(), "More orvane games");
}

TEST(LayerPanel, LiesOverTheParticles) {
    Rig rig;
    QPalette black;
    black.setColor(QPalette::Window, Qt::black);
    rig.window.setPalette(black);
    rig.window.setAutoFillBackground(true);
    auto* ambient = new AmbientLayer(
        rig.clock, [] { return 0.5; }, [] { return false; }, &rig.window);
    auto* panel = new LayerPanel(&rig.window);
    ambient->set("snow", MotifPalette::winter(), true);
    rig.clock.advance(20);
    const QPoint c = ambient->drawn()[0].centre.toPoint();
    const QColor bare = pixel(&rig.window, c);
    panel->showView("daily", new QWidget);
    rig.clock.advance(20);
    const QColor dimmed = pixel(&rig.window, ambient->drawn()[0].centre.toPoint());
    EXPECT_LT(dimmed.red(), bare.red() / 2) << "the panel's backdrop dims the particles";
}

namespace {

// The layer's surface in the window, driven by a real layer controller at mid-Winter.
struct SurfaceRig : Rig {
    hollmar::testing::MemoryStore store;
    meta::testing::FixedClock date{"2027-01-20"};
    WebService web{"https://service.test", "https://site.test", "https://share.test/send"};
    int closes = 0;
    QtMetaSurface surface{QtMetaSurfaceDeps{
        kit, window, clock, [] { return 0.5; },
        [](QObject*, std::function<void(bool)> answer) { answer(false); }, {}, nullptr, nullptr}};
    std::unique_ptr<meta::MetaController> layer;

    SurfaceRig() {
        window.resize(900, 700);
        layer = std::make_unique<meta::MetaController>(
            meta::MetaDeps{store, clock, date, nullptr, web, surface, {}});
        MetaOptions o = meta::testing::hollmarOptions();
        o.onClose = [this] { ++closes; };
        layer->init(o);
    }
};

// Index among the window's children: later ones lie above earlier ones.
int depth(QWidget& window, QWidget* w) {
    return int(window.children().indexOf(w));
}

TEST(QtMetaSurface, PartsLieInTheirOrderAndTheNoticeOverAll) {
    SurfaceRig rig;
    ASSERT_NE(rig.surface.ambient(), nullptr);
    EXPECT_EQ(rig.surface.ambient()->kind(), "snow") << "Winter's effect runs from the start";
    EXPECT_LT(depth(rig.window, rig.surface.ambient()), depth(rig.window, rig.surface.panel()));
    EXPECT_LT(depth(rig.window, rig.surface.panel()), depth(rig.window, rig.surface.toasts()));
    rig.layer->notice("Updating hollmar");
    ASSERT_NE(rig.surface.noticeWidget(), nullptr);
    EXPECT_GT(depth(rig.window, rig.surface.noticeWidget()),
              depth(rig.window, rig.surface.toasts()));
    rig.surface.noticeDown();
    EXPECT_EQ(rig.surface.noticeWidget(), nullptr);
}

TEST(QtMetaSurface, TheEffectWaitsForTheDesktopsAnswerOnMotion) {
    Rig rig;
    hollmar::testing::MemoryStore store;
    meta::testing::FixedClock date{"2027-01-20"};
    WebService web{"https://service.test", "https://site.test", "https://share.test/send"};
    std::function<void(bool)> answer;
    QObject* asked = nullptr;
    int asks = 0;
    QtMetaSurface surface{QtMetaSurfaceDeps{rig.kit,
                                            rig.window,
                                            rig.clock,
                                            [] { return 0.5; },
                                            [&](QObject* context, std::function<void(bool)> a) {
                                                ++asks;
                                                asked = context;
                                                answer = std::move(a);
                                            },
                                            {},
                                            nullptr,
                                            nullptr}};
    meta::MetaController layer(meta::MetaDeps{store, rig.clock, date, nullptr, web, surface});
    layer.init(meta::testing::hollmarOptions());
    EXPECT_EQ(asks, 1) << "asked once, while the layer starts";
    ASSERT_TRUE(answer);
    EXPECT_EQ(asked, surface.ambient());
    EXPECT_FALSE(surface.ambient()->running());
    rig.clock.advance(500);
    EXPECT_EQ(surface.ambient()->frames(), 0u);
    answer(false);
    EXPECT_EQ(surface.ambient()->kind(), "snow");
    EXPECT_TRUE(surface.ambient()->running());
    // Its answer stands: views opened and closed and time passing ask nothing more.
    layer.open("daily");
    layer.close();
    rig.clock.advance(2000);
    EXPECT_GT(surface.ambient()->frames(), 0u);
    EXPECT_EQ(asks, 1);
}

TEST(QtMetaSurface, PanelFollowsTheControllerAndItsViewBuilder) {
    SurfaceRig rig;
    // Without views, the panel still shows the view's header.
    rig.layer->open("daily");
    EXPECT_EQ(rig.surface.openView(), "daily");
    EXPECT_TRUE(rig.surface.panelTexts().contains("Daily gift"));

    // A builder's content is built afresh on every open and after every action.
    int builds = 0;
    rig.surface.setViewBuilder([&](const QString& view, const ViewContext& context) -> QWidget* {
        ++builds;
        auto* content = new QWidget;
        auto* label = new QLabel(
            QStringLiteral("%1 %2").arg(view).arg(context.layer.wallet()->record().gems), content);
        label->setAccessibleName(label->text());
        return content;
    });
    const long long gems = rig.layer->wallet()->record().gems;
    rig.layer->open("daily");
    EXPECT_EQ(builds, 1);
    EXPECT_EQ(rig.surface.panelTexts(), QStringList{QStringLiteral("daily %1").arg(gems)});
    rig.surface.act("take-daily", {});
    EXPECT_EQ(builds, 2);
    EXPECT_EQ(rig.surface.panelTexts(), QStringList{QStringLiteral("daily %1").arg(gems + 10)});
    EXPECT_EQ(rig.surface.toastTexts(), QStringList{"+10 gems"});

    // The menu bar's snapshot: gems, the daily mark gone, the season with nothing to claim
    // yet (5 points of Winter's 10 for the first tier).
    const MenuBarModel bar = rig.surface.menuBarModel();
    EXPECT_EQ(bar.gems, gems + 10);
    EXPECT_FALSE(bar.dailyWaiting);
    ASSERT_TRUE(bar.season.has_value());
    EXPECT_EQ(bar.season->name, "Winter");
    EXPECT_EQ(bar.season->claimable, 0);

    // A press on the backdrop closes the panel through the controller (the game hears it).
    QTest::mouseClick(rig.surface.panel(), Qt::LeftButton, {}, QPoint(3, 3));
    EXPECT_EQ(rig.surface.openView(), "");
    EXPECT_FALSE(rig.surface.panelOpen());
    EXPECT_EQ(rig.closes, 1);
    // Nothing is rebuilt while the panel is closed.
    rig.surface.rebuildPanel();
    EXPECT_EQ(builds, 2);
}

}  // namespace
