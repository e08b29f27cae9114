/*
 * Checks the geometry of the screen column, the logo's font size and where the fonts come from.
 * The layout tests put a ScreenFrame in a plain window, set its rectangle by hand, show the window
 * and then compare the item rectangles with sums of margins and gaps. The font tests use the
 * fixture's kit and, for the fallback, a separate Fonts with nothing registered.
 */
#include "hollmar/style/frame.h"

#include <QFontDatabase>
#include <QFontInfo>

#include "hollmar/style/text.h"
#include "kit_fixture.h"

namespace hollmar::style {
namespace {

using FrameTest = KitTest;

TEST_F(FrameTest, ColumnIsAtMost520WideAndCentred) {
    struct Case {
        int window;
        int columnLeft, columnWidth;
    };
    // At 1200 the spare width is split evenly: (1200 - 520) / 2 = 340. At 520 and below the column
    // takes the whole window.
    for (const Case c : {Case{1200, 340, 520}, Case{520, 0, 520}, Case{360, 0, 360}}) {
        SCOPED_TRACE(c.window);
        QWidget window;
        window.resize(c.window, 700);
        auto* frame = new ScreenFrame(&window);
        auto* a = new QWidget;
        a->setMinimumHeight(30);
        auto* b = new QWidget;
        b->setMinimumHeight(30);
        frame->addWidget(a);
        frame->addWidget(b);
        frame->setGeometry(window.rect());
        window.show();
        EXPECT_EQ(frame->columnRect(), QRect(c.columnLeft, 0, c.columnWidth, 700));
        // Items fill the column inside its margins (14 top, 18 sides), 12 apart.
        EXPECT_EQ(a->geometry(), QRect(c.columnLeft + 18, 14, c.columnWidth - 36, 30));
        EXPECT_EQ(b->geometry().top(), 14 + 30 + 12);
        // Its natural height: margins 14 + 22, two items and one gap.
        EXPECT_EQ(frame->heightForWidth(c.window), 14 + 30 + 12 + 30 + 22);
    }
}

TEST_F(FrameTest, ModalContentIsCentredAndExtraSpaceAdjustsTheGap) {
    QWidget window;
    window.resize(600, 400);
    auto* frame = new ScreenFrame(&window);
    frame->setCentred(true);
    auto* a = new QWidget;
    a->setMinimumHeight(40);
    auto* b = new QWidget;
    b->setMinimumHeight(40);
    setExtraAbove(b, -4);  // the tag line sits 4 px closer
    frame->addWidget(a);
    frame->addWidget(b);
    frame->setGeometry(window.rect());
    window.show();
    const int block = 40 + 8 + 40;
    // The block is 88 high and the margins leave 364, so the top is 14 + 276 / 2 = 152 and the
    // second item starts at 200. The gap is the usual 12 less 4.
    const int top = 14 + (400 - 14 - 22 - block) / 2;
    EXPECT_EQ(a->geometry().top(), top);
    EXPECT_EQ(b->geometry().top(), top + 40 + 8);
}

TEST_F(FrameTest, LogoSizeFollowsTheWindowWidth) {
    // The middle cases are 15% of the width (400 gives 60). At 300 that would be 45, but 52 is
    // expected; at 1100 it would be 165, but 84 is expected.
    for (auto [width, px] :
         {std::pair{400, 60.0}, {300, 52.0}, {360, 54.0}, {560, 84.0}, {1100, 84.0}})
        EXPECT_DOUBLE_EQ(logoFontPx(width), px) << width;
}

TEST_F(FrameTest, FacesComeFromTheRegisteredFiles) {
    ASSERT_TRUE(kit.fonts().loaded()) << "Fredoka files missing: run scripts/setup";
    // The family names are whatever Qt registered for the files, never a name we made up.
    const QStringList families = QFontDatabase::families();
    EXPECT_TRUE(families.contains(kit.fonts().regular().family));
    EXPECT_TRUE(families.contains(kit.fonts().bold().family));
    // QFontInfo reports the font Qt really resolved, not the one requested, so a silent
    // substitution would show here.
    const QFontInfo regular(kit.font(15));
    const QFontInfo bold(kit.font(15, true));
    EXPECT_EQ(regular.weight(), 600);
    EXPECT_EQ(bold.weight(), 700);
    EXPECT_EQ(regular.pixelSize(), 15);

    // Without the files the system's interface font stands in.
    Fonts none;
    EXPECT_FALSE(none.registerFromFolder("/nonexistent"));
    EXPECT_EQ(none.font(15).family(),
              QFontDatabase::systemFont(QFontDatabase::GeneralFont).family());
}

}  // namespace
}  // namespace hollmar::style
