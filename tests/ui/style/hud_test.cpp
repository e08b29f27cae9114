/*
 * Checks the controls around the board: the tool row, the title block and the player bars. Layout
 * is compared with worked sums, and painting by rendering widgets to transparent images and
 * comparing pixels. Animation is stepped through the fixture's virtual clock, so the pulse is read
 * at exact moments without waiting.
 */
#include "hollmar/style/hud.h"

#include <QSignalSpy>
#include <QTest>
#include <functional>

#include "kit_fixture.h"

namespace hollmar::style {
namespace {

using HudTest = KitTest;

TEST_F(HudTest, ToolRowSharesTheWidthUpTo120AndSkipsHiddenButtons) {
    QWidget window;
    window.resize(1100, 800);
    auto* row = new ToolRow(&window);
    auto* undo = new ToolButton(kit, ToolIcon::Undo, "Undo");
    auto* hint = new ToolButton(kit, ToolIcon::Hint, "Hint");
    auto* flip = new ToolButton(kit, ToolIcon::Flip, "Flip");
    for (ToolButton* b : {undo, hint, flip}) row->addButton(b);
    window.show();
    // An even share would be (1100 - 20 - 16) / 3, about 354, so the cap of 120 applies.
    EXPECT_EQ(hint->width(), 120);
    EXPECT_EQ(row->geometry().bottom(), 800 - 10 - 1);
    // Three buttons and two gaps of 8 make 376, starting at 362. QRect's right and bottom edges
    // are inclusive, so the centre is (362 + 737) / 2 = 549 in whole numbers, and the bottom edge
    // above also needs its - 1.
    EXPECT_EQ(row->geometry().center().x(), 550 - 1);

    window.resize(360, 640);  // (360 - 20 - 16) / 3
    EXPECT_EQ(hint->width(), 108);
    undo->hide();  // puzzles have no Undo
    // Two buttons would share (360 - 20 - 8) / 2 = 166, so the cap applies again. The hidden
    // button leaves no hole: Hint moves to 0 and Flip follows at 120 + 8.
    EXPECT_EQ(hint->width(), 120);
    EXPECT_EQ(hint->x(), 0);
    EXPECT_EQ(flip->x(), 128);
}

TEST_F(HudTest, DisabledUndoIsDimAndInert) {
    QWidget window;
    auto* row = new ToolRow(&window);
    auto* undo = new ToolButton(kit, ToolIcon::Undo, "Undo");
    undo->setAction("undo");
    row->addButton(undo);
    window.resize(400, 300);
    window.show();
    undo->setEnabled(false);
    QSignalSpy spy(undo, &ActionControl::triggered);
    QTest::mouseClick(undo, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(spy.count(), 0);
    // The panel's translucent fill is drawn at 0.35 of its usual strength.
    const QColor dim = snapshot(undo).pixelColor(6, undo->height() / 2);
    undo->setEnabled(true);
    const QColor full = snapshot(undo).pixelColor(6, undo->height() / 2);
    // The tolerance of 2 alpha steps absorbs rounding to whole pixel values.
    EXPECT_NEAR(dim.alpha(), full.alpha() * 0.35, 2);
}

TEST_F(HudTest, EmptyStatusKeepsTheTitleInPlace) {
    TitleBlock block(kit);
    block.setTitle("Chess");
    const QSize withNothing = block.sizeHint();
    block.setStatus("Your move");
    // The size hint must already reserve the status line while it is empty, or the title would
    // shift when a status appears.
    EXPECT_EQ(block.sizeHint(), withNothing);
    EXPECT_GE(withNothing.height(), int(16 * 1.15 + 15));
}

TEST_F(HudTest, ThinkingPulsePeaksAtMidCycle) {
    QWidget window;
    auto* bar = new PlayerBar(kit, &window);
    // The arguments are top, left and width, while the rectangle below lists left before top.
    bar->place(100, 50, 400);
    EXPECT_EQ(bar->barRect(), QRect(50, 100, 400, 36));
    window.show();
    EXPECT_DOUBLE_EQ(bar->pulse(), 0);
    bar->setThinking(true);
    advance(550);
    EXPECT_NEAR(bar->pulse(), 1, 1e-9);
    advance(550);
    EXPECT_NEAR(bar->pulse(), 0, 1e-9);
    // A quarter of the 1100 ms cycle leaves the pulse partway up, so the zero below shows that
    // stopping resets it at once instead of letting the cycle finish.
    advance(275);
    bar->setThinking(false);
    EXPECT_DOUBLE_EQ(bar->pulse(), 0);
}

// The bars and buttons keep their pictures between paints (they repaint under the moving
// particles); whatever changes what they show must give the picture a fresh bar would paint.
TEST_F(HudTest, KeptPicturesFollowWhatTheyShow) {
    QImage pawn(18, 18, QImage::Format_ARGB32_Premultiplied);
    pawn.fill(QColor(200, 40, 40));
    // The copy shares its pixels until fill() detaches it, so pawn stays red.
    QImage knight = pawn;
    knight.fill(QColor(40, 200, 40));
    // The steps build on each other: the material set by one is still there when the next runs.
    const std::vector<std::function<void(PlayerBar&)>> states = {
        [](PlayerBar& b) { b.setPlayer("White", false, QImage()); },
        [](PlayerBar& b) { b.setPlayer("Black", true, QImage()); },
        [&](PlayerBar& b) { b.setCaptures({pawn}); },
        [&](PlayerBar& b) {
            b.setCaptures({pawn, knight});
        },
        [](PlayerBar& b) { b.setMaterial("+3"); },
        [](PlayerBar& b) { b.setMaterial(""); },
    };
    QWidget window;
    auto* bar = new PlayerBar(kit, &window);
    bar->place(0, 0, 400);
    window.show();
    QImage before = snapshot(bar);
    for (std::size_t i = 0; i < states.size(); ++i) {
        states[i](*bar);
        QWidget freshWindow;
        auto* fresh = new PlayerBar(kit, &freshWindow);
        fresh->place(0, 0, 400);
        // The fresh bar gets all the steps so far before its first paint, while the old bar was
        // painted after each one. Equal images mean no stale picture survived; the inequality
        // below makes sure the step was visible at all, so that a match proves something.
        for (std::size_t j = 0; j <= i; ++j) states[j](*fresh);
        const QImage now = snapshot(bar);
        EXPECT_EQ(now, snapshot(fresh)) << "state " << i;
        EXPECT_NE(now, before) << "state " << i;
        before = now;
    }

    // A button painted before the game's faces arrive shows them once they have.
    Fonts fallback;
    StyleKit early(clock);
    early.fonts().setFaces(fallback.regular(), fallback.bold());
    ToolButton button(early, ToolIcon::Hint, "Hint");
    button.resize(120, 60);
    const QImage plain = snapshot(&button);
    // Only the fonts change here: nothing is called on the button itself, so it has to notice the
    // new faces on its next paint.
    early.fonts().setFaces(kit.fonts().regular(), kit.fonts().bold());
    ToolButton freshButton(kit, ToolIcon::Hint, "Hint");
    freshButton.resize(120, 60);
    const QImage faced = snapshot(&button);
    EXPECT_NE(faced, plain);
    EXPECT_EQ(faced, snapshot(&freshButton));
}

}  // namespace
}  // namespace hollmar::style
