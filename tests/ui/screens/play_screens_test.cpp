// What shows during play: the HUD, Pause, the promotion chooser, the result screen and
// the toasts.
#include <QWindow>

#include "screens_fixture.h"

namespace hollmar::testing {
namespace {

using Screen = QtScreens::Screen;

// The HUD state the tests start from, then change field by field. The shown score follows material
// alone: 4 puts "+4" after the bottom name, and -3 puts "+3" after the top name, while the capture
// lists stay the same.
HudInfo thinkingInfo() {
    HudInfo h;
    h.status = "Casual is thinking…";
    h.topName = "Casual";
    h.bottomName = "You";
    h.topCaptures = {1, 1, 2};
    h.bottomCaptures = {5};
    h.topIsBlack = true;
    h.material = 4;
    h.undoEnabled = false;
    return h;
}

// Adds up the paint events of every widget it is installed on, so one counter can watch several
// parts of the HUD.
class PaintCounter : public QObject {
  public:
    int paints = 0;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) ++paints;
        // Returning false lets the event go on to the widget. Returning true would swallow it, and
        // the widget would never be drawn.
        return false;
    }
};

// Mean lightness of the middle of a widget's picture.
double middleLightness(QWidget* w) {
    // grab() renders the widget into a picture of its own, so what lies over it in the window does
    // not affect the measurement.
    const QImage img = w->grab().toImage();
    double sum = 0;
    int n = 0;
    // Only the middle third in each direction counts: a picture 90 pixels high is read from row 30
    // to row 59.
    for (int y = img.height() / 3; y < 2 * img.height() / 3; ++y)
        for (int x = img.width() / 3; x < 2 * img.width() / 3; ++x, ++n)
            sum += img.pixelColor(x, y).lightnessF();
    // A picture less than two pixels wide or high has no middle third, which leaves n at 0 and
    // would otherwise divide by zero.
    return n ? sum / n : 0;
}

TEST_F(ScreensTest, HudBeforeAndDuringAGame) {
    make();
    HudLayer& hud = screens->hud();
    EXPECT_FALSE(screens->hudVisible());
    EXPECT_EQ(hud.titleBlock()->title(), "Chess");
    EXPECT_EQ(hud.titleBlock()->status(), "");

    // The menu is opened first so that the next checks prove showHud() also closes a panel that is
    // up.
    screens->showMenu("");
    screens->showHud("vs Casual", "ai");
    EXPECT_EQ(screens->screen(), Screen::None);
    EXPECT_TRUE(screens->hudVisible());
    EXPECT_EQ(hud.pauseButton()->accessibleName(), "Pause");
    // The arguments are the top bar's y, the bottom bar's y, then the x and width both share. The
    // bars add their own height of 36, as the rectangles below show.
    screens->placeBars(100, 600, 200, 500);
    screens->updateHud(thinkingInfo());
    EXPECT_EQ(screens->texts(), (QStringList{"vs Casual", "Casual is thinking…", "Casual", "You",
                                             "+4", "Pause", "Undo", "Hint", "Flip"}));
    EXPECT_TRUE(hud.topBar()->isThinking());
    EXPECT_FALSE(hud.bottomBar()->isThinking());
    EXPECT_FALSE(hud.undoButton()->isEnabled());
    EXPECT_EQ(hud.topBar()->barRect(), QRect(200, 100, 500, 36));
    EXPECT_EQ(hud.bottomBar()->barRect(), QRect(200, 600, 500, 36));

    // Only the status, the material and undoEnabled differ from the first update, so the end of
    // the thinking state must follow from these and needs no separate flag.
    HudInfo mine = thinkingInfo();
    mine.status = "Your move";
    mine.material = -3;
    mine.undoEnabled = true;
    screens->updateHud(mine);
    EXPECT_FALSE(hud.topBar()->isThinking());
    EXPECT_TRUE(hud.undoButton()->isEnabled());
    // The first five texts are enough here: they show the score moving from behind "You" to behind
    // "Casual" and losing its minus sign.
    EXPECT_EQ(screens->texts().mid(0, 5),
              (QStringList{"vs Casual", "Your move", "Casual", "+3", "You"}));

    // The result screen hides the HUD; a new game shows it with its own title.
    screens->showResults({"You win!", "You beat Casual.", true, false, false});
    EXPECT_FALSE(screens->hudVisible());
    screens->showHud("Two players", "friend");
    EXPECT_TRUE(screens->hudVisible());
    EXPECT_EQ(hud.titleBlock()->title(), "Two players");
}

TEST_F(ScreensTest, IdenticalHudUpdatesRedrawNothing) {
    make().showHud("vs Casual", "ai");
    screens->placeBars(100, 600, 200, 500);
    HudInfo info = thinkingInfo();
    info.status = "Your move";  // no pulse running
    PaintCounter counter;
    HudLayer& hud = screens->hud();
    // The list type is spelled out because the elements point to different widget classes, from
    // which the loop could not deduce one common type.
    for (QWidget* w : std::initializer_list<QWidget*>{hud.titleBlock(), hud.topBar(),
                                                      hud.bottomBar(), hud.undoButton()})
        w->installEventFilter(&counter);
    screens->updateHud(info);
    // Repaints are only requested by an update and arrive with later events, so they have to be
    // processed before the counter is read.
    settle();
    EXPECT_GT(counter.paints, 0);

    // Reset only after settle(), or paints still waiting from the first update would be counted
    // against the identical one.
    counter.paints = 0;
    screens->updateHud(info);
    settle();
    EXPECT_EQ(counter.paints, 0);

    info.bottomCaptures.push_back(1);  // any difference redraws
    screens->updateHud(info);
    settle();
    EXPECT_GT(counter.paints, 0);

    // A new game forgets the last content, so the same arguments draw again.
    screens->showHud("vs Casual", "ai");
    counter.paints = 0;
    screens->updateHud(info);
    settle();
    EXPECT_GT(counter.paints, 0);
}

TEST_F(ScreensTest, ToolButtonsCallTheControllerAndDisabledUndoStaysSilent) {
    make().showHud("vs Rookie", "ai");
    HudInfo info = thinkingInfo();
    screens->updateHud(info);  // Undo disabled
    // Drops whatever the set-up logged, so that the check below sees the click alone.
    log.clear();
    click(screens->hud().undoButton());
    // The whole log must be empty: a disabled button neither unlocks the audio nor plays the click
    // sound, and does not reach the controller.
    EXPECT_TRUE(calls().empty());

    info.undoEnabled = true;
    screens->updateHud(info);
    for (const char* action : {"undo", "hint", "flip"}) {
        log.clear();
        press(action);
        // The order matters: the audio is unlocked before the first sound is played, and the
        // action comes last.
        EXPECT_EQ(calls(), (std::vector<std::string>{"unlock", "sound:ui", action}));
    }
}

TEST_F(ScreensTest, PointerReachesTheBoardEverywhereButOnHudButtons) {
    make().showHud("vs Rookie", "ai");
    settle();
    // Clicks go to the window and not to a widget, so Qt itself picks the receiver under the
    // point. Clicking a widget directly would skip the very routing tested here.
    QWindow* window = host.windowHandle();
    HudLayer& hud = screens->hud();
    // Beside the title, and in the gap between two tool buttons.
    const QPoint title = hud.titleBlock()->mapTo(&host, QPoint(30, 10));
    // A button's geometry is relative to the tool row, so the row's position is added to get the
    // coordinates used for the click.
    const QRect hint = hud.hintButton()->geometry().translated(hud.toolRow()->pos());
    // QRect::right() is the last pixel inside the button. With a gap of 8, right + 4 is the fourth
    // pixel of the gap.
    const QPoint gap(hint.right() + 4, hint.center().y());
    for (QPoint p : {title, gap, QPoint(550, 400)}) {
        // Cleared for each point, so that exactly one press is expected every time and a failure
        // names its own point.
        host.presses.clear();
        QTest::mouseClick(window, Qt::LeftButton, {}, p);
        settle();
        EXPECT_EQ(host.presses.size(), 1u) << p.x() << "," << p.y();
    }
    host.presses.clear();
    QTest::mouseClick(window, Qt::LeftButton, {}, hud.pauseButton()->geometry().center());
    settle();
    EXPECT_TRUE(host.presses.empty());
    // The press did arrive, at the button: Pause is open although the board saw nothing.
    EXPECT_EQ(screens->screen(), Screen::Pause);

    // While a panel is up it takes every press, on its backdrop and between its controls.
    for (auto show : {std::function<void()>([&] { screens->showPause("ai"); }),
                      std::function<void()>([&] { screens->showSetup(); })}) {
        show();
        settle();
        // In the window of 1100 by 800 these are a point near the top, one in the bottom left
        // corner and the centre. The list of presses was last cleared before Pause opened and must
        // stay empty for both panels.
        QTest::mouseClick(window, Qt::LeftButton, {}, QPoint(550, 60));
        QTest::mouseClick(window, Qt::LeftButton, {}, QPoint(20, 780));
        QTest::mouseClick(window, Qt::LeftButton, {}, QPoint(550, 400));
        settle();
        EXPECT_TRUE(host.presses.empty());
    }
}

TEST_F(ScreensTest, ModalScreensBlurWhatTheBoardShowsBehindThem) {
    make().showHud("vs Rookie", "ai");
    screens->showPause("ai");
    const QImage behind = screens->panel()->blurredBehind();
    // Stops the test here, since reading pixels or a size from a null picture would make the
    // checks below meaningless.
    ASSERT_FALSE(behind.isNull());
    const int w = behind.width(), h = behind.height();  // may be kept at a reduced size
    // One fifth and four fifths of the width lie well inside the red and the blue half, away from
    // the seam where the blur mixes them.
    const QColor left = behind.pixelColor(w / 5, h / 2),
                 right = behind.pixelColor(4 * w / 5, h / 2);
    // The limits are loose because blurring and scaling may shift the painted colours, 200 for the
    // strong channel and 30 for the weak ones.
    EXPECT_GT(left.red(), 150);
    EXPECT_LT(left.blue(), 80);
    EXPECT_GT(right.blue(), 150);
    EXPECT_LT(right.red(), 80);

    // A move made while paused (the HUD changes with it) shows through once it has slid.
    host.leftColour = QColor(30, 200, 30);
    HudInfo info;
    info.status = "Your move";
    // The new colour alone announces nothing to the screens; this HUD update is what starts the
    // wait for a fresh picture.
    screens->updateHud(info);
    // Virtual time stops one millisecond short of the refresh, where the old red must still show.
    // The next single millisecond brings the green.
    scheduler.advance(QtScreens::BEHIND_REFRESH_MS - 1);
    EXPECT_GT(screens->panel()->blurredBehind().pixelColor(w / 5, h / 2).red(), 150);
    scheduler.advance(1);
    const QColor now = screens->panel()->blurredBehind().pixelColor(w / 5, h / 2);
    EXPECT_GT(now.green(), 150);
    EXPECT_LT(now.red(), 80);
}

TEST_F(ScreensTest, PauseDependsOnTheHudMode) {
    make();
    struct Row {
        const char* mode;
        const char* second;
        const char* action;
        // What the controller logs after the unlock and the click sound, which are the same for
        // every row.
        std::vector<std::string> calls;
        bool undoShown;
    } rows[] = {
        {"ai", "Resign", "resign", {"resign"}, true},
        {"friend", "Resign", "resign", {"resign"}, true},
        {"puzzle", "Restart puzzle", "again", {"again"}, false},
    };
    for (const Row& r : rows) {
        screens->showHud("title", r.mode);
        // isHidden() tells whether the button itself was hidden, whereas isVisible() would also
        // depend on its parents.
        EXPECT_EQ(!screens->hud().undoButton()->isHidden(), r.undoShown) << r.mode;
        // A hidden button must also be missing from the list of controls, not just from the
        // picture.
        EXPECT_EQ(control("undo") != nullptr, r.undoShown) << r.mode;
        press("pause");
        EXPECT_EQ(screens->screen(), Screen::Pause);
        EXPECT_EQ(screens->panel()->backdrop(), style::Backdrop::Modal);
        EXPECT_TRUE(screens->hudVisible());  // behind the dimmed backdrop
        // The HUD is still visible, yet only the panel's own texts are listed while it is up.
        EXPECT_EQ(screens->texts(), (QStringList{"Paused", "Keep playing", r.second, "Main menu"}))
            << r.mode;
        press("close");
        EXPECT_EQ(screens->screen(), Screen::None);
        press("pause");
        log.clear();
        press(r.action);
        std::vector<std::string> expected{"unlock", "sound:ui"};
        expected.insert(expected.end(), r.calls.begin(), r.calls.end());
        EXPECT_EQ(calls(), expected) << r.mode;
        // The recorded controller closes the panel for "resign" but merely logs "again", so for
        // the puzzle row the screens must close Pause themselves.
        EXPECT_EQ(screens->screen(), Screen::None) << r.mode;
        press("pause");
        log.clear();
        press("menu");
        // The recorded controller answers "menu" by opening the main menu, which showHud()
        // replaces at the start of the next row.
        EXPECT_EQ(calls(), (std::vector<std::string>{"unlock", "sound:ui", "menu"}));
    }
}

TEST_F(ScreensTest, PuzzleToolRowCentresHintAndFlip) {
    make().showHud("Puzzle 3 · Mate in 1", "puzzle");
    settle();
    HudLayer& hud = screens->hud();
    const QRect row = hud.toolRow()->geometry();
    // With a width of 248 the row starts at x 426, and 426 + 124 = 550 is the middle of the
    // window.
    EXPECT_EQ(row.x() + row.width() / 2, host.width() / 2);
    EXPECT_EQ(hud.hintButton()->width(), 120);
    // Two buttons and one gap: the hidden Undo must not keep its place in the row.
    EXPECT_EQ(row.width(), 2 * 120 + 8);
    // QRect::bottom() is the last row inside, so 1 is added to get the edge: 789 + 1 = 800 - 10.
    EXPECT_EQ(row.bottom() + 1, host.height() - 10);
}

TEST_F(ScreensTest, PromotionChooserInTheMoversColour) {
    make().showHud("vs Rookie", "ai");
    double lightness[2];
    for (bool black : {false, true}) {
        screens->showPromotion(black);
        EXPECT_EQ(screens->screen(), Screen::Promotion);
        EXPECT_EQ(screens->panel()->backdrop(), style::Backdrop::Modal);
        EXPECT_EQ(screens->texts(),
                  (QStringList{"Promote to", "Queen", "Rook", "Bishop", "Knight"}));
        // Piece 5 is the queen. The bool serves as index, 0 for white and 1 for black.
        lightness[black] = middleLightness(control("promo", "5"));
    }
    // Lightness runs from 0 to 1, so a lead of 0.2 is a clear difference and not a matter of
    // smoothing at the edges.
    EXPECT_GT(lightness[0], lightness[1] + 0.2);
    // There is no way out but a piece: no close, menu or back control.
    for (const char* a : {"close", "menu", "pause"}) EXPECT_EQ(control(a), nullptr) << a;
    log.clear();
    press("promo", "4");
    EXPECT_EQ(calls(), (std::vector<std::string>{"unlock", "sound:ui", "promote:4"}));
    // The recorded controller only logs the promotion, so the chooser has to close by itself.
    EXPECT_EQ(screens->screen(), Screen::None);
}

TEST_F(ScreensTest, AKeptGamesResultOffersItsReplay) {
    make();
    ResultRecord kept{"You win!", "You beat Casual.", true, false, false};
    // The replay offer is a field of its own, off unless set; the results in the other tests leave
    // it out and get no Replay button.
    kept.replay = true;
    screens->showResults(kept);
    EXPECT_EQ(screens->texts(), (QStringList{"You win!", "You beat Casual.", "Play again", "Replay",
                                             "Step through the game", "New game", "Menu"}));
    log.clear();
    press("replay");
    // This entry comes from the replayGame callback given to the screens in make(), not from the
    // controller's actions.
    EXPECT_EQ(calls(), (std::vector<std::string>{"unlock", "sound:ui", "replayGame"}));
}

TEST_F(ScreensTest, ResultScreensOfferTheirButtons) {
    make();
    struct Row {
        ResultRecord result;
        QStringList texts;
        std::vector<std::pair<const char*, Screen>> actions;  // action and the screen after
    } rows[] = {
        {{"You win!", "You beat Casual.", true, false, false},
         {"You win!", "You beat Casual.", "Play again", "New game", "Menu"},
         {{"again", Screen::None}, {"setup", Screen::Setup}, {"menu", Screen::Menu}}},
        {{"Draw", "Stalemate", false, false, false},
         {"Draw", "Stalemate", "Play again", "New game", "Menu"},
         {{"again", Screen::None}}},
        {{"Checkmate! Solved", "Mate in 1 · puzzle 4", true, true, true},
         {"Checkmate! Solved", "Mate in 1 · puzzle 4", "Next puzzle", "All puzzles", "Menu"},
         {{"next", Screen::None}, {"puzzles", Screen::Puzzles}}},
        {{"Checkmate! Solved", "3 day streak · a new puzzle tomorrow", true, true, false},
         {"Checkmate! Solved", "3 day streak · a new puzzle tomorrow", "Puzzles", "All puzzles",
          "Menu"},
         {{"puzzles", Screen::Puzzles}}},
    };
    for (const Row& r : rows) {
        // Each action leaves the result screen, so the HUD and the result are shown afresh for
        // every one.
        for (const auto& [action, after] : r.actions) {
            screens->showHud("title", r.result.puzzle ? "puzzle" : "ai");
            screens->showResults(r.result);
            EXPECT_FALSE(screens->hudVisible());
            EXPECT_EQ(screens->screen(), Screen::Result);
            EXPECT_EQ(screens->panel()->backdrop(), style::Backdrop::ModalPop);
            EXPECT_EQ(screens->texts(), r.texts);
            // "Next puzzle" needs both flags. The last row is a puzzle without a next one and
            // offers "Puzzles" in its place.
            EXPECT_EQ(control("next") != nullptr, r.result.puzzle && r.result.hasNext);
            auto* heading = qobject_cast<style::StyledText*>(
                screens->panel()->screen()->findChild<style::StyledText*>());
            // Anything but a win takes the second colour, so a draw is coloured like a loss.
            EXPECT_EQ(heading->style().color,
                      r.result.win ? QColor(0xf3, 0xc8, 0x6b) : QColor(0xff, 0x9b, 0x9b));
            log.clear();
            press(action);
            EXPECT_EQ(screens->screen(), after) << action;
            std::vector<std::string> expected{"unlock", "sound:ui"};
            // Setup and the puzzle list are opened by the screens alone, so "setup" logs just the
            // unlock and the sound, while "again" and "menu" also reach the controller.
            if (after == Screen::None || after == Screen::Menu) expected.push_back(action);
            EXPECT_EQ(calls(), expected) << action;
        }
    }
}

TEST_F(ScreensTest, ResultTextsStayPlainAndTheRewardsLayerGetsItsSlots) {
    QWidget* shareButton = nullptr;
    // Has to be set before make(), which copies the hook into the screens' dependencies. It runs
    // when the result is shown and hands the button out through the captured pointer.
    extendResult = [&](ResultSlots& extras) {
        EXPECT_EQ(extras.result.title, "<b>Black</b> wins!");
        shareButton = new QWidget;
        shareButton->setFixedHeight(46);
        extras.share->add(shareButton);
        auto* strip = new QWidget;
        strip->setFixedHeight(60);
        extras.more->add(strip);
    };
    make().showResults({"<b>Black</b> wins!", "White resigned.", false, false, false});
    settle();
    // The tags come back as typed, so a title is never read as markup.
    EXPECT_EQ(screens->texts().front(), "<b>Black</b> wins!");
    ASSERT_NE(shareButton, nullptr);
    // The share button sits between the main button and the row of two, full width.
    const QWidget* frame = screens->panel()->screen();
    // The buttons may have different parents, so their positions are compared in the coordinates
    // of the common screen widget.
    auto yOf = [&](QWidget* w) { return w->mapTo(frame, QPoint(0, 0)).y(); };
    EXPECT_GT(yOf(shareButton), yOf(control("again")));
    EXPECT_LT(yOf(shareButton), yOf(control("setup")));
    EXPECT_EQ(shareButton->width(), control("again")->width());
}

TEST_F(ScreensTest, AtMostTwoToastsEachGoneAfterTwoAndAHalfSeconds) {
    make().showHud("vs Rookie", "ai");
    screens->toast("Not quite. Look for a stronger move.");
    scheduler.advance(1000);
    screens->toast("second");
    scheduler.advance(500);
    screens->toast("third");  // the oldest goes at once
    EXPECT_EQ(screens->toasts()->texts(), (QStringList{"second", "third"}));
    scheduler.advance(1999);  // 3.499 s: "second" came at 1 s
    // The first toast's own time would have run out at 2.5 s, within this step. As it is already
    // gone, its end must not take another toast along.
    EXPECT_EQ(screens->toasts()->count(), 2);
    scheduler.advance(1);
    EXPECT_EQ(screens->toasts()->texts(), QStringList{"third"});
    // Now at 3.999 s: "third" came at 1.5 s and so lasts until 4 s exactly.
    scheduler.advance(499);
    EXPECT_EQ(screens->toasts()->count(), 1);
    scheduler.advance(1);
    EXPECT_EQ(screens->toasts()->count(), 0);
}

}  // namespace
}  // namespace hollmar::testing
