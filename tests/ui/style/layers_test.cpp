/*
 * Checks the layers that lie over the game: toasts, the splash and the panel layer with its
 * backdrops, scrolling and pop. Each test puts a layer in a window, moves virtual time to just
 * before and exactly onto a deadline, and reads the layer's state or a snapshot of it. Objects
 * that delete themselves later are watched through QPointer, and their posted deletions are
 * delivered by hand because no event loop is running.
 */
#include "hollmar/style/layers.h"

#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include "hollmar/style/button.h"
#include "hollmar/style/frame.h"
#include "hollmar/style/palette.h"
#include "kit_fixture.h"

namespace hollmar::style {
namespace {

// The window is a member of the derived class, so it and its child layers are destroyed before the
// kit and clock in the base class that those layers were built with.
class LayersTest : public KitTest {
  protected:
    LayersTest() { window.resize(1100, 800); }
    QWidget window;
};

TEST_F(LayersTest, AtMostTwoToastsEachLeavingAfterTwoSecondsAndGoneAtTwoAndAHalf) {
    auto* toasts = new ToastColumn(kit, &window);
    window.show();
    toasts->toast("one");
    advance(500);
    toasts->toast("two");
    advance(500);
    toasts->toast("three");  // the oldest goes at once
    EXPECT_EQ(toasts->texts(), QStringList({"two", "three"}));

    // The newest sits lowest, its bottom 84 px above the window's edge once it has dropped in.
    advance(350);
    // The time is now 1350, exactly 350 ms after "three" arrived, which is the full length of the
    // drop. Index 0 is the older toast and index 1 the newer, with 6 px between them.
    EXPECT_NEAR(toasts->toastRect(1).bottom(), 800 - 84, 0.01);
    EXPECT_NEAR(toasts->toastRect(0).bottom(), toasts->toastRect(1).top() - 6, 0.01);

    // "two" came at 500: opaque until 2500, leaving after, gone at 3000.
    advance(2499 - 1350);
    EXPECT_DOUBLE_EQ(toasts->toastOpacity(0), 1);
    // This reaches 2700, when "two" is 2200 ms old and already fading. The next two steps reach
    // 2999, where it is still listed, and 3000, where it is gone.
    advance(201);
    EXPECT_LT(toasts->toastOpacity(0), 1);
    EXPECT_GT(toasts->toastRect(0).bottom(), toasts->toastRect(1).top() - 6);  // moving down
    advance(299);
    EXPECT_EQ(toasts->texts(), QStringList({"two", "three"}));
    advance(1);
    EXPECT_EQ(toasts->texts(), QStringList({"three"}));
    // At 3500 "three", which came at 1000, reaches the same age of 2500 ms.
    advance(500);
    EXPECT_EQ(toasts->count(), 0);
}

TEST_F(LayersTest, ToastColumnWidthAndPointerPassThrough) {
    auto* toasts = new ToastColumn(kit, &window);
    window.show();
    EXPECT_DOUBLE_EQ(toasts->columnWidth(), 460);
    window.resize(400, 600);
    EXPECT_DOUBLE_EQ(toasts->columnWidth(), 368);
    EXPECT_TRUE(toasts->testAttribute(Qt::WA_TransparentForMouseEvents));
    toasts->toast(QString("a long message ").repeated(10));
    // 400 ms is past the 350 ms drop, so the rectangle is read at rest.
    advance(400);
    EXPECT_LE(toasts->toastRect(0).width(), 368.01);  // wraps rather than overflowing
    EXPECT_GT(toasts->toastRect(0).height(), 40);
}

TEST_F(LayersTest, SplashTimeline) {
    struct Case {
        bool debug;
        double fadeAt, removeAt;
    };
    for (const Case c : {Case{false, 1300, 1800}, Case{true, 0, 50}}) {
        SCOPED_TRACE(c.debug);
        // Each case needs its own clock and kit so that its times count from zero.
        VirtualScheduler clock2;
        StyleKit kit2(clock2);
        QWidget w;
        w.resize(800, 600);
        w.show();
        QPointer<Splash> splash = new Splash(kit2, &w, c.debug);
        QSignalSpy removed(splash.data(), &Splash::removed);
        EXPECT_EQ(splash->geometry(), w.rect());
        // In the debug case the fade begins on construction, so there is no opaque period to
        // check. Otherwise the clock stops at 1299, where the splash still blocks the mouse, and
        // then steps to 1300, where it lets clicks through.
        if (c.fadeAt > 0) {
            clock2.advance(c.fadeAt - 1);
            EXPECT_DOUBLE_EQ(splash->opacity(), 1);
            EXPECT_FALSE(splash->testAttribute(Qt::WA_TransparentForMouseEvents));
            clock2.advance(1);
        }
        EXPECT_TRUE(splash->isFading());
        EXPECT_TRUE(splash->testAttribute(Qt::WA_TransparentForMouseEvents));
        // One millisecond before removal: 1799 normally, 49 in debug.
        clock2.advance(c.removeAt - c.fadeAt - 1);
        EXPECT_TRUE(splash->isVisible());
        EXPECT_EQ(removed.count(), 0);
        // The debug splash is removed only 49 + 1 ms into its fade, so its opacity is not near
        // zero and is not checked.
        if (!c.debug) {
            EXPECT_NEAR(splash->opacity(), 0.0, 0.05);  // the 0.45 s fade is near its end
        }
        clock2.advance(1);
        EXPECT_EQ(removed.count(), 1);
        EXPECT_FALSE(splash->isVisible());
        // Deferred deletion normally waits for the event loop. Sending the posted events here
        // carries it out, after which the QPointer must be null.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(splash.isNull());
    }
}

TEST_F(LayersTest, SplashLogoSize) {
    for (auto [width, logoWidth] : {std::pair{1100, 340.0}, {400, 248.0}}) {
        window.resize(width, 700);
        auto* splash = new Splash(kit, &window, false);
        EXPECT_DOUBLE_EQ(splash->logoRect().width(), logoWidth);
        // Removed before the window is resized for the next width, so that only one splash is ever
        // attached.
        delete splash;
    }
}

// A sharp black and white picture under the layer, to see the blur.
class HalfAndHalf : public QWidget {
  public:
    using QWidget::QWidget;
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), Qt::white);
        p.fillRect(QRect(0, 0, width() / 2, height()), Qt::black);
    }
};

// Builds a screen of buttons whose action is "item" with their index as argument, which is how the
// tests find them again. The frame has no parent; it is meant to be passed straight to showScreen,
// and the layer deletes it when a later screen replaces it.
ScreenFrame* screenWithButtons(StyleKit& kit, int count) {
    auto* frame = new ScreenFrame;
    for (int i = 0; i < count; ++i) {
        auto* b = new Button(kit, QString("Item %1").arg(i));
        b->setAction("item", QString::number(i));
        frame->addWidget(b);
    }
    return frame;
}

TEST_F(LayersTest, ModalBackdropDimsABlurOfWhatLiesBehind) {
    auto* behind = new HalfAndHalf(&window);
    behind->setGeometry(window.rect());
    // Created after the picture, so it is stacked above it as a later sibling.
    auto* layer = new PanelLayer(kit, &window);
    window.show();
    layer->showScreen(screenWithButtons(kit, 1), Backdrop::Modal);

    ASSERT_FALSE(layer->blurredBehind().isNull());
    const QImage shown = snapshot(layer);
    // Through the dim of (8, 11, 19, 0.72): white shows as 0.28 * 255 + 0.72 * 8 ...
    const QColor white = shown.pixelColor(1000, 400);
    // About 77 for red and 85 for blue; they differ because the dim colour itself is bluish.
    EXPECT_NEAR(white.red(), 0.28 * 255 + 0.72 * 8, 2);
    EXPECT_NEAR(white.blue(), 0.28 * 255 + 0.72 * 19, 2);
    // ... and the hard edge at x = 550 is softened over a few pixels (blur 4 px: sigma 2).
    const int black = int(std::lround(0.72 * 8));
    // Ten pixels from the edge is five sigmas, so no blur should be visible at 540 or 560. At 550
    // the value must lie clearly between about 6 and 77, and at 547 some white must have bled into
    // the black half.
    EXPECT_NEAR(shown.pixelColor(540, 400).red(), black, 1);
    EXPECT_NEAR(shown.pixelColor(560, 400).red(), white.red(), 1);
    const int mid = shown.pixelColor(550, 400).red();
    EXPECT_GT(mid, black + 15);
    EXPECT_LT(mid, white.red() - 15);
    EXPECT_GT(shown.pixelColor(547, 400).red(), black + 2);
    EXPECT_NEAR(shown.pixelColor(100, 400).green(), 0.72 * 11, 2);

    // The backdrop is kept as a picture: it must follow the backdrop asked for and what lies
    // behind when a screen is shown again.
    behind->hide();
    // The same kind of backdrop is asked for again, so only a new picture of what lies behind can
    // change the pixel.
    layer->showScreen(screenWithButtons(kit, 1), Backdrop::Modal);
    const QColor dimBg = snapshot(layer).pixelColor(1000, 400);
    EXPECT_NEAR(dimBg.red(), 0.28 * palette::bg.red() + 0.72 * 8, 2);
    EXPECT_NE(dimBg, white);
    layer->showScreen(screenWithButtons(kit, 1), Backdrop::Menu);
    const QColor menu = snapshot(layer).pixelColor(1000, 400);
    EXPECT_LT(menu.red(), 0x4a);
    EXPECT_GT(menu.red(), menu.blue() + 10);  // the warm brown of the menu's gradient
}

TEST_F(LayersTest, ShowingAScreenReplacesItAndScrollsToTheTop) {
    auto* layer = new PanelLayer(kit, &window);
    window.resize(400, 300);
    window.show();
    layer->showScreen(screenWithButtons(kit, 12), Backdrop::None);
    QScrollBar* bar = layer->scrollArea()->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);  // taller than the window: it scrolls
    // Scrolled to the end first, so that the zero checked later must come from showScreen.
    bar->setValue(bar->maximum());

    QPointer<ScreenFrame> old = layer->screen();
    layer->showScreen(screenWithButtons(kit, 12), Backdrop::Menu);
    EXPECT_EQ(bar->value(), 0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(old.isNull());
    EXPECT_NE(findAction(layer, "item", "3"), nullptr);

    layer->close();
    EXPECT_FALSE(layer->isVisible());
    EXPECT_EQ(layer->screen(), nullptr);
}

TEST_F(LayersTest, ResultScreenPopsIn) {
    auto* layer = new PanelLayer(kit, &window);
    window.show();
    layer->showScreen(screenWithButtons(kit, 2), Backdrop::ModalPop);
    EXPECT_TRUE(layer->popping());
    EXPECT_DOUBLE_EQ(layer->popFrame().scale, 0.85);
    EXPECT_DOUBLE_EQ(layer->popFrame().opacity, 0);
    advance(150);
    // At half time the scale is already past two thirds of the way from 0.85 to 1, since the curve
    // runs fast at first. The pop ends at 300 ms.
    EXPECT_GT(layer->popFrame().scale, 0.95);
    advance(150);
    EXPECT_FALSE(layer->popping());
    EXPECT_DOUBLE_EQ(layer->popFrame().scale, 1);
    // After the pop the real controls are on top and take input.
    Button* b = static_cast<Button*>(findAction(layer, "item", "1"));
    ASSERT_NE(b, nullptr);
    // childAt returns the topmost child at that point, so anything still covering the button would
    // be returned instead.
    EXPECT_EQ(window.childAt(b->mapTo(&window, QPoint(20, 20))), b);
    QSignalSpy spy(b, &ActionControl::triggered);
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_EQ(spy.count(), 1);
}

}  // namespace
}  // namespace hollmar::style
