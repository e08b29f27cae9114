// Writes PNG pictures of the board in every theme, both ways up, with highlights, legal-move
// markers, the hint arrow and the check glow, so the drawing can be looked at.
//   hollmar-gallery OUT_DIR
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <cstdio>
#include <optional>
#include <string>

#include "hollmar/art/piece_images.h"
#include "hollmar/board/board_painter.h"
#include "hollmar/game/board_view.h"
#include "hollmar/core/position.h"
#include "hollmar/style/fonts.h"

using namespace hollmar;

namespace {

// Paints one picture of the painter's current view. The image is sized in device pixels and the
// QPainter scaled by the same ratio, so render draws in layout units: 1100 x 800 at a ratio of 2
// gives 2200 x 1600 pixels. A dt of 0 passes no elapsed time to the painter.
QImage frame(BoardPainter& painter, double dt = 0) {
    const BoardView& view = painter.view();
    QImage out(qRound(view.W * view.dpr), qRound(view.H * view.dpr),
               QImage::Format_ARGB32_Premultiplied);
    QPainter p(&out);
    p.scale(view.dpr, view.dpr);
    painter.render(p, dt);
    return out;
}

// One set of view values, drawn in each theme and both ways up. The main loop copies each field
// into the view, so nothing of the previous scene stays behind.
struct Scene {
    const char* name;
    const char* fen;  // empty: no position
    int selected;
    std::vector<int> targets;
    Move lastMove;
    std::optional<std::pair<int, int>> hint;
};

}  // namespace

int main(int argc, char** argv) {
    // Qt picks its platform when the application object is built, so this has to come first. A
    // platform already set by the caller is kept.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: hollmar-gallery OUT_DIR\n");
        return 2;
    }
    const QString outDir = QString::fromLocal8Bit(argv[1]);
    if (!QDir().mkpath(outDir)) {
        std::fprintf(stderr, "cannot create %s\n", argv[1]);
        return 1;
    }

    const auto at = [](const char* name) { return squareIndex(name); };
    const auto move = [&](const char* from, const char* to) { return packMove(at(from), at(to)); };
    const Scene scenes[] = {
        // The e5 pawn selected: a push (dot), a capture and an en passant capture (rings).
        {"play",
         "rnbqkbnr/ppp1p1pp/3p4/4Pp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3",
         at("e5"),
         {at("e6"), at("d6"), at("f6")},
         move("f7", "f5"),
         std::make_pair(at("g1"), at("f3"))},
        // White in check, the king selected: its one way out is a dot.
        {"check",
         "rnb1kbnr/pppp1ppp/8/4p3/5P1q/8/PPPPP1PP/RNBQKBNR w KQkq - 1 3",
         at("e1"),
         {at("f2")},
         move("d8", "h4"),
         {}},
        {"empty", "", -1, {}, 0, {}},
    };

    BoardView view;
    BoardPainter painter(view);
    style::Fonts fonts;
    // A missing font is only reported: the pictures are still written.
    if (!fonts.registerFromFolder(QStringLiteral(HOLLMAR_FONT_DIR))) {
        std::fprintf(stderr, "Fredoka not found in %s: labels in a stand-in face\n",
                     HOLLMAR_FONT_DIR);
    }
    painter.setCoordFont(fonts.font(12));
    // Runs once the pictures have loaded and does all the drawing. It holds main's locals by
    // reference, which is sound because main stays inside app.exec() until the exit call at the
    // end.
    const auto ready = [&](PieceImages images) {
        painter.setImgs(std::move(images));
        int written = 0;
        // A copy, so that a theme built from a look can join the built-in ones. Each theme gives 3
        // scenes x 2 sides = 6 pictures; 4 built-in themes would make 5 x 6 + 1 = 31 with the last
        // one.
        std::vector<BoardTheme> themes(THEMES.begin(), THEMES.end());
        themes.push_back(
            themeFromLook("winter-board", "Winter board", "#e8f4ff", "#5b8fd6", "#1c2f5c"));
        for (const BoardTheme& theme : themes) {
            for (const Scene& scene : scenes) {
                // Declared outside the flip loop because view.pos points into it while both sides
                // are drawn.
                std::optional<Position> position;
                if (*scene.fen) position.emplace(scene.fen);
                for (bool flipped : {false, true}) {
                    view.theme = theme;
                    view.flipped = flipped;
                    view.top = 118;
                    view.bottomSpace = 140;
                    view.layout(1000, 800, 1);
                    view.pos = position ? &*position : nullptr;
                    view.selected = scene.selected;
                    view.targets = scene.targets;
                    view.lastMove = scene.lastMove;
                    view.hint = scene.hint;
                    view.hintT = scene.hint ? 3 : 0;
                    // One arg call with four values fills the places in a single pass, so a
                    // percent sign in the folder name is not taken for a place marker.
                    const QString file = QStringLiteral("%1/%2-%3-%4.png")
                                             .arg(outDir, QString::fromStdString(theme.id),
                                                  scene.name, flipped ? "black" : "white");
                    // Only saves that succeed are counted, so the total printed at the end shows
                    // how many files were really written.
                    if (frame(painter).save(file)) ++written;
                }
            }
        }
        // One picture at twice the density, mid-animation: a sliding piece, a dragged
        // piece and the red flash of a wrong move.
        Position position("r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3");
        view.theme = THEMES.front();
        view.flipped = false;
        view.layout(1100, 800, 2);
        view.pos = &position;
        // The view is shared with the loop above, so the selection, targets and hint are set again
        // for this picture.
        view.selected = -1;
        view.targets = {};
        view.lastMove = move("b8", "c6");
        view.hint.reset();
        view.slide = Slide{makePiece(KNIGHT, BLACK), at("b8"), at("c6"), 0.1};
        const Point over = view.center(at("d3"));
        // The dragged piece is held a little off the centre of d3, 10 to the right and 20 up in
        // layout units.
        view.drag = Drag{at("f3"), over.x + 10, over.y - 20};
        view.wrong(at("d3"));
        if (frame(painter).save(outDir + "/wood-motion-dpr2.png")) ++written;
        std::printf("%d pictures written to %s\n", written, qPrintable(outDir));
        QCoreApplication::exit(0);
    };
    QObject receiver;
    loadPieceImages(PIECE_COLORS, &receiver, ready);
    return app.exec();
}
