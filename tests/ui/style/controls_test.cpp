#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

#include "hollmar/style/elements.h"
#include "hollmar/style/frame.h"
#include "hollmar/style/palette.h"
#include "hollmar/style/text.h"
#include "kit_fixture.h"

namespace hollmar::style {
namespace {

using ControlsTest = KitTest;

TEST_F(ControlsTest, SwitchKnobAndTrackChangeOverAFifthOfASecond) {
    QWidget window;
    auto* row = new SwitchRow(kit, "Music", false, &window);
    row->setAction("toggle", "music");
    row->resize(400, row->sizeHint().height());
    window.show();
    EXPECT_DOUBLE_EQ(row->knobX(), 3);
    EXPECT_EQ(row->trackColor(), QColor(0x3a, 0x45, 0x62));

    row->setOn(true);
    advance(100);
    EXPECT_GT(row->knobX(), 3 + 10);  // "ease" is well past halfway at half time
    EXPECT_LT(row->knobX(), 23);
    advance(100);
    EXPECT_DOUBLE_EQ(row->knobX(), 23);
    EXPECT_EQ(row->trackColor(), palette::green);

    // The knob is painted where it is said to be: white at its centre, track beside it.
    const QImage img = snapshot(row);
    const double trackLeft = row->width() - 2 - 16 - SwitchRow::TRACK_W;
    const int cy = row->height() / 2;
    EXPECT_EQ(img.pixelColor(int(trackLeft + 23 + 10), cy), QColor(Qt::white));
    EXPECT_EQ(img.pixelColor(int(trackLeft + 8), cy), palette::green);

    row->setOn(false, false);
    EXPECT_DOUBLE_EQ(row->knobX(), 3);

    QSignalSpy spy(row, &ActionControl::triggered);
    QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(30, 10));
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(1).toString(), "music");
}

TEST_F(ControlsTest, LockedBoardTileTakesNoInputAndIsNotFoundByAction) {
    QWidget window;
    auto* grid = new TileGrid(8, &window);
    grid->setMinColumnWidth(100);
    auto* open = new BoardTile(kit, Qt::white, Qt::black, "Classic", "Use", false, false);
    auto* locked =
        new BoardTile(kit, Qt::white, Qt::black, "Ocean", "Solve 10 puzzles", false, true);
    open->setAction("theme", "classic");
    locked->setAction("theme", "ocean");
    grid->addTile(open);
    grid->addTile(locked);
    grid->resize(400, grid->heightForWidth(400));
    window.show();

    QSignalSpy spy(locked, &ActionControl::triggered);
    QTest::mouseClick(locked, Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_EQ(spy.count(), 0);
    EXPECT_FALSE(locked->trigger());
    EXPECT_EQ(findAction(&window, "theme", "ocean"), nullptr);
    EXPECT_EQ(findAction(&window, "theme", "classic"), open);
    EXPECT_EQ(findAction(&window, "theme"), open);
}

TEST_F(ControlsTest, TileGridColumns) {
    struct Case {
        int width, minColumn, fixedColumns, expectedColumns;
    };
    for (const Case c : {Case{484, 100, 0, 4}, Case{324, 100, 0, 3}, Case{300, 100, 0, 2},
                         Case{99, 100, 0, 1}, Case{484, 0, 5, 5}}) {
        TileGrid grid(8);
        if (c.minColumn)
            grid.setMinColumnWidth(c.minColumn);
        else
            grid.setColumns(c.fixedColumns);
        EXPECT_EQ(grid.columnsFor(c.width), c.expectedColumns) << c.width;
    }
    // Puzzle tiles: five square columns 8 apart fill the width.
    QWidget window;
    auto* grid = new TileGrid(8, &window);
    grid->setColumns(5);
    grid->setSquare(true);
    for (int i = 0; i < 7; ++i) grid->addTile(new PuzzleTile(kit, i + 1, false));
    grid->resize(488, grid->heightForWidth(488));
    window.show();
    const QRect first = grid->tiles()[0]->geometry();
    const QRect sixth = grid->tiles()[5]->geometry();
    EXPECT_EQ(first.width(), 91);
    EXPECT_EQ(first.height(), 91);
    EXPECT_EQ(grid->tiles()[4]->geometry().right(), 487);
    EXPECT_EQ(sixth.top(), 91 + 8);
    EXPECT_EQ(grid->height(), 2 * 91 + 8);
}

TEST_F(ControlsTest, PieceStageBobsWithStaggeredStarts) {
    PieceStage stage(kit, {QImage(), QImage(), QImage()});
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_DOUBLE_EQ(stage.pieceOffset(i), 0);
    }
    advance(1200);
    EXPECT_NEAR(stage.pieceOffset(0), -6, 1e-9);
    EXPECT_GT(stage.pieceOffset(1), -6);
    advance(200);
    EXPECT_NEAR(stage.pieceOffset(1), -6, 1e-9);
    advance(200);
    EXPECT_NEAR(stage.pieceOffset(2), -6, 1e-9);
    EXPECT_NEAR(stage.pieceOffset(0), bobOffset(1600), 1e-9);
}

// The regions of the paints that reach a widget.
class PaintLog : public QObject {
  public:
    explicit PaintLog(QWidget* w) { w->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) regions.push_back(static_cast<QPaintEvent*>(e)->region());
        return false;
    }
    std::vector<QRegion> regions;
};

// The first row from the top where column x shows colour c.
int topRowOf(const QImage& img, int x, QColor c) {
    for (int y = 0; y < img.height(); ++y)
        if (img.pixelColor(x, y) == c) return y;
    return -1;
}

TEST_F(ControlsTest, PieceStagePaintsOnlyWhereAPieceMovedByAWholePixel) {
    // Solid squares at twice the drawn size, as the game's pictures are.
    auto square = [](QColor c, int side) {
        QImage img(side, side, QImage::Format_ARGB32_Premultiplied);
        img.fill(c);
        return img;
    };
    const QColor colours[3] = {Qt::red, Qt::green, Qt::blue};
    QWidget window;
    window.resize(400, 200);
    auto* stage = new PieceStage(
        kit, {square(colours[0], 128), square(colours[1], 168), square(colours[2], 128)}, &window);
    stage->setGeometry(window.rect());
    PaintLog log(stage);
    window.show();
    QCoreApplication::processEvents();
    double rest[3];
    QRegion reach[3];  // where each picture can be over a whole bob
    for (int i = 0; i < 3; ++i) {
        rest[i] = stage->pieceRect(i).top();
        reach[i] = stage->pictureRect(i).toAlignedRect().adjusted(0, -7, 0, 0);
    }

    // What the window shows (the backing store, partial repaints included) has each piece
    // where the bob puts it, to the nearest pixel.
    auto checkShown = [&] {
        const QImage shown = window.screen()->grabWindow(window.winId()).toImage();
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            const QRectF piece = stage->pieceRect(i);
            EXPECT_NEAR(piece.top(), rest[i] + stage->pieceOffset(i), 0.5 + 1e-9);
            EXPECT_EQ(topRowOf(shown, int(piece.center().x()), colours[i]), int(piece.top()));
        }
    };
    log.regions.clear();
    const int frames = int(BOB_MS / StyleKit::FRAME_MS);
    for (int f = 0; f < frames; ++f) {
        advance(StyleKit::FRAME_MS);
        QCoreApplication::processEvents();
        if (f % 8 == 0) checkShown();
    }
    checkShown();
    // A bob cycle raises each piece 6 px and lowers it again: at most 36 paints, not one
    // a frame, each over the pieces that moved (never all three at once).
    EXPECT_GE(log.regions.size(), 12u);
    EXPECT_LE(log.regions.size(), 36u);
    auto area = [](const QRegion& r) {
        int a = 0;
        for (const QRect& rect : r) a += rect.width() * rect.height();
        return a;
    };
    for (const QRegion& r : log.regions) {
        EXPECT_TRUE(r.subtracted(reach[0] + reach[1] + reach[2]).isEmpty());
        EXPECT_LE(area(r), area(reach[0]) + area(reach[1]));
    }

    // Hidden or minimised, nothing stays scheduled; shown again, the pieces are where the
    // bob is now and move on.
    window.hide();
    advance(BOB_MS);
    EXPECT_EQ(clock.pending(), 0u);
    advance(500);
    window.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(clock.pending(), 1u);
    checkShown();
    window.showMinimized();
    advance(BOB_MS);
    QCoreApplication::processEvents();
    EXPECT_EQ(clock.pending(), 0u);
    advance(700);
    window.showNormal();
    QCoreApplication::processEvents();
    EXPECT_EQ(clock.pending(), 1u);
    checkShown();
}

// Paragraphs are laid out once and kept; each thing that changes the layout or its
// colours must give a paragraph of its own.
TEST_F(ControlsTest, KeptParagraphsFollowTextRunsAndWidth) {
    const TextStyle style{20, false, Qt::white};
    auto picture = [&](const std::vector<TextRun>& runs, double width) {
        QImage img(200, 120, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::black);
        QPainter p(&img);
        paintText(&p, kit, style, runs, QPointF(0, 0), width);
        return img;
    };
    auto hasColour = [](const QImage& img, auto test) {
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if (test(img.pixelColor(x, y))) return true;
        return false;
    };
    auto reddish = [](const QColor& c) { return c.red() > 150 && c.green() < 80; };
    auto bluish = [](const QColor& c) { return c.blue() > 150 && c.red() < 80; };

    const QImage plain = picture({{"rook takes"}}, 200);
    const QImage red = picture({{"rook "}, {"takes", false, Qt::red}}, 200);
    const QImage blue = picture({{"rook "}, {"takes", false, Qt::blue}}, 200);
    EXPECT_FALSE(hasColour(plain, reddish));
    EXPECT_TRUE(hasColour(red, reddish));
    EXPECT_FALSE(hasColour(blue, reddish));
    EXPECT_TRUE(hasColour(blue, bluish));
    EXPECT_NE(picture({{"rook "}, {"takes", true}}, 200), plain);  // bold run
    EXPECT_EQ(picture({{"rook takes"}}, 200), plain);

    // A narrower width wraps the same words onto two lines.
    EXPECT_DOUBLE_EQ(textHeight(kit, style, {{"rook takes"}}, 200), 24);
    EXPECT_DOUBLE_EQ(textHeight(kit, style, {{"rook takes"}}, 60), 48);
    TextStyle big = style;
    big.px = 40;
    EXPECT_GT(textWidth(kit, big, "rook"), 1.8 * textWidth(kit, style, "rook"));
}

}  // namespace
}  // namespace hollmar::style
