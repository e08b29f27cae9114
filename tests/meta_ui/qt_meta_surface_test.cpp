// The layer's surface in a window, driven by a real layer controller: the order its parts
// lie in, the panel following the controller (a view builder's content, a rebuild after an
// action, the backdrop closing it), the menu bar's snapshot of the wallet, and the notice.
#include "hollmar/meta_ui/qt_meta_surface.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QTest>

#include "../meta/layer_fakes.h"
#include "hollmar/ports/virtual_scheduler.h"
#include "memory_store.h"

using namespace hollmar;
using namespace hollmar::metaui;

namespace {

struct Rig {
    VirtualScheduler clock;
    style::StyleKit kit{clock};
    QWidget window;
    hollmar::testing::MemoryStore store;
    meta::testing::FixedClock date{"2027-01-20"};  // mid-Winter
    WebService web{"https://service.test", "https://site.test", "https://share.test/send"};
    std::vector<std::string> copied;
    int closes = 0;
    QtMetaSurface surface{QtMetaSurfaceDeps{kit,
                                            window,
                                            clock,
                                            [] { return 0.5; },
                                            [] { return false; },
                                            {},
                                            nullptr,
                                            [this](const std::string& text) {
                                                copied.push_back(text);
                                                return true;
                                            }}};
    std::unique_ptr<meta::MetaController> layer;

    Rig() {
        window.resize(900, 700);
        window.show();
        layer = std::make_unique<meta::MetaController>(
            meta::MetaDeps{store, clock, date, nullptr, web, surface, {}});
        MetaOptions o;
        o.game = "hollmar";
        o.title = "hollmar";
        o.slotList = {{"board", "Boards", "board"}, {"pieces", "Piece colors", "piece set"}};
        o.onClose = [this] { ++closes; };
        layer->init(o);
    }
};

// Index among the window's children: later ones lie above earlier ones.
int depth(QWidget& window, QWidget* w) {
    return int(window.children().indexOf(w));
}

TEST(QtMetaSurface, PartsLieInTheirOrderAndTheNoticeOverAll) {
    Rig rig;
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

TEST(QtMetaSurface, PanelFollowsTheControllerAndItsViewBuilder) {
    Rig rig;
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
