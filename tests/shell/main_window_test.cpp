/*
 * Shows real MainWindow objects on the platform in use and checks what the widget reports once
 * exposed: title, limits, flags, position and the pixels of its own screenshot. A second case
 * swaps the hosted content and follows size and ownership through the event loop.
 */
#include "hollmar/shell/main_window.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QTest>

namespace hollmar {
namespace {

const QColor BACKGROUND(0x13, 0x18, 0x24);

TEST(MainWindow, OpensCentredAtItsSizeOverTheBackgroundColour) {
    MainWindow window;
    window.showCentred();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    EXPECT_EQ(window.windowTitle(), QStringLiteral("hollmar"));
    EXPECT_EQ(window.size(), QSize(1100, 800));
    EXPECT_EQ(window.minimumSize(), QSize(360, 520));
    EXPECT_EQ(window.maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
    EXPECT_FALSE(window.isFullScreen());
    EXPECT_FALSE(window.isMaximized());
    EXPECT_FALSE(window.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_FALSE(window.windowFlags() & Qt::FramelessWindowHint);
    // Centred, frame included; the frame's own width is all it may be off by.
    const QPoint offset =
        window.geometry().center() - window.screen()->availableGeometry().center();
    // The left frame edge is the tolerance. Where the platform adds no frame the difference is 0,
    // and the floor of 1 still allows a pixel of integer rounding in center().
    const int frame = std::max(1, window.geometry().x() - window.frameGeometry().x());
    EXPECT_LE(std::abs(offset.x()), frame);
    EXPECT_LE(std::abs(offset.y()), frame);

    // Nothing is painted over the window's own colour yet.
    const QImage shot = window.screenshot();
    // The screenshot is in device pixels: at a ratio of 1.5, 1100x800 becomes 1650x1200. The probe
    // points below therefore come from the shot's size, not the window's.
    const qreal dpr = shot.devicePixelRatio();
    EXPECT_EQ(shot.size(), (QSizeF(1100, 800) * dpr).toSize());
    for (const QPoint p : {QPoint(0, 0), QPoint(shot.width() / 2, shot.height() / 2),
                           QPoint(shot.width() - 1, shot.height() - 1)})
        EXPECT_EQ(shot.pixelColor(p), BACKGROUND) << p.x() << "," << p.y();
    EXPECT_EQ(window.palette().color(QPalette::Window), BACKGROUND);
    EXPECT_TRUE(window.autoFillBackground());

    // Resizable down to the minimum and up without a maximum.
    window.resize(200, 100);
    EXPECT_EQ(window.size(), QSize(360, 520));
    window.resize(2560, 1440);
    EXPECT_EQ(window.size(), QSize(2560, 1440));
}

TEST(MainWindow, HostsOneContentThatFillsIt) {
    MainWindow window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QPointer<QLabel> first = new QLabel(QStringLiteral("first"));
    window.setContent(first);
    QTest::qWait(20);
    EXPECT_EQ(first->geometry(), window.rect());
    EXPECT_EQ(window.content(), first.data());

    auto* second = new QLabel(QStringLiteral("second"));
    window.setContent(second);
    // Above the 360x520 minimum, so no clamping hides whether the new content follows the resize.
    window.resize(700, 600);
    QTest::qWait(20);
    // QPointer turns null on destruction; waiting accepts an immediate or a deferred delete.
    EXPECT_TRUE(QTest::qWaitFor([&] { return first.isNull(); }, 1000));  // the window owned it
    EXPECT_EQ(second->geometry(), window.rect());
}

}  // namespace
}  // namespace hollmar
