// Every screen and the HUD at the smallest window, the usual one and a large one: the
// column is as wide as the window up to 520 px and centred, nothing overlaps or is cut off,
// the panel scrolls when a screen is taller than the window, and the player bars sit 6 px
// outside the board's frame.
#include <cmath>
#include <functional>

#include "hollmar/game/board_view.h"
#include "screens_fixture.h"

namespace hollmar::testing {
namespace {

struct Size {
    int w, h;
};
const Size SIZES[] = {{360, 520}, {1100, 800}, {1920, 1080}};

QRect boxIn(QWidget* w, QWidget* frame) {
    const QRect r = w->geometry().marginsRemoved(style::overflowOf(w));
    return QRect(w->parentWidget()->mapTo(frame, r.topLeft()), r.size());
}

// Widgets placed by the frame's column, top to bottom.
std::vector<QWidget*> columnItems(style::ScreenFrame* frame) {
    std::vector<QWidget*> items;
    for (int i = 0; i < frame->column()->count(); ++i)
        if (QWidget* w = frame->column()->itemAt(i)->widget())
            if (w->isVisibleTo(frame)) items.push_back(w);
    return items;
}

void checkScreen(QtScreens& screens, const Size& size, const std::string& name) {
    SCOPED_TRACE(name + " at " + std::to_string(size.w) + "x" + std::to_string(size.h));
    style::ScreenFrame* frame = screens.panel()->screen();
    ASSERT_NE(frame, nullptr);
    QScrollArea* scroll = screens.panel()->scrollArea();
    const QRect column = frame->columnRect();
    const int viewportW = scroll->viewport()->width();
    EXPECT_EQ(column.width(), std::min(viewportW, style::ScreenFrame::MAX_WIDTH));
    EXPECT_LE(std::abs(column.left() - (viewportW - column.width()) / 2), 1);
    EXPECT_GE(frame->height(), scroll->viewport()->height());

    // The column's items are stacked without overlapping, inside the inner margins.
    const QRect inner = column.marginsRemoved(style::ScreenFrame::MARGINS);
    int previousBottom = inner.top();
    for (QWidget* w : columnItems(frame)) {
        const QRect r = boxIn(w, frame);
        EXPECT_GE(r.top(), previousBottom - 4) << w->metaObject()->className();
        EXPECT_GE(r.left(), inner.left()) << w->metaObject()->className();
        EXPECT_LE(r.right(), inner.right()) << w->metaObject()->className();
        previousBottom = r.bottom() + 1;
    }
    EXPECT_LE(previousBottom, frame->height() - style::ScreenFrame::MARGINS.bottom());

    // Nothing is squeezed below the room its content needs, nor pushed out of its parent.
    for (QWidget* w : frame->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(frame) || w->metaObject()->className() == QByteArray("QWidget"))
            continue;
        const QRect r = w->geometry().marginsRemoved(style::overflowOf(w));
        const int need =
            w->hasHeightForWidth() ? w->heightForWidth(r.width()) : w->minimumSizeHint().height();
        EXPECT_GE(r.height(), need - 1) << w->metaObject()->className();  // rounding
        EXPECT_GE(r.width(), std::min(w->minimumSizeHint().width(), inner.width()))
            << w->metaObject()->className();
        const QRect in = boxIn(w, frame);
        EXPECT_GE(in.left(), inner.left()) << w->metaObject()->className();
        EXPECT_LE(in.right(), inner.right()) << w->metaObject()->className();
    }

    // A screen taller than the window scrolls, and only then.
    const bool tall =
        frame->heightForWidth(scroll->viewport()->width()) > scroll->viewport()->height();
    EXPECT_EQ(scroll->verticalScrollBar()->maximum() > 0, tall);
    if (tall) {
        EXPECT_GE(scroll->verticalScrollBar()->maximum(),
                  frame->height() - scroll->viewport()->height());
    }
}

TEST_F(ScreensTest, EveryScreenFitsItsColumnAtEveryWindowSize) {
    for (int i = 0; i < 40; ++i) save.solved.insert("1-" + std::to_string(i));
    save.levels[2] = {3, 1, 2};
    make();
    const std::vector<std::pair<std::string, std::function<void()>>> shows = {
        {"menu", [&] { screens->showMenu("vs Club player · move 31"); }},
        {"setup", [&] { screens->showSetup(); }},
        {"puzzles", [&] { screens->showPuzzles(0); }},
        {"themes", [&] { screens->showThemes(); }},
        {"how", [&] { screens->showHow(); }},
        {"settings", [&] { screens->showSettings(); }},
        {"pause", [&] { screens->showPause("puzzle"); }},
        {"promotion", [&] { screens->showPromotion(true); }},
        {"result",
         [&] {
             screens->showResults({"Checkmate! Solved", "Mate in 3 · puzzle 112 · new board: Royal",
                                   true, true, true});
         }},
    };
    for (const Size& size : SIZES) {
        resize(size.w, size.h);
        for (const auto& [name, show] : shows) {
            show();
            settle();
            checkScreen(*screens, size, name);
        }
    }
}

TEST_F(ScreensTest, TallScreensScrollInTheSmallestWindow) {
    make();
    resize(360, 520);
    for (auto show : {std::function<void()>([&] { screens->showMenu("Two players · move 2"); }),
                      std::function<void()>([&] { screens->showSetup(); }),
                      std::function<void()>([&] { screens->showPuzzles(0); })}) {
        show();
        settle();
        QScrollBar* bar = screens->panel()->scrollArea()->verticalScrollBar();
        EXPECT_GT(bar->maximum(), 0);
        EXPECT_EQ(bar->value(), 0);
        // The last item can be scrolled into view.
        bar->setValue(bar->maximum());
        settle();
        const auto items = columnItems(screens->panel()->screen());
        const QRect last = items.back()->geometry();
        const int bottomOnScreen = last.bottom() - bar->value();
        EXPECT_LE(bottomOnScreen, screens->panel()->scrollArea()->viewport()->height());
    }
}

TEST_F(ScreensTest, PlayerBarsSitSixPixelsOutsideTheBoardFrame) {
    make().showHud("vs Rookie", "ai");
    HudInfo info;
    info.status = "Your move";
    info.topName = "Rookie";
    info.bottomName = "You";
    screens->updateHud(info);
    for (const Size& size : SIZES) {
        SCOPED_TRACE(std::to_string(size.w) + "x" + std::to_string(size.h));
        resize(size.w, size.h);
        // The board's real geometry, and the bars placed as the controller places them.
        BoardView view;
        view.top = 118;
        view.bottomSpace = 140;
        view.layout(size.w, size.h, 1);
        const int f = std::max(14, int(std::lround(0.36 * view.sq)));
        screens->placeBars(view.by - f - 42, view.by + view.size + f + 6, view.bx - f,
                           view.size + 2 * f);
        settle();
        const QRect frame(view.bx - f, view.by - f, view.size + 2 * f, view.size + 2 * f);
        HudLayer& hud = screens->hud();
        const QRect top = hud.topBar()->barRect();
        const QRect bottom = hud.bottomBar()->barRect();
        EXPECT_EQ(top.height(), 36);
        EXPECT_EQ(top.bottom() + 1 + 6, frame.top());
        EXPECT_EQ(bottom.top(), frame.bottom() + 1 + 6);
        EXPECT_EQ(top.left(), frame.left());
        EXPECT_EQ(top.width(), frame.width());
        EXPECT_EQ(bottom.width(), frame.width());

        // Top row above the top bar, tool row below the bottom bar, all inside the window.
        const QRect title = hud.titleBlock()->geometry();
        const QRect pause = hud.pauseButton()->geometry();
        const QRect tools = hud.toolRow()->geometry();
        EXPECT_EQ(pause, QRect(10, 8, 44, 42));
        EXPECT_LE(std::max(title.bottom(), pause.bottom()), top.top());
        EXPECT_GE(tools.top(), bottom.bottom());
        EXPECT_GE(title.left(), pause.right() + 10);
        EXPECT_LE(title.right(), size.w - 10);
        EXPECT_EQ(tools.bottom() + 1, size.h - 10);
        EXPECT_GE(tools.left(), 10);
        EXPECT_LE(tools.right(), size.w - 10);
    }
}

}  // namespace
}  // namespace hollmar::testing
