#include <QPaintEvent>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <functional>

#include "hollmar/style/button.h"
#include "hollmar/style/effects.h"
#include "hollmar/style/frame.h"
#include "kit_fixture.h"

namespace hollmar::style {
namespace {

class ButtonTest : public KitTest {
  protected:
    // A button shown in a window of its own, at its natural size.
    Button* make(ButtonKinds kinds = Plain, const QString& label = "Resign") {
        window = std::make_unique<QWidget>();
        auto* b = new Button(kit, label, kinds, window.get());
        b->setAction("resign");
        b->resize(220, b->heightForWidth(220));
        window->resize(260, 120);
        window->show();
        return b;
    }
    void hover(Button* b) {
        QEnterEvent e(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QCoreApplication::sendEvent(b, &e);
    }
    // First row, scanning down the middle column, that shows the button's dark border.
    static int topEdge(const QImage& img) {
        for (int y = 0; y < img.height(); ++y) {
            const QColor c = img.pixelColor(img.width() / 2, y);
            if (c.alpha() > 200 && c.red() < 30 && c.blue() < 40) return y;
        }
        return -1;
    }
    std::unique_ptr<QWidget> window;
};

TEST_F(ButtonTest, PressSinksThreePixelsOntoAOnePixelLedgeOver80ms) {
    Button* b = make();
    const int restingTop = topEdge(snapshot(b));
    ASSERT_EQ(restingTop, 0);

    QTest::mousePress(b, Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_DOUBLE_EQ(b->pressOffset(), 0);
    EXPECT_DOUBLE_EQ(b->ledgeDepth(), 4);
    advance(40);
    EXPECT_GT(b->pressOffset(), 0.5);
    EXPECT_LT(b->pressOffset(), 3);
    advance(40);
    EXPECT_DOUBLE_EQ(b->pressOffset(), 3);
    EXPECT_DOUBLE_EQ(b->ledgeDepth(), 1);
    EXPECT_EQ(topEdge(snapshot(b)), 3);

    QTest::mouseRelease(b, Qt::LeftButton, {}, QPoint(20, 20));
    advance(80);
    EXPECT_DOUBLE_EQ(b->pressOffset(), 0);
    EXPECT_DOUBLE_EQ(b->ledgeDepth(), 4);
}

TEST_F(ButtonTest, HoverBrightensByTenPercentOver150ms) {
    Button* b = make(Gold);
    const QPoint probe(8, b->height() / 2);  // on the fill, clear of the label
    const QColor before = snapshot(b).pixelColor(probe);
    hover(b);
    advance(75);
    EXPECT_GT(b->brightness(), 1.0);
    EXPECT_LT(b->brightness(), 1.1);
    advance(75);
    EXPECT_DOUBLE_EQ(b->brightness(), 1.1);
    const QColor after = snapshot(b).pixelColor(probe);
    EXPECT_NEAR(after.green(), std::min(255.0, before.green() * 1.1), 2);
    EXPECT_NEAR(after.blue(), before.blue() * 1.1, 2);

    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(b, &leave);
    advance(150);
    EXPECT_DOUBLE_EQ(b->brightness(), 1.0);
}

TEST_F(ButtonTest, ClickTriggersItsActionOnlyWhenReleasedOverIt) {
    Button* b = make();
    b->setAction("theme", "ocean");
    QSignalSpy spy(b, &ActionControl::triggered);
    QString seen;
    b->onTrigger = [&](const QString& a, const QString& arg) { seen = a + ":" + arg; };

    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(20, 20));
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toString(), "theme");
    EXPECT_EQ(seen, "theme:ocean");

    QTest::mousePress(b, Qt::LeftButton, {}, QPoint(20, 20));
    QTest::mouseRelease(b, Qt::LeftButton, {}, QPoint(500, 20));  // dragged off
    EXPECT_EQ(spy.count(), 1);
    EXPECT_FALSE(b->isPressed());
}

TEST_F(ButtonTest, DisabledIsDimmedAndTakesNoInput) {
    Button* b = make(Blue);
    b->setEnabled(false);
    QSignalSpy spy(b, &ActionControl::triggered);

    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(20, 20));
    QTest::mousePress(b, Qt::LeftButton, {}, QPoint(20, 20));
    hover(b);
    advance(200);
    EXPECT_EQ(spy.count(), 0);
    EXPECT_FALSE(b->trigger());
    EXPECT_EQ(spy.count(), 0);
    EXPECT_DOUBLE_EQ(b->pressOffset(), 0);
    EXPECT_DOUBLE_EQ(b->brightness(), 1.0);
    EXPECT_DOUBLE_EQ(b->opacity(), 0.45);
    // Drawn at 0.45: an opaque fill pixel comes out 45 % covered.
    const QColor fill = snapshot(b).pixelColor(8, b->height() / 2);
    EXPECT_NEAR(fill.alpha(), 0.45 * 255, 2);

    b->setEnabled(true);
    EXPECT_TRUE(b->trigger());
    EXPECT_EQ(spy.count(), 1);
}

TEST_F(ButtonTest, DoneOrangeStaysDesaturatedAndDoesNotBrighten) {
    Button* b = make(Orange, "Daily puzzle");
    const QPoint probe(8, b->height() / 2);
    const QColor vivid = snapshot(b).pixelColor(probe);
    b->setDone(true);
    const QColor done = snapshot(b).pixelColor(probe);
    EXPECT_DOUBLE_EQ(b->saturation(), 0.55);
    EXPECT_LT(done.hsvSaturationF(), vivid.hsvSaturationF() * 0.8);
    hover(b);
    advance(200);
    EXPECT_DOUBLE_EQ(b->brightness(), 1.0);
    EXPECT_EQ(snapshot(b).pixelColor(probe), done);
    EXPECT_TRUE(b->trigger());  // still pressable
}

TEST_F(ButtonTest, KindsSetSizesAndColours) {
    struct Case {
        ButtonKinds kinds;
        double minHeight, labelPx, radius;
        QColor label;
        bool ledge;
    };
    const Case cases[] = {
        {Plain, 48, 17, 16, QColor(0xf4, 0xf7, 0xff), true},
        {Large | Gold, 62, 24, 20, QColor(0x2a, 0x1a, 0x02), true},
        {Blue, 48, 17, 16, QColor(0x04, 0x21, 0x3a), true},
        {Small | Outline | Warning, 38, 15, 16, QColor(0xff, 0x9b, 0x9b), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kinds);
        const ButtonLook l = buttonLook(c.kinds);
        EXPECT_EQ(l.minHeight, c.minHeight);
        EXPECT_EQ(l.labelPx, c.labelPx);
        EXPECT_EQ(l.radius, c.radius);
        EXPECT_EQ(l.label, c.label);
        EXPECT_EQ(l.ledge.isValid(), c.ledge);
        // A one-line button takes exactly its minimum height: the ledge is a shadow under it
        // that takes no room (and outline buttons have none).
        Button b(kit, "Go", c.kinds);
        EXPECT_EQ(b.heightForWidth(300), c.minHeight);
    }
}

TEST_F(ButtonTest, LedgesTakeNoRoomInAColumnButAreDrawnBelow) {
    window = std::make_unique<QWidget>();
    auto* column = new ColumnLayout(window.get(), 12);
    auto* gold = new Button(kit, "Start game", Large | Gold);
    auto* outline = new Button(kit, "Back", Small | Outline);
    auto* plain = new Button(kit, "Resign");
    auto* below = new QWidget;
    below->setFixedHeight(10);
    for (QWidget* w : {static_cast<QWidget*>(gold), static_cast<QWidget*>(outline),
                       static_cast<QWidget*>(plain), below})
        column->addWidget(w);
    EXPECT_EQ(column->heightForWidth(300), 62 + 12 + 38 + 12 + 48 + 12 + 10);
    window->resize(300, 400);
    window->show();
    column->activate();
    EXPECT_EQ(outline->y(), 62 + 12);
    EXPECT_EQ(plain->y(), 62 + 12 + 38 + 12);
    EXPECT_EQ(below->y(), 62 + 12 + 38 + 12 + 48 + 12);

    // The gold ledge lies in the 4 px under the box, over the gap; the box keeps its height.
    const QImage img = snapshot(gold);
    ASSERT_GE(img.height(), 62 + 4);
    EXPECT_EQ(img.pixelColor(150, 63), QColor(0x6b, 0x47, 0x08));
    EXPECT_EQ(img.pixelColor(150, 65), QColor(0x6b, 0x47, 0x08));
    EXPECT_NE(img.pixelColor(150, 58), QColor(0x6b, 0x47, 0x08));
    // Pressed, an outline button still shows its whole border 3 px lower.
    QTest::mousePress(outline, Qt::LeftButton, {}, QPoint(20, 20));
    advance(80);
    const QImage pressed = snapshot(outline);
    ASSERT_GE(pressed.height(), 38 + 3);
    EXPECT_GT(pressed.pixelColor(outline->width() / 2, 38 + 3 - 1).alpha(), 100);
}

// A button keeps its picture between paints; every change to what it shows must give the
// picture a fresh button in the same state paints.
TEST_F(ButtonTest, KeptPictureFollowsEveryChange) {
    QImage piece(40, 40, QImage::Format_ARGB32_Premultiplied);
    piece.fill(QColor(30, 160, 90));
    const std::vector<std::function<void(Button&)>> changes = {
        [](Button& b) { b.setLabel("Play again"); },
        [](Button& b) { b.setSecondLine("Level 3"); },
        [](Button& b) { b.setLabelPx(21); },
        [](Button& b) { b.setLook(buttonLook(Gold)); },
        [](Button& b) { b.setHalo(true); },
        [](Button& b) { b.setDone(true); },
        [](Button& b) { b.setEnabled(false); },
        [&](Button& b) { b.setImage(piece, QSizeF(40, 40)); },
    };
    Button* kept = make();
    QImage before = snapshot(kept);
    for (std::size_t i = 0; i < changes.size(); ++i) {
        changes[i](*kept);
        Button fresh(kit, "Resign");
        for (std::size_t j = 0; j <= i; ++j) changes[j](fresh);
        fresh.resize(kept->size());
        const QImage now = snapshot(kept);
        EXPECT_EQ(now, snapshot(&fresh)) << "change " << i;
        EXPECT_NE(now, before) << "change " << i;
        before = now;
    }
}

// Records what paintedRegion finds in each paint beside the paint event's own region.
class RegionProbe : public QWidget {
  public:
    using QWidget::QWidget;
    std::vector<std::pair<QRegion, QRegion>> seen;  // the event's region, paintedRegion

  protected:
    void paintEvent(QPaintEvent* e) override {
        QPainter p(this);
        seen.emplace_back(e->region(), paintedRegion(p));
    }
};

// Small scattered rectangles, as moving particles repaint.
QRegion scattered() {
    QRegion many;
    for (int i = 0; i < 6; ++i) many += QRect(7 + 31 * i, 3 + 11 * i, 13 + i, 9);
    return many;
}

TEST_F(ButtonTest, PaintedRegionIsWhatThePaintCovers) {
    QWidget window;
    window.resize(300, 200);
    auto* probe = new RegionProbe(&window);
    probe->setGeometry(30, 20, 240, 150);
    window.show();
    QCoreApplication::processEvents();
    // Through the window's backing store, the widget away from the window's corner ...
    probe->seen.clear();
    probe->repaint(scattered());
    ASSERT_EQ(probe->seen.size(), 1u);
    EXPECT_EQ(probe->seen[0].first, scattered());
    EXPECT_EQ(probe->seen[0].second, scattered());
    // ... and rendered into a picture at two device pixels per logical pixel.
    QImage img(600, 400, QImage::Format_ARGB32_Premultiplied);
    img.setDevicePixelRatio(2);
    probe->seen.clear();
    probe->render(&img, QPoint(), scattered());
    ASSERT_EQ(probe->seen.size(), 1u);
    EXPECT_EQ(probe->seen[0].second, scattered());
}

// Under a region of many rectangles the kept picture is copied a rectangle at a time: the
// pixels inside must be those of the whole picture, the ones outside untouched.
TEST_F(ButtonTest, KeptPictureUnderManyRectanglesMatchesTheWholePicture) {
    Button* b = make(Gold);
    b->setSecondLine("8 levels");
    for (double dpr : {1.0, 2.0}) {
        SCOPED_TRACE(dpr);
        auto picture = [&](const QRegion& region) {
            QImage img(devicePixels(b->size(), dpr), QImage::Format_ARGB32_Premultiplied);
            img.setDevicePixelRatio(dpr);
            img.fill(Qt::transparent);
            // render() puts the region's top-left corner at the offset given.
            b->render(&img, region.boundingRect().topLeft(), region);
            return img;
        };
        const QImage whole = picture(QRegion());
        const QImage part = picture(scattered());
        int inside = 0, wrong = 0;
        for (int y = 0; y < whole.height(); ++y)
            for (int x = 0; x < whole.width(); ++x) {
                const bool in = scattered().contains(QPoint(int(x / dpr), int(y / dpr)));
                inside += in;
                wrong += part.pixel(x, y) != (in ? whole.pixel(x, y) : 0u);
            }
        EXPECT_GT(inside, 500 * dpr * dpr);
        EXPECT_EQ(wrong, 0);
    }
}

}  // namespace
}  // namespace hollmar::style
