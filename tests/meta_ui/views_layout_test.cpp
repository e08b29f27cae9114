// Every view and tab inside the real panel in small, middle and large windows: no wider than
// its limit, grids with as many columns of at least 118 px as fit, nothing cut off or
// overlapping, and a scroll bar exactly when the view is taller than the window allows.
#include <QScrollArea>
#include <QScrollBar>

#include "../meta/layer_fakes.h"
#include "hollmar/meta_ui/layer_panel.h"
#include "hollmar/meta_ui/qt_meta_surface.h"
#include "hollmar/style/frame.h"
#include "views_fixture.h"

namespace hollmar::metaui::test {
namespace {

struct Scene {
    const char* name;
    const char* view;
    std::string day;
    QString tab;
    bool playing;
};

// Half-way through a season with claims, waiting rewards, looks in use and a key.
meta::WalletRecord playing() {
    meta::WalletRecord r = freshRecord();
    r.gems = 123456;
    r.inv.insert(r.inv.end(), {"winter-board", "candy-board", "fx-autumn", "spring-board-deluxe"});
    r.eq["board"] = "candy-board";
    r.fx = "fx-autumn";
    r.daily = {"2027-01-19", 6, 6};
    r.seasons["winter-2026"] = {150, {0, 1, 2}, {1}};
    return r;
}

// Widgets whose painting must fit their box: text and the controls' labels.
void expectContentFits(QWidget* w, const std::string& where) {
    if (auto* t = qobject_cast<style::StyledText*>(w))
        EXPECT_GE(t->height(), t->heightForWidth(t->width()))
            << where << " text " << t->text().toStdString();
    if (auto* b = qobject_cast<SmallButton*>(w))
        EXPECT_GE(b->width(), b->sizeHint().width())
            << where << " button " << b->label().toStdString();
    if (auto* p = qobject_cast<PillChoice*>(w))
        EXPECT_GE(p->width(), p->sizeHint().width())
            << where << " pill " << p->label().toStdString();
    if (auto* g = qobject_cast<style::TileGrid*>(w)) {
        const int cols = g->columnsFor(g->width());
        const double colW = double(g->width() - 8 * (cols - 1)) / cols;
        if (g->width() >= 118) EXPECT_GE(colW, 118 - 0.5) << where;
        EXPECT_GT((cols + 1) * 118 + cols * 8, g->width()) << where << ": room for one more column";
        for (QWidget* t : g->tiles()) EXPECT_NEAR(t->width(), colW, 1) << where;
    }
}

// Every visible child inside its parent and clear of its visible siblings, all the way down.
void expectLaidOut(QWidget* parent, const std::string& where) {
    std::vector<QWidget*> kids;
    for (QObject* o : parent->children())
        if (auto* w = qobject_cast<QWidget*>(o); w && w->isVisibleTo(parent) && !w->isWindow())
            kids.push_back(w);
    for (std::size_t i = 0; i < kids.size(); ++i) {
        QWidget* k = kids[i];
        const std::string name =
            where + "/" + k->metaObject()->className() + ":" + k->accessibleName().toStdString();
        EXPECT_TRUE(parent->rect().contains(k->geometry()))
            << name << " cut off: " << k->geometry().x() << "," << k->geometry().y() << " "
            << k->width() << "x" << k->height() << " in " << parent->width() << "x"
            << parent->height();
        for (std::size_t j = i + 1; j < kids.size(); ++j)
            EXPECT_FALSE(k->geometry().intersects(kids[j]->geometry()))
                << name << " overlaps " << kids[j]->metaObject()->className();
        expectContentFits(k, name);
        expectLaidOut(k, name);
    }
}

TEST_F(ViewsTest, EveryViewFitsSmallMiddleAndLargeWindows) {
    const std::vector<Scene> scenes = {
        {"daily", "daily", "2027-01-20", "", true},
        {"season fresh", "season", "2026-12-01", "", false},
        {"season playing", "season", "2027-01-20", "", true},
        {"no season", "season", "2028-02-29", "", true},
        {"looks", "shop", "2027-01-20", "looks", true},
        {"seasons tab", "shop", "2027-01-20", "season", true},
        {"seasons tab, no season", "shop", "2028-02-29", "season", true},
        {"effects", "shop", "2027-01-20", "fx", true},
        {"key", "shop", "2027-01-20", "key", false},
    };
    for (const QSize size : {QSize(360, 520), QSize(1100, 800), QSize(1920, 1080)}) {
        for (const Scene& s : scenes) {
            const std::string where = std::string(s.name) + " at " + std::to_string(size.width()) +
                                      "x" + std::to_string(size.height());
            SCOPED_TRACE(where);
            ViewModel m = at(s.playing ? playing() : freshRecord(), s.day);
            m.shopTab = s.tab;
            m.windowWidth = size.width();
            QWidget window;
            window.setAttribute(Qt::WA_DontShowOnScreen);
            window.resize(size);
            auto* panel = new LayerPanel(&window);
            panel->showView(s.view, buildView(kit, s.view, m, {}), viewMaxWidth(s.view, m));
            window.show();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            QCoreApplication::processEvents();

            const int limit = viewMaxWidth(s.view, m);
            const QRect view = panel->viewRect();
            EXPECT_EQ(view.width(), std::min(limit, size.width() - 24));
            EXPECT_NEAR(2 * view.left() + view.width(), size.width(), 1);  // centred
            QScrollArea* scroll = panel->scrollArea();
            QWidget* content = panel->content();
            const int tall = content->heightForWidth(view.width());
            const bool scrolls = tall > size.height() - 24;
            EXPECT_EQ(scroll->verticalScrollBar()->maximum() > 0, scrolls) << tall;
            if (!scrolls) EXPECT_EQ(view.height(), tall);
            EXPECT_EQ(content->width(), view.width()) << "the scroll bar takes no width";
            EXPECT_EQ(content->mapTo(&window, QPoint(0, 0)).x(), view.left());
            EXPECT_EQ(content->height(), content->heightForWidth(content->width()));
            expectLaidOut(content, s.name);
        }
    }
}

// The real views in the layer's surface, driven by a real layer controller in an 800 px high
// window, where the season view and the Looks tab scroll.
TEST_F(ViewsTest, AnActionKeepsTheReadingPlaceWhileOpeningOrATabStartsAtTheTop) {
    QWidget window;
    window.setAttribute(Qt::WA_DontShowOnScreen);
    window.resize(1100, 800);
    window.show();
    testing::MemoryStore store;
    meta::testing::FixedClock date{"2027-01-20"};
    const WebService web{"https://service.test", "https://site.test", "https://share.test/send"};
    QtMetaSurface surface{QtMetaSurfaceDeps{
        kit, window, scheduler, [] { return 0.5; },
        [](QObject*, std::function<void(bool)> answer) { answer(false); }, {}, nullptr, nullptr}};
    meta::MetaController layer(meta::MetaDeps{store, scheduler, date, nullptr, web, surface});
    layer.init(meta::testing::hollmarOptions());
    surface.setViewBuilder([&](const QString& view, const ViewContext& context) -> QWidget* {
        ViewModel m = viewModelOf(context.layer);
        m.shopTab = QString::fromStdString(context.layer.shopTab());
        m.windowWidth = window.width();
        return buildView(context.kit, view, m, context.act);
    });
    layer.wallet()->addPoints(layer.season()->key, 330);  // every tier reached
    layer.wallet()->give(meta::Reward::ofGems(100000));

    QScrollBar* bar = surface.panel()->scrollArea()->verticalScrollBar();
    // Half-way down: a view that jumped to its end or its top would be told from one that
    // kept its place.
    auto scrollDown = [&] {
        EXPECT_GT(bar->maximum(), 100) << "the view scrolls in this window";
        bar->setValue(bar->maximum() / 2);
        return bar->value();
    };
    // Claims far down the track.
    layer.open("season");
    int place = scrollDown();
    for (const char* claim : {"5:f", "7:p", "9:f"}) {
        SCOPED_TRACE(claim);
        const int claimable =
            int(layer.wallet()->claimable(layer.season()->key, layer.track()).size());
        surface.act("claim", claim);
        ASSERT_EQ(int(layer.wallet()->claimable(layer.season()->key, layer.track()).size()),
                  claimable - 1);
        EXPECT_EQ(bar->value(), place);
    }
    layer.open("season");
    EXPECT_EQ(bar->value(), 0) << "opening a view starts at its top";

    // Buying and using looks further down the Looks tab.
    layer.openShop("looks");
    EXPECT_EQ(bar->value(), 0);
    place = scrollDown();
    std::vector<std::string> shopLooks;
    for (const meta::CosmeticItem& item : layer.items())
        if (item.style == "shop") shopLooks.push_back(item.id);
    ASSERT_GE(shopLooks.size(), 2u);
    surface.act("buy", QString::fromStdString(shopLooks.back()));
    ASSERT_TRUE(layer.wallet()->owns(shopLooks.back()));
    EXPECT_EQ(bar->value(), place);
    place = scrollDown();
    surface.act("equip", "supporter-pieces");
    EXPECT_EQ(layer.wallet()->record().eq.at("pieces"), "supporter-pieces");
    EXPECT_EQ(bar->value(), place);

    // Another tab is another page.
    surface.act("tab", "season");
    EXPECT_EQ(layer.shopTab(), "season");
    EXPECT_EQ(bar->value(), 0) << "switching tabs starts at the top";
}

}  // namespace
}  // namespace hollmar::metaui::test
