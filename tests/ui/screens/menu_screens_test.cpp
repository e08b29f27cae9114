// The screens reached from the main menu: the menu itself, setup, the puzzle browser,
// Boards, How to play and Settings.
#include "hollmar/game/puzzles.h"
#include "screens_fixture.h"

namespace hollmar::testing {
namespace {

using Screen = QtScreens::Screen;

// Pixels close to the check mark's green in a widget's own painting.
int checkMarkPixels(QWidget* w) {
    // Counts over the widget's own picture. All three channels must lie less than 24 from the
    // green, so red passes from 103 to 149 and blended edge pixels further off are left out.
    const QImage img = w->grab().toImage();
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QColor c = img.pixelColor(x, y);
            if (std::abs(c.red() - 0x7e) < 24 && std::abs(c.green() - 0xe0) < 24 &&
                std::abs(c.blue() - 0xa8) < 24)
                ++n;
        }
    return n;
}

// With an empty description there is no Continue button, and the large gold look falls to "setup".
// Comparing kinds() for equality also rules out further flags.
TEST_F(ScreensTest, MenuWithoutAStoredGameOffersNoContinueAndAGoldPlayTheComputer) {
    make().showMenu("");
    EXPECT_EQ(screens->screen(), Screen::Menu);
    EXPECT_EQ(screens->panel()->backdrop(), style::Backdrop::Menu);
    EXPECT_FALSE(screens->hudVisible());
    EXPECT_EQ(control("resume"), nullptr);
    auto* play = controlAs("setup");
    ASSERT_NE(play, nullptr);
    EXPECT_EQ(play->kinds(), unsigned(style::Large | style::Gold));
    EXPECT_EQ(play->secondLine(), "8 levels, from Rookie to Champion");

    const QStringList texts = screens->texts();
    for (const char* t :
         {"a orvane game", "0", "hollmar", "Chess", "Play, learn, checkmate.", "Play the computer",
          "Puzzles", "0 / 523 solved", "Daily puzzle", "New every day", "Play a friend",
          "Two players, one device", "How to play", "Boards", "Settings",
          "Free to play. Fair to play. No ads, ever."})
        EXPECT_TRUE(texts.contains(QString::fromUtf8(t))) << t;
    // The logo comes before the buttons, the footer last.
    EXPECT_LT(texts.indexOf("hollmar"), texts.indexOf("Play the computer"));
    EXPECT_EQ(texts.back(), "Free to play. Fair to play. No ads, ever.");
}

// "Your games" joins the small buttons: four in a row where they fit, two by two in a
// narrow window, all of one size and width either way.
TEST_F(ScreensTest, YourGamesStandsWithTheSmallButtons) {
    // The widest window must give one row, the two narrow ones two rows; the limit of 500 used
    // below only has to separate 420 from 1100.
    for (const QSize window : {QSize(1100, 800), QSize(420, 700), QSize(360, 640)}) {
        resize(window.width(), window.height());
        make().showMenu("");
        settle();
        std::vector<QWidget*> small;
        for (const char* action : {"games", "how", "themes", "settings"})
            small.push_back(control(action));
        // Stops the test on a missing button, since the lines below dereference all four.
        ASSERT_TRUE(std::all_of(small.begin(), small.end(), [](QWidget* w) { return w; }));
        EXPECT_EQ(controlAs("games")->label(), "Your games");
        const bool oneRow = window.width() > 500;
        // Buttons 0 and 3 share a row only when all four do. Two by two, button 3 drops to the
        // second row while button 1 still stands beside button 0.
        EXPECT_EQ(small[0]->y() == small[3]->y(), oneRow) << window.width();
        EXPECT_EQ(small[0]->y() == small[1]->y(), true);
        for (QWidget* w : small) {
            EXPECT_EQ(w->width(), small[0]->width());
            EXPECT_EQ(w->height(), small[0]->height());  // no label wraps
        }
        log.clear();
        press("games");
        EXPECT_EQ(calls(), (std::vector<std::string>{"unlock", "sound:ui", "openGames"}));
    }
}

TEST_F(ScreensTest, MenuWithAStoredGameAndProgress) {
    // A record holds wins, losses and draws in that order. The menu adds up the wins alone: 2 + 3
    // = 5, checked below.
    save.levels[0] = {2, 1, 0};
    save.levels[5] = {3, 0, 1};
    save.solved = {"1-0", "1-4", "2-7"};
    save.daily.last = "2026-03-10";  // today
    save.daily.streak = 4;
    auto* bar = new QWidget;
    bar->setFixedHeight(30);
    bar->setAccessibleName("rewards bar");
    menuBar = [bar] { return bar; };
    make().showMenu("vs Casual · move 12");

    auto* cont = controlAs("resume");
    ASSERT_NE(cont, nullptr);
    EXPECT_EQ(cont->label(), "Continue");
    EXPECT_EQ(cont->secondLine(), "vs Casual · move 12");
    EXPECT_EQ(cont->kinds(), unsigned(style::Large | style::Gold));
    // Continue has taken the large gold look, so "setup" falls back to plain: one main button at a
    // time.
    EXPECT_EQ(controlAs("setup")->kinds(), unsigned(style::Plain));
    EXPECT_TRUE(hasText("5"));  // wins over all levels
    EXPECT_EQ(controlAs("puzzles")->secondLine(), "3 / 523 solved");

    // The rewards bar sits between the piece stage and the buttons.
    const QStringList texts = screens->texts();
    // indexOf gives -1 for a text that is not there, so this comparison also fails when the bar is
    // missing altogether.
    EXPECT_LT(texts.indexOf("Play, learn, checkmate."), texts.indexOf("rewards bar"));
    EXPECT_LT(texts.indexOf("rewards bar"), texts.indexOf("Continue"));

    // Solved today: the daily button is marked done and still takes presses.
    auto* daily = controlAs("daily");
    EXPECT_EQ(daily->secondLine(), "Solved today ✓");
    EXPECT_TRUE(daily->isDone());
    click(daily);
    EXPECT_EQ(calls(), (std::vector<std::string>{"unlock", "sound:ui", "daily"}));
    EXPECT_EQ(screens->screen(), Screen::None);
}

// Runs one table over all the menu's actions: some open a screen without any callback, others call
// back and leave no screen, and "site" calls back while the menu stays.
TEST_F(ScreensTest, MenuButtonsLeadToTheirScreensOrCallbacks) {
    make();
    struct Row {
        const char* action;
        Screen screen;                   // the screen shown after the press
        std::vector<std::string> calls;  // after the press's sound
    } rows[] = {
        {"setup", Screen::Setup, {}},         {"puzzles", Screen::Puzzles, {}},
        {"themes", Screen::Themes, {}},       {"how", Screen::How, {}},
        {"settings", Screen::Settings, {}},   {"friend", Screen::None, {"friend"}},
        {"daily", Screen::None, {"daily"}},   {"resume", Screen::None, {"resume"}},
        {"site", Screen::Menu, {"openSite"}},
    };
    for (const Row& r : rows) {
        // The menu is shown afresh for each row, as the last press may have left it, and with a
        // game description so that "resume" exists. The log is cleared afterwards to hold the
        // press alone.
        screens->showMenu("Two players · move 3");
        log.clear();
        press(r.action);
        EXPECT_EQ(screens->screen(), r.screen) << r.action;
        // Unlock and the click sound come before whatever the button does, so each row lists just
        // its own callback after them.
        std::vector<std::string> expected{"unlock", "sound:ui"};
        expected.insert(expected.end(), r.calls.begin(), r.calls.end());
        EXPECT_EQ(calls(), expected) << r.action;
        // Rows ending on None or Menu have no screen to come back from.
        if (r.screen != Screen::None && r.screen != Screen::Menu) {
            // Every screen of the menu leads back through "← Back" to the controller's menu.
            log.clear();
            auto* back = controlAs("menu");
            ASSERT_NE(back, nullptr) << r.action;
            EXPECT_EQ(back->label(), "← Back");
            click(back);
            EXPECT_EQ(calls(), (std::vector<std::string>{"unlock", "sound:ui", "menu"}));
            EXPECT_EQ(screens->screen(), Screen::Menu);
        }
    }
}

// Follows a choice the whole way: from the stored record to the selected rows, through presses to
// the arguments of newAi, back into the record and on to the next showing.
TEST_F(ScreensTest, SetupListsTheLevelsWithTheirRecordsAndRemembersTheChoice) {
    save.levels[0] = {0, 0, 1};  // one draw only
    save.levels[2] = {1, 2, 0};
    save.lastLevel = 4;
    make().showSetup();
    EXPECT_EQ(screens->panel()->backdrop(), style::Backdrop::None);
    const char* names[] = {"Rookie", "Beginner", "Casual", "Club player",
                           "Strong", "Expert",   "Master", "Champion"};
    for (int i = 0; i < 8; ++i) {
        auto* row = controlAs<style::LevelRow>("lvl", QString::number(i));
        ASSERT_NE(row, nullptr) << i;
        EXPECT_EQ(row->accessibleName(), names[i]);
        // Checked on all eight rows, so it proves that the stored level is selected and that no
        // other row is.
        EXPECT_EQ(row->isSelected(), i == 4) << i;
    }
    auto* rookie = controlAs<style::LevelRow>("lvl", "0");
    EXPECT_EQ(rookie->accessibleDescription(), "0 won · 0 lost · 1 drawn");
    EXPECT_EQ(checkMarkPixels(rookie), 0);  // a draw is not a win
    auto* casual = controlAs<style::LevelRow>("lvl", "2");
    // Draws are named only when there are some: {1, 2, 0} ends after the losses, while {0, 0, 1}
    // above spells out all three. A level without a record reads "Just starting".
    EXPECT_EQ(casual->accessibleDescription(), "1 won · 2 lost");
    EXPECT_GT(checkMarkPixels(casual), 5);
    EXPECT_EQ(controlAs<style::LevelRow>("lvl", "1")->accessibleDescription(), "Just starting");
    EXPECT_TRUE(hasText("You play"));
    EXPECT_EQ(controlAs<style::ColorChoice>("color", "0")->accessibleName(), "White");

    // Level 0 and colour 2 both differ from what was selected, so the checks see the old choice
    // cleared as well as the new one set.
    press("lvl", "0");
    EXPECT_TRUE(controlAs<style::LevelRow>("lvl", "0")->isSelected());
    EXPECT_FALSE(controlAs<style::LevelRow>("lvl", "4")->isSelected());
    press("color", "2");
    EXPECT_TRUE(controlAs<style::ColorChoice>("color", "2")->isSelected());
    EXPECT_FALSE(controlAs<style::ColorChoice>("color", "0")->isSelected());
    log.clear();
    press("start");
    // Level first, then colour. The record is read only after the start, so the test does not fix
    // at which press it is written.
    EXPECT_EQ(calls(), (std::vector<std::string>{"unlock", "sound:ui", "newAi:0:2"}));
    EXPECT_EQ(screens->screen(), Screen::None);
    EXPECT_EQ(save.lastLevel, 0);
    EXPECT_EQ(save.lastColor, 2);

    // The next visit shows Random and Rookie still chosen.
    screens->showSetup();
    EXPECT_TRUE(controlAs<style::ColorChoice>("color", "2")->isSelected());
    EXPECT_TRUE(controlAs<style::LevelRow>("lvl", "0")->isSelected());
}

TEST_F(ScreensTest, ChoosingALevelFarDownTheListScrollsBackToTheTop) {
    make();
    // The smallest window makes the list overflow; without that the bar would stay at 0 whatever
    // the press did and the test would prove nothing.
    resize(360, 520);
    screens->showSetup();
    QScrollBar* bar = screens->panel()->scrollArea()->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);  // the list is taller than the window
    press("lvl", "7");             // scrolls the row into view to click it
    EXPECT_EQ(screens->level(), 7);
    // Clicking row 7 needed the panel scrolled down, so a value of 0 can only come from the press
    // moving it back up.
    EXPECT_EQ(bar->value(), 0);
    EXPECT_TRUE(controlAs<style::LevelRow>("lvl", "7")->isSelected());
}

TEST_F(ScreensTest, PuzzleBrowserShowsTheSetsTilesAndSolvedOnes) {
    // Ids count sets from 1 and puzzles from 0, while actions count both from 0: "2-3" is the tile
    // "1:3", whose label counts from 1 and reads "4".
    save.solved = {"1-0", "2-3", "2-4"};
    make().showMenu("");
    press("puzzles");  // never opened before: the first set
    EXPECT_EQ(screens->set(), 0);
    // The count spans all sets: the first set, shown here, has just one of the three solved.
    EXPECT_TRUE(hasText("3 solved"));
    EXPECT_TRUE(hasText("Find the checkmate. Every puzzle has one winning first move."));
    for (int s = 0; s < 3; ++s)
        EXPECT_EQ(controlAs<style::Tab>("puzzles", QString::number(s))->isSelected(), s == 0);

    press("puzzles", "1");
    EXPECT_TRUE(controlAs<style::Tab>("puzzles", "1")->isSelected());
    int tiles = 0;
    // Adds 1 for each control whose action is "puzzle", which leaves out the tabs with their
    // action "puzzles".
    for (auto* c : screens->controls()) tiles += c->action() == "puzzle";
    EXPECT_EQ(tiles, int(SETS[1].size()));
    EXPECT_TRUE(controlAs<style::PuzzleTile>("puzzle", "1:3")->isSolved());
    EXPECT_FALSE(controlAs<style::PuzzleTile>("puzzle", "1:2")->isSolved());
    EXPECT_EQ(controlAs<style::PuzzleTile>("puzzle", "1:3")->accessibleName(), "4");

    // Five equal square columns.
    auto* first = control("puzzle", "1:0");
    auto* fifth = control("puzzle", "1:4");
    auto* sixth = control("puzzle", "1:5");
    EXPECT_EQ(first->width(), first->height());
    // With five columns, tiles 0 to 4 share the first row and tile 5 starts the second, directly
    // under tile 0.
    EXPECT_EQ(fifth->y(), first->y());
    EXPECT_GT(sixth->y(), first->y());
    EXPECT_EQ(sixth->x(), first->x());

    log.clear();
    press("puzzle", "1:3");
    EXPECT_EQ(calls(), (std::vector<std::string>{"unlock", "sound:ui", "puzzle:1:3"}));
    EXPECT_EQ(screens->screen(), Screen::None);

    // Opened later without a set, the browser shows the set last shown.
    screens->showMenu("");
    // Pressed without an argument, so the set must come from the earlier press of tab "1".
    press("puzzles");
    EXPECT_EQ(screens->set(), 1);
}

TEST_F(ScreensTest, OceanOpensAtTenSolvedPuzzles) {
    // Nine solved puzzles, one short of Ocean's ten, to test the limit from both sides.
    for (int i = 0; i < 9; ++i) save.solved.insert(puzzleId(0, i));
    make().showThemes();
    EXPECT_TRUE(hasText("Solve puzzles to open more boards. Seasonal boards arrive with updates."));
    auto* wood = controlAs<style::BoardTile>("theme", "wood");
    EXPECT_TRUE(wood->isSelected());
    EXPECT_EQ(wood->accessibleDescription(), "In use");
    EXPECT_EQ(controlAs<style::BoardTile>("theme", "green")->accessibleDescription(), "Use");
    auto* ocean = controlAs<style::BoardTile>("theme", "blue");
    EXPECT_EQ(ocean->accessibleName(), "Ocean");
    EXPECT_EQ(ocean->accessibleDescription(), "Solve 10 puzzles");
    EXPECT_TRUE(ocean->isLocked());
    EXPECT_FALSE(ocean->isEnabled());
    EXPECT_EQ(controlAs<style::BoardTile>("theme", "night")->accessibleDescription(),
              "Solve 100 puzzles");

    log.clear();
    click(ocean);  // a locked tile ignores the press entirely
    // Not even the unlock and the click sound of an ordinary press may show up.
    EXPECT_TRUE(calls().empty());
    EXPECT_EQ(save.theme, "wood");

    save.solved.insert(puzzleId(0, 9));
    screens->showThemes();
    // Looked up again because the pointer above belongs to the earlier showing of the screen.
    ocean = controlAs<style::BoardTile>("theme", "blue");
    EXPECT_EQ(ocean->accessibleDescription(), "Use");
    click(ocean);
    // The record is persisted before the theme is applied, and the Themes screen stays open with
    // its tiles brought up to date.
    EXPECT_EQ(calls(), (std::vector<std::string>{"unlock", "sound:ui", "persist", "setTheme"}));
    EXPECT_EQ(save.theme, "blue");
    EXPECT_EQ(screens->screen(), Screen::Themes);
    EXPECT_TRUE(controlAs<style::BoardTile>("theme", "blue")->isSelected());
    EXPECT_EQ(controlAs<style::BoardTile>("theme", "blue")->accessibleDescription(), "In use");
    EXPECT_EQ(controlAs<style::BoardTile>("theme", "wood")->accessibleDescription(), "Use");
}

TEST_F(ScreensTest, HowToPlayCards) {
    make().showHow();
    const QStringList texts = screens->texts();
    // Compared as a whole list, so an extra text, a missing one or a changed order fails too.
    const QStringList expected = {
        "← Back",
        "How to play",
        "Tap a piece to see where it can go (or drag it). Checkmate the other king to win: "
        "attack it so it has no escape.",
        "King moves one square any way. It must never stay in check.",
        "Queen moves any distance in a straight line or diagonal.",
        "Rook moves any distance in a straight line.",
        "Bishop moves any distance on a diagonal.",
        "Knight jumps in an L shape and can hop over pieces.",
        "Pawn moves forward one square (two on its first move) and captures diagonally. Reach "
        "the far side to promote it.",
        "Special moves: castling (king two squares toward a rook), en passant, and promotion. A "
        "game is drawn by stalemate, repetition, the 50-move rule or too little material.",
    };
    EXPECT_EQ(texts, expected);
}

TEST_F(ScreensTest, SettingsSwitchesWriteTheRecordAndApply) {
    make().showSettings();
    // The three arrays run in step: index i names one switch's key, label and default.
    const char* keys[] = {"legal", "coords", "autoQueen", "flip", "sound", "music"};
    const char* labels[] = {"Show legal moves",
                            "Board coordinates",
                            "Always promote to a queen",
                            "Turn the board for two players",
                            "Sound effects",
                            "Music"};
    const bool defaults[] = {true, true, false, true, true, false};
    for (int i = 0; i < 6; ++i) {
        auto* sw = controlAs<style::SwitchRow>("toggle", keys[i]);
        ASSERT_NE(sw, nullptr) << keys[i];
        EXPECT_EQ(sw->label(), labels[i]);
        EXPECT_EQ(sw->isOn(), defaults[i]) << keys[i];
    }
    EXPECT_TRUE(
        hasText("Progress is saved on this device. orvane accounts with cloud saves are "
                "coming."));
    EXPECT_EQ(screens->texts().back(), "hollmar v0.3.0");

    // Each switch is pressed once from its default. All six report the same calls, the sound
    // switches included.
    for (int i = 0; i < 6; ++i) {
        log.clear();
        press("toggle", keys[i]);
        EXPECT_EQ(calls(), (std::vector<std::string>{"unlock", "sound:ui", "persist", "setTheme"}));
        EXPECT_EQ(controlAs<style::SwitchRow>("toggle", keys[i])->isOn(), !defaults[i]);
    }
    const Settings& s = save.settings;
    // Every default is now turned round. Reading the fields by name shows that each key wrote its
    // own setting and not a neighbour's.
    EXPECT_EQ(std::vector<bool>({s.legal, s.coords, s.autoQueen, s.flip, s.sound, s.music}),
              std::vector<bool>({false, false, true, false, false, true}));
}

// The first press only arms the button and the second erases. Showing Settings again in between
// takes the arming back, so two presses with a toggle between them erase nothing.
TEST_F(ScreensTest, ResetNeedsTwoPressesOnOneShowingOfSettings) {
    save.solved = {"1-0"};
    save.theme = "green";
    save.levels[3] = {1, 0, 0};
    save.lastLevel = 5;
    make().showSettings();
    log.clear();
    press("reset");
    EXPECT_TRUE(screens->resetArmed());
    EXPECT_EQ(controlAs("reset")->label(), "Tap again to erase everything");
    EXPECT_EQ(calls(), (std::vector<std::string>{"unlock", "sound:ui"}));  // nothing else
    EXPECT_EQ(save.solved.size(), 1u);

    // A toggle shows Settings again, which disarms: the next press only arms once more.
    press("toggle", "music");
    EXPECT_FALSE(screens->resetArmed());
    EXPECT_EQ(controlAs("reset")->label(), "Reset progress");
    log.clear();
    press("reset");
    EXPECT_EQ(calls(), (std::vector<std::string>{"unlock", "sound:ui"}));
    EXPECT_EQ(save.solved.size(), 1u);

    press("reset");
    // The log was last cleared before the arming press, so it holds two sounds. Persisting,
    // applying the theme and going to the menu follow the second press alone.
    EXPECT_EQ(calls(), (std::vector<std::string>{"unlock", "sound:ui", "unlock", "sound:ui",
                                                 "persist", "setTheme", "menu"}));
    EXPECT_TRUE(save.solved.empty());
    EXPECT_EQ(save.theme, "wood");
    EXPECT_TRUE(save.levels.empty());
    EXPECT_FALSE(save.settings.music);
    EXPECT_EQ(screens->screen(), Screen::Menu);
    // The level was taken from lastLevel before the reset and lives on in the screens object,
    // apart from the erased record.
    EXPECT_EQ(screens->level(), 5);  // the setup screen keeps its choice for the run
}

}  // namespace
}  // namespace hollmar::testing
