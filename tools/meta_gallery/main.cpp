// Writes pictures of the rewards layer's drawings into a folder: every motif, every tile
// style, and one frame of every ambient effect. Time runs on a virtual clock and the
// random source is seeded, so the pictures are the same on every run.
#include <QApplication>
#include <QDir>
#include <QPainter>
#include <cstdio>
#include <memory>
#include <random>

#include "hollmar/meta_ui/ambient_layer.h"
#include "hollmar/meta_ui/motifs.h"
#include "hollmar/ports/virtual_scheduler.h"

using namespace hollmar;
using namespace hollmar::metaui;

namespace {

QDir out;
const QColor BG(0x13, 0x18, 0x24);

void save(const QImage& img, const QString& name) {
    const QString path = out.filePath(name + ".png");
    if (!img.save(path))
        std::fprintf(stderr, "could not write %s\n", qPrintable(path));
    else
        std::printf("%s\n", qPrintable(path));
}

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
        g.end();
        save(img, "motif-" + name);
    }
    QImage sheet = blank(13 * 80, 2 * 80, dpr);
    QPainter g(&sheet);
    for (int i = 0; i < motifNames().size(); ++i) {
        drawMotif(g, motifNames()[i], 40 + 80 * i, 40, 30, w.light, w.accent);
        g.setOpacity(0.5);  // the same at half opacity
        drawMotif(g, motifNames()[i], 40 + 80 * i, 120, 30, w.light, w.accent);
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
        QImage img =
            blank(int(13 * (side + gap) + gap), int(palettes().size() * (side + gap) + gap), dpr);
        QPainter g(&img);
        for (std::size_t row = 0; row < palettes().size(); ++row)
            for (int i = 0; i < motifNames().size(); ++i) {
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
    const Effect list[] = {{"snow", 0, false},     {"snow", 0, true},    {"petals", 1, false},
                           {"leaves", 2, false},   {"leaves", 2, true},  {"bats", 2, false},
                           {"lanterns", 3, false}, {"stars", 3, false},  {"confetti", 1, false},
                           {"sunbeams", 1, false}, {"unknown", 0, false}};
    for (const Effect& e : list) {
        VirtualScheduler clock;
        auto rng = std::make_shared<std::mt19937>(7);
        RandomSource random = [rng] { return std::uniform_real_distribution<double>(0, 1)(*rng); };
        QWidget window;
        window.resize(640, 400);
        auto* layer = new AmbientLayer(
            clock, random, [] { return false; }, &window);
        window.show();
        layer->set(e.kind, palettes()[std::size_t(e.palette)].p, e.gold);
        clock.advance(2000);
        QImage img = blank(640, 400, 1);
        QPainter g(&img);
        layer->paintParticles(g);
        g.end();
        save(img, QString("effect-%1%2").arg(e.kind, e.gold ? "-gold" : ""));
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: hollmar-meta-gallery <folder>\n");
        return 2;
    }
    out = QDir(QString::fromLocal8Bit(argv[1]));
    if (!out.mkpath(".")) {
        std::fprintf(stderr, "cannot make %s\n", argv[1]);
        return 1;
    }
    motifs();
    tiles();
    effects();
    return 0;
}
