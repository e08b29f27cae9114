// Writes pictures of the rewards layer's drawings into a folder: every motif, every tile
// style, and one frame of every ambient effect. Time runs on a virtual clock and the
// random source is seeded, so the pictures are the same on every run.
#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QVBoxLayout>
#include <cstdio>
#include <memory>
#include <random>

#include "hollmar/meta_ui/ambient_layer.h"
#include "hollmar/meta_ui/layer_panel.h"
#include "hollmar/meta_ui/layer_toasts.h"
#include "hollmar/meta_ui/menu_bar.h"
#include "hollmar/meta_ui/more_games.h"
#include "hollmar/meta_ui/notice.h"
#include "hollmar/meta_ui/share_button.h"
#include "hollmar/meta_ui/motifs.h"
#include "hollmar/ports/virtual_scheduler.h"
#include "hollmar/style/kit.h"
#include "hollmar/style/palette.h"

using namespace hollmar;
using namespace hollmar::metaui;

namespace {

// Draws the rewards layer's motifs, tiles, effects and widgets off screen and stores each picture
// as a PNG in one folder. main sets that folder before it calls the four drawing functions, which
// all hand their finished images to save. Motifs, tiles and effects are painted straight into an
// image from blank, while the widgets are put in a window and grabbed from it. Each effect and
// each widget scene has its own clock, which the code here moves by hand, so scenes don't affect
// each other's timing.
QDir out;
const QColor BG(0x13, 0x18, 0x24);

// A picture that cannot be written is reported on stderr and the run goes on with the next one;
// the paths on stdout are those that were written.
void save(const QImage& img, const QString& name) {
    const QString path = out.filePath(name + ".png");
    if (!img.save(path))
        std::fprintf(stderr, "could not write %s\n", qPrintable(path));
    else
        std::printf("%s\n", qPrintable(path));
}

// w and h are logical units: 120 x 120 at a dpr of 2 gives 240 x 240 pixels, while a painter on
// the image still works in 0 to 120.
QImage blank(int w, int h, double dpr, const QColor& fill = BG) {
    QImage img(int(w * dpr), int(h * dpr), QImage::Format_ARGB32_Premultiplied);
    img.setDevicePixelRatio(dpr);
    img.fill(fill);
    return img;
}

struct NamedPalette {
    const char* name;
    MotifPalette p;
};

// Order matters: effects() picks palettes by index and tiles() draws one row for each, so a new
// palette belongs at the end.
const std::vector<NamedPalette>& palettes() {
    static const std::vector<NamedPalette> list = {
        {"winter", MotifPalette::winter()},
        {"spring", MotifPalette::fromHex("#e889b5", "#5a1f45", "#ffe6f2", "#ffd166", "#fff2b3")},
        {"autumn", MotifPalette::fromHex("#c8641e", "#3a1a08", "#ffe2b8", "#e84a2a", "#ffd27a")},
        {"night", MotifPalette::fromHex("#1c2f5c", "#05060c", "#5b8fd6", "#9fd8ff", "#ffffff")},
        {"gold", MotifPalette::fromHex("#e0a225", "#3a2606", "#fff4d6", "#ffe48a", "#fff1b8")},
    };
    return list;
}

// Each motif large, in two colours, on the background; then a sheet of all of them.
void motifs() {
    const double dpr = 2;
    const MotifPalette w = MotifPalette::winter();
    for (const QString& name : motifNames()) {
        QImage img = blank(120, 120, dpr);
        QPainter g(&img);
        drawMotif(g, name, 60, 60, 48, w.light, QColor(0xff, 0x9f, 0x43));
        // The painter must be finished with the image before the image is saved.
        g.end();
        save(img, "motif-" + name);
    }
    // Room for 13 motifs in cells 80 wide, with centres at 40 + 80 * i, so the last (i = 12) sits
    // at 1000 of 1040. A longer motifNames() would run off the right edge unless the 13 here and
    // in tiles() grows too.
    QImage sheet = blank(13 * 80, 2 * 80, dpr);
    QPainter g(&sheet);
    for (int i = 0; i < motifNames().size(); ++i) {
        drawMotif(g, motifNames()[i], 40 + 80 * i, 40, 30, w.light, w.accent);
        g.setOpacity(0.5);  // the same at half opacity
        drawMotif(g, motifNames()[i], 40 + 80 * i, 120, 30, w.light, w.accent);
        // One painter draws both rows, so full opacity has to return before the next motif's upper
        // copy.
        g.setOpacity(1);
    }
    g.end();
    save(sheet, "motifs");
}

// A row per palette: the tile in every style, with a different motif each.
void tiles() {
    const QStringList styles = {"season", "night", "deluxe", "shop", "supporter"};
    const double dpr = 2, side = 96, gap = 12;
    for (const QString& style : styles) {
        // Every tile takes side + gap = 108, plus one more gap at the far edge: 13 * 108 + 12 =
        // 1416 wide, and with five palettes 5 * 108 + 12 = 552 high.
        QImage img =
            blank(int(13 * (side + gap) + gap), int(palettes().size() * (side + gap) + gap), dpr);
        QPainter g(&img);
        for (std::size_t row = 0; row < palettes().size(); ++row)
            for (int i = 0; i < motifNames().size(); ++i) {
                // translate adds to the current transform, so each tile starts from the saved one;
                // row 1, column 2 lands at (228, 120).
                g.save();
                g.translate(gap + i * (side + gap), gap + double(row) * (side + gap));
                drawTile(g, side, side, palettes()[row].p, motifNames()[i], style);
                g.restore();
            }
        g.end();
        save(img, "tiles-" + style);
    }
}

// One window-sized frame of each effect over the background, after two seconds of drift.
void effects() {
    struct Effect {
        const char* kind;
        int palette;
        bool gold;
    };
    // The palette number is an index into palettes(): 0 winter, 1 spring, 2 autumn, 3 night.
    const Effect list[] = {{"snow", 0, false},     {"snow", 0, true},    {"petals", 1, false},
                           {"leaves", 2, false},   {"leaves", 2, true},  {"bats", 2, false},
                           {"lanterns", 3, false}, {"stars", 3, false},  {"confetti", 1, false},
                           {"sunbeams", 1, false}, {"unknown", 0, false}};
    for (const Effect& e : list) {
        // Clock and generator are made afresh for each effect, so adding or moving an entry in the
        // list leaves the other pictures as they were.
        VirtualScheduler clock;
        auto rng = std::make_shared<std::mt19937>(7);
        // The shared pointer keeps the generator alive in every copy of this function, and all
        // copies draw from one sequence.
        RandomSource random = [rng] { return std::uniform_real_distribution<double>(0, 1)(*rng); };
        QWidget window;
        window.resize(640, 400);
        auto* layer = new AmbientLayer(
            clock, random, [] { return false; }, &window);
        window.show();
        layer->set(e.kind, palettes()[std::size_t(e.palette)].p, e.gold);
        clock.advance(2000);
        // Same size as the window, but only the background and the particles get into the picture;
        // the window itself is not grabbed.
        QImage img = blank(640, 400, 1);
        QPainter g(&img);
        layer->paintParticles(g);
        g.end();
        // The suffix keeps the two versions of a kind apart: effect-leaves.png and
        // effect-leaves-gold.png.
        save(img, QString("effect-%1%2").arg(e.kind, e.gold ? "-gold" : ""));
    }
}

// The layer's widgets over a plain window in the game's background colour.
struct Stage {
    // Members are destroyed in reverse order, so the window and its child widgets go before the
    // kit and the clock they were given. Keep the window last.
    VirtualScheduler clock;
    style::StyleKit kit{clock};
    QWidget window;
    explicit Stage(int w, int h) {
        kit.fonts().registerFromFolder(HOLLMAR_FONT_DIR);
        QPalette pal;
        pal.setColor(QPalette::Window, style::palette::bg);
        window.setPalette(pal);
        window.setAutoFillBackground(true);
        window.resize(w, h);
        window.show();
    }
    // grab paints the window and its children as they stand now, so a scene advances its clock
    // first and can take several shots.
    void shot(const QString& name) { save(window.grab().toImage(), name); }
};

// Each block is one scene: its Stage ends at the closing brace and takes the widgets with it, as
// the window owns its children.
void widgets() {
    const ActFn none = [](const QString&, const QString&) {};
    {
        Stage stage(440, 220);
        MenuBarModel in;
        in.season = MenuBarSeason{"Winter", "Cosy moves by the fire", "snowflake", 12,
                                  3,        MotifPalette::winter()};
        in.dailyWaiting = true;
        in.gems = 1250;
        auto* bar = new MenuBar(stage.kit, in, none, &stage.window);
        bar->setGeometry(20, 30 - 2, 400 + 6, bar->sizeHint().height() + 2);
        // The stage's window is already showing, and a child added after that stays hidden until
        // it is shown itself.
        bar->show();
        // Has no season and no daily reward, for the bar's plain form. The name hides the folder
        // variable inside this block only; save still uses the folder.
        MenuBarModel out;
        out.gems = 35;
        auto* plain = new MenuBar(stage.kit, out, none, &stage.window);
        plain->setGeometry(20, 150 - 2, 400 + 6, plain->sizeHint().height() + 2);
        plain->show();
        stage.shot("menubar");
    }
    {
        Stage stage(600, 400);
        auto* toasts = new LayerToasts(stage.kit, &stage.window);
        toasts->toast("+25 gems");
        stage.clock.advance(500);
        toasts->toast("Winter reward ready! Open the season to claim it.");
        stage.shot("toasts");
        // By now the first toast is 500 + 2300 = 2800 ms old and the second 2300 ms.
        stage.clock.advance(2300);  // the first is fading and rising
        stage.shot("toasts-fading");
    }
    {
        Stage stage(600, 400);
        new Notice(stage.kit, "Updating hollmar to 0.4.0", &stage.window);
        stage.clock.advance(300);
        stage.shot("notice");
    }
    {
        Stage stage(480, 640);
        auto* panel = new LayerPanel(&stage.window);
        QWidget* header = viewHeader(stage.kit, "Shop", 4500, none);
        auto* card = new QWidget;
        auto* layout = new QVBoxLayout(card);
        layout->setContentsMargins(16, 16, 16, 16);
        // The header was made without a parent; adding it to the card's layout makes the card its
        // owner.
        layout->addWidget(header);
        panel->showView("shop", card);
        stage.shot("panel-header");
    }
    {
        Stage stage(420, 260);
        auto* column = new QWidget(&stage.window);
        column->setGeometry(20, 20, 380, 220);
        auto* layout = new QVBoxLayout(column);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(new ShareButton(stage.kit, shareText("You win!", "hollmar")));
        layout->addWidget(moreGamesStrip(stage.kit,
                                         {{"tilewise", "Word tiles", QColor(0xe8, 0x89, 0xb5)},
                                          {"dotrun", "Dot racer", {}},
                                          {"stackly", "Stacking blocks", QColor(0x7e, 0xe0, 0xa8)}},
                                         none));
        // Takes up the spare height, so the button and the strip stay at the top instead of being
        // spread over the column.
        layout->addStretch();
        column->show();
        stage.shot("result-additions");
    }
}

}  // namespace

int main(int argc, char** argv) {
    // Must come before QApplication, which picks its platform when it is constructed. A value set
    // by the caller wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Checked after QApplication is made, since Qt takes its own options out of argc and argv.
    if (argc < 2) {
        std::fprintf(stderr, "usage: hollmar-meta-gallery <folder>\n");
        return 2;
    }
    out = QDir(QString::fromLocal8Bit(argv[1]));
    // Makes the folder itself with any missing parents, and also succeeds when it is already
    // there.
    if (!out.mkpath(".")) {
        std::fprintf(stderr, "cannot make %s\n", argv[1]);
        return 1;
    }
    motifs();
    tiles();
    effects();
    widgets();
    return 0;
}
