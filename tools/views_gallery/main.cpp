// Writes pictures of the reward panel's views into a folder so they can be looked at: each
// view and shop tab for a few players, in and out of season, inside the panel of a window
// of each size given (<folder>/<W>x<H>/<name>.png) and whole at the width that window gives
// the view (<folder>/<W>x<H>/whole/<name>.png).
#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QScrollArea>
#include <cstdio>
#include <map>

#include "hollmar/meta_ui/layer_panel.h"
#include "hollmar/meta_views/reward_views.h"
#include "hollmar/ports/virtual_scheduler.h"
#include "hollmar/meta/seasons.h"
#include "hollmar/meta/wallet.h"

using namespace hollmar;
using namespace hollmar::metaui;

namespace {

// Keeps entries in memory only, so building a sample player neither reads nor leaves behind saved
// data.
class MemoryStore final : public KeyValueStore {
  public:
    std::optional<std::string> get(const std::string& key) override {
        auto it = entries_.find(key);
        if (it == entries_.end()) return std::nullopt;
        return it->second;
    }
    bool set(const std::string& key, const std::string& value) override {
        entries_[key] = value;
        return true;
    }
    bool remove(const std::string& key) override { return entries_.erase(key) > 0; }
    std::vector<std::string> keys() override { return {}; }

  private:
    std::map<std::string, std::string> entries_;
};

// name becomes the picture's file name, view selects what buildView() makes. The model is a copy,
// so changing one scene leaves the others alone.
struct Scene {
    QString name;
    QString view;
    ViewModel model;
};

// A player who starts today: only the supporter set, as the layer gives it at start.
meta::WalletRecord freshPlayer() {
    MemoryStore store;
    meta::Wallet w(store, "hollmar");
    for (const std::string& id : meta::supporterItemIds()) w.give(meta::Reward::ofItem(id));
    // The record is returned by value and so outlives the store and wallet, which end with this
    // function.
    return w.record();
}

// Half-way through Winter: gems, claims on both columns, two tiers waiting, a shop board
// in use, an effect of another season chosen, a golden effect and deluxe look of Spring.
meta::WalletRecord playingPlayer() {
    meta::WalletRecord r = freshPlayer();
    r.gems = 1240;
    for (const char* id : {"winter-board", "candy-board", "spring-board-deluxe", "fx-spring-gold",
                           "fx-autumn", "winter-board-deluxe"})
        r.inv.push_back(id);
    r.eq["board"] = "candy-board";
    r.eq["fx"] = "fx-autumn";
    r.fx = "fx-autumn";
    // Dated the day before the main viewing day in main(), so the daily reward is still open
    // there.
    r.daily = {"2027-01-19", 3, 10};
    r.seasons["winter-2026"] = {150, {0, 1, 2}, {1}};
    return r;
}

}  // namespace

int main(int argc, char** argv) {
    // Must come before the QApplication is constructed, which picks its platform then. Offscreen
    // drawing needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: hollmar-views-gallery <folder> [WxH ...]\n");
        return 2;
    }
    std::vector<QSize> sizes;
    for (int i = 2; i < argc; ++i) {
        const QStringList wh = QString(argv[i]).split('x');
        // An argument that does not split into exactly two parts at "x" is skipped; if no size
        // remains, the three below are used.
        if (wh.size() == 2) sizes.emplace_back(wh[0].toInt(), wh[1].toInt());
    }
    if (sizes.empty()) sizes = {{360, 520}, {1100, 800}, {1920, 1080}};

    VirtualScheduler scheduler;
    style::StyleKit kit(scheduler);
    // A missing font is only reported; the pictures are still made, but their text looks
    // different.
    if (!kit.fonts().registerFromFolder(QStringLiteral(HOLLMAR_FONT_DIR)))
        std::fprintf(stderr, "font not found in %s; using the system font\n", HOLLMAR_FONT_DIR);

    const meta::SeasonsFile& file = meta::builtInSeasonsFile();
    // Fixed days instead of today's date keep the pictures comparable from run to run.
    const std::string inSeason = "2027-01-20";  // Winter, 40 days left
    const std::string noSeason = "2032-02-29";  // a leap day between Winter and Spring
    auto at = [&](const meta::WalletRecord& r, const std::string& day) {
        return viewModelAt(r, file, gameSlots(), day);
    };

    std::vector<Scene> scenes;
    auto fresh = at(freshPlayer(), inSeason);
    auto playing = at(playingPlayer(), inSeason);
    scenes.push_back({"daily-ready", "daily", playing});
    auto claimed = playing;
    // Dated the viewing day itself, which turns the waiting reward of the scene before into a
    // claimed one.
    claimed.wallet.daily = {inSeason, 4, 11};
    scenes.push_back({"daily-claimed", "daily", claimed});
    auto week = fresh;
    week.wallet.daily = {inSeason, 0, 7};
    scenes.push_back({"daily-day7-taken", "daily", week});
    scenes.push_back({"season-fresh", "season", fresh});
    scenes.push_back({"season-playing", "season", playing});
    auto oneLeft = playing;
    oneLeft.wallet.seasons["winter-2026"] = {330, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, {1, 3, 5, 7}};
    scenes.push_back({"season-one-reward-left", "season", oneLeft});
    scenes.push_back({"season-last-day", "season", at(freshPlayer(), "2027-11-30")});
    scenes.push_back({"season-event-tomorrow", "season", at(freshPlayer(), "2027-10-19")});
    // Driven by the shop's own list, so a tab added there gets its picture without a change here.
    for (const ShopTab& t : shopTabs()) {
        auto m = playing;
        m.shopTab = t.id;
        scenes.push_back({QStringLiteral("shop-%1").arg(t.id), "shop", m});
    }
    auto keyed = playing;
    keyed.shopTab = "key";
    keyed.playerKey = QStringLiteral("ORV-7QK2M-XW4PT-9HBD3-KF6NA");
    scenes.push_back({"shop-key-on", "shop", keyed});
    auto out = at(playingPlayer(), noSeason);
    scenes.push_back({"out-season", "season", out});
    scenes.push_back({"out-daily", "daily", out});
    for (const char* tab : {"looks", "season", "fx"}) {
        auto m = out;
        m.shopTab = tab;
        scenes.push_back({QStringLiteral("out-shop-%1").arg(tab), "shop", m});
    }

    // The views are only painted and receive no clicks, so an empty action function will do.
    const ActFn none;
    const QDir root(QString::fromLocal8Bit(argv[1]));
    for (const QSize& size : sizes) {
        const QString sub = QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
        QDir dir(root.filePath(sub));
        // mkpath() creates missing parents as well, so this one call makes both the size folder
        // and the "whole" folder in it.
        dir.mkpath("whole");
        for (Scene& s : scenes) {
            // Set before the view is built and measured, since both calls below take the model.
            // The scenes are reused, so each size overwrites the last one's value.
            s.model.windowWidth = size.width();
            QWidget window;
            window.resize(size);
            window.setStyleSheet("background: #131824;");
            // The window owns the panel as its child and deletes it at the end of each round.
            auto* panel = new LayerPanel(&window);
            panel->setStyleSheet("background: transparent;");
            panel->showView(s.view, buildView(kit, s.view, s.model, none),
                            viewMaxWidth(s.view, s.model));
            window.show();
            // Delivers the pending layout requests now; otherwise the grab could catch widgets
            // that have not reached their final places.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            QCoreApplication::processEvents();
            const QString shot = dir.filePath(s.name + ".png");
            window.grab().save(shot);
            std::printf("%s\n", qPrintable(shot));

            // The whole view at the width this window gives it.
            QWidget* whole = buildView(kit, s.view, s.model, none);
            // The view's own maximum or the window less 24 pixels, whichever is smaller: a 360
            // pixel window allows at most 336.
            const int w = std::min(viewMaxWidth(s.view, s.model), size.width() - 24);
            // The height follows from the width, so the picture shows the full length that the
            // panel would have to scroll.
            whole->resize(w, whole->heightForWidth(w));
            // Lets show() run the usual layout and styling steps without putting a window on a
            // screen.
            whole->setAttribute(Qt::WA_DontShowOnScreen);
            whole->show();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            QImage img(whole->size(), QImage::Format_ARGB32_Premultiplied);
            // The same colour as the window's "#131824" above, so both kinds of picture have the
            // same ground.
            img.fill(QColor(0x13, 0x18, 0x24));
            // Only the children are drawn; the widget's own window background is left out, as it
            // would cover the fill.
            whole->render(&img, QPoint(), QRegion(), QWidget::DrawChildren);
            img.save(dir.filePath("whole/" + s.name + ".png"));
            // Built without a parent, so nothing else deletes it.
            delete whole;
        }
    }
    return 0;
}
