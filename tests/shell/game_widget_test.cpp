// The game interface in a real widget (offscreen): mouse input reaches the board, frames
// paint the surface, and hiding the window or unloading the content stores the game.
#include "hollmar/shell/game_widget.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QTouchEvent>
#include <QWindow>

#include "hollmar/platform/qt_scheduler.h"
#include "hollmar/platform/system_clock.h"
#include "memory_store.h"

namespace hollmar {
namespace {

using testing::MemoryStore;

class GameWidgetTest : public ::testing::Test {
  protected:
    void SetUp() override {
        window = std::make_unique<QWidget>();
        window->resize(1000, 800);
        widget = new GameWidget(GameAppServices{store, scheduler, clock}, window.get());
        widget->setGeometry(0, 0, 1000, 800);
        window->show();
        widget->start();
        ASSERT_TRUE(QTest::qWaitFor([&] { return game().framesRunning(); }, 10000));
    }
    GameController& game() { return widget->controller(); }
    QPoint at(const std::string& square) {
        const Point c = game().view().center(squareIndex(square));
        return QPoint(int(c.x), int(c.y));
    }
    SaveRecord saved() { return loadSave(store); }

    MemoryStore store;
    QtScheduler scheduler;
    SystemClock clock;
    std::unique_ptr<QWidget> window;
    GameWidget* widget = nullptr;
};

TEST_F(GameWidgetTest, ClicksAndDragsMovePieces) {
    game().friendGame();
    QTest::mouseClick(widget, Qt::LeftButton, {}, at("e2"));
    EXPECT_EQ(game().view().selected, squareIndex("e2"));
    QTest::mouseClick(widget, Qt::LeftButton, {}, at("e4"));
    EXPECT_EQ(game().state().moves, std::vector<std::string>{"e2e4"});

    // A drag: press on e7, move over e5, release there.
    QTest::mousePress(widget, Qt::LeftButton, {}, at("e7"));
    QTest::mouseMove(widget, at("e6"));
    QTest::mouseMove(widget, at("e5"));
    QTest::mouseRelease(widget, Qt::LeftButton, {}, at("e5"));
    EXPECT_EQ(game().state().moves, (std::vector<std::string>{"e2e4", "e7e5"}));
    EXPECT_FALSE(game().view().slide);

    // The right button does nothing on the board.
    QTest::mouseClick(widget, Qt::RightButton, {}, at("g1"));
    EXPECT_EQ(game().view().selected, -1);
}

// A press whose release never comes (the platform cancelled the touch, another window took
// the input) drops the drag: nothing moves and no piece is left floating.
TEST_F(GameWidgetTest, CancelledTouchesAndLostPressesDropTheDrag) {
    game().friendGame();
    QPointingDevice* screenTouch = QTest::createTouchDevice();
    QTest::touchEvent(widget, screenTouch).press(0, at("e2"));
    QTest::touchEvent(widget, screenTouch).move(0, at("e3"));
    QTest::touchEvent(widget, screenTouch).move(0, at("e4"));
    ASSERT_TRUE(game().view().drag) << "a touch drags as the mouse does";
    QTouchEvent cancel(QEvent::TouchCancel, screenTouch);
    QCoreApplication::sendEvent(widget, &cancel);
    EXPECT_FALSE(game().view().drag);
    EXPECT_TRUE(game().state().moves.empty());

    // A whole touch still moves a piece.
    QTest::touchEvent(widget, screenTouch).press(0, at("d2"));
    QTest::touchEvent(widget, screenTouch).move(0, at("d4"));
    QTest::touchEvent(widget, screenTouch).release(0, at("d4"));
    EXPECT_EQ(game().state().moves, std::vector<std::string>{"d2d4"});

    // A mouse drag whose window is blocked by another.
    QTest::mousePress(widget, Qt::LeftButton, {}, at("e7"));
    QTest::mouseMove(widget, at("e5"));
    ASSERT_TRUE(game().view().drag);
    QEvent blocked(QEvent::WindowBlocked);
    QCoreApplication::sendEvent(widget, &blocked);
    EXPECT_FALSE(game().view().drag);
    QTest::mouseRelease(widget, Qt::LeftButton, {}, at("e5"));
    EXPECT_EQ(game().state().moves, std::vector<std::string>{"d2d4"});
}

// The suite runs with a second display of scale factor 2 (see CMakeLists.txt).
TEST_F(GameWidgetTest, MovingToADisplayOfAnotherScaleLaysOutAgain) {
    const QList<QScreen*> screens = QGuiApplication::screens();
    ASSERT_GE(screens.size(), 2);
    ASSERT_EQ(screens[1]->devicePixelRatio(), 2);
    ASSERT_EQ(game().view().dpr, 1);
    ASSERT_EQ(widget->surface().size(), QSize(1000, 800));
    window->windowHandle()->setScreen(screens[1]);
    ASSERT_TRUE(QTest::qWaitFor([&] { return widget->devicePixelRatioF() == 2; }, 5000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return game().view().dpr == 2; }, 5000));
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return widget->surface().size() == QSize(2000, 1600); }, 5000));
}

TEST_F(GameWidgetTest, FramesPaintTheBoardIntoTheSurface) {
    game().friendGame();
    QTest::mouseClick(widget, Qt::LeftButton, {}, at("g1"));
    QTest::mouseClick(widget, Qt::LeftButton, {}, at("f3"));
    // The slide runs for 0.22 s; afterwards the surface holds the board.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !game().view().slide; }, 5000));
    const QImage& surface = widget->surface();
    ASSERT_EQ(surface.size(), QSize(1000, 800));
    const QPoint a3 = at("a3");  // an empty dark square
    const QColor c = surface.pixelColor(a3);
    EXPECT_GT(c.red(), c.blue() + 30) << c.name().toStdString();  // wood, not the background
}

// Particles over the board repaint many small scattered spots at once; those spots must
// show exactly what a repaint of the whole widget shows there, and nothing elsewhere.
TEST_F(GameWidgetTest, RepaintsOfScatteredSpotsMatchTheWholePicture) {
    game().friendGame();
    QTest::qWait(500);  // the board settles
    QRegion spots;
    for (int i = 0; i < 40; ++i) spots += QRect(37 + (i * 173) % 900, 29 + (i * 97) % 740, 23, 19);
    ASSERT_GT(spots.rectCount(), 30);
    auto render = [&](const QRegion& region) {
        QImage img(widget->size(), QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::magenta);
        // render() puts the region's bounding box at the offset given
        widget->render(&img, region.boundingRect().topLeft(), region, {});
        return img;
    };
    const QImage whole = render(QRegion(widget->rect()));
    const QImage spotted = render(spots);
    int wrong = 0;
    for (int y = 0; y < whole.height(); ++y)
        for (int x = 0; x < whole.width(); ++x) {
            const QRgb want =
                spots.contains(QPoint(x, y)) ? whole.pixel(x, y) : QColor(Qt::magenta).rgba();
            wrong += spotted.pixel(x, y) != want;
        }
    EXPECT_EQ(wrong, 0);
}

TEST_F(GameWidgetTest, MinimisingOrUnloadingStoresTheGame) {
    game().newAi(0, 0);
    QTest::mouseClick(widget, Qt::LeftButton, {}, at("d2"));
    QTest::mouseClick(widget, Qt::LeftButton, {}, at("d4"));
    store.entries.clear();
    window->setWindowState(Qt::WindowMinimized);
    QCoreApplication::processEvents();
    ASSERT_TRUE(saved().game);
    EXPECT_EQ(saved().game->moves.front(), "d2d4");

    store.entries.clear();
    window.reset();  // the window goes, and the interface with it
    ASSERT_TRUE(saved().game);
    EXPECT_EQ(saved().game->moves.front(), "d2d4");
}

}  // namespace
}  // namespace hollmar
