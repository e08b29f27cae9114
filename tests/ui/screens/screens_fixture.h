#pragma once
// The real screens in a real (offscreen) window over a stand-in board, with the controller's
// callbacks and the audio recorded. The recorded controller answers `menu` and `resign` the
// way the game does (main menu, panel closed), so flows through several screens read as
// they play.
#include <gtest/gtest.h>

#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "hollmar/ports/virtual_scheduler.h"
#include "hollmar/screens/qt_screens.h"
#include "hollmar/style/elements.h"

namespace hollmar::testing {

struct Log {
    std::vector<std::string> calls;
    void add(std::string s) { calls.push_back(std::move(s)); }
    void clear() { calls.clear(); }
};

class FixedClock final : public Clock {
  public:
    std::int64_t epochMs() const override { return 0; }
    std::string localDateKey() const override { return today; }
    std::string utcDateKey() const override { return today; }
    std::string today = "2026-03-10";
};

class RecordingAudio final : public SoundPort {
  public:
    explicit RecordingAudio(Log& log) : log_(log) {}
    void unlock() override { log_.add("unlock"); }
    void play(const std::string& name) override { log_.add("sound:" + name); }
    void setSound(bool) override {}
    void setMusic(bool) override {}
    void stopMusic() override {}

  private:
    Log& log_;
};

class RecordingAct final : public Act {
  public:
    explicit RecordingAct(Log& log) : log_(log) {}
    void newAi(int level, int colour) override {
        log_.add("newAi:" + std::to_string(level) + ":" + std::to_string(colour));
    }
    void friendGame() override { log_.add("friend"); }
    void puzzle(int set, int index) override {
        log_.add("puzzle:" + std::to_string(set) + ":" + std::to_string(index));
    }
    void daily() override { log_.add("daily"); }
    void resume() override { log_.add("resume"); }
    void persist() override { log_.add("persist"); }
    void menu() override {
        log_.add("menu");
        if (screens) screens->showMenu("");
    }
    void undo() override { log_.add("undo"); }
    void hint() override { log_.add("hint"); }
    void flip() override { log_.add("flip"); }
    void resign() override {
        log_.add("resign");
        if (screens) screens->close();
    }
    void again() override { log_.add("again"); }
    void next() override { log_.add("next"); }
    void promote(int type) override { log_.add("promote:" + std::to_string(type)); }
    void setTheme() override { log_.add("setTheme"); }

    Screens* screens = nullptr;

  private:
    Log& log_;
};

// Stands for the window's content, which paints the board itself under the screens (left
// half red, right half blue) and takes the presses that reach the board.
class BoardHost : public QWidget {
  public:
    std::vector<QPoint> presses;
    QColor leftColour{200, 30, 30};
    // When set: narrow upright stripes of these colours instead of the two halves.
    std::vector<QColor> stripes;

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        if (!stripes.empty()) {
            for (int x = 0, i = 0; x < width(); x += 7, ++i)
                p.fillRect(QRect(x, 0, 7, height()), stripes[std::size_t(i) % stripes.size()]);
            return;
        }
        p.fillRect(QRect(0, 0, width() / 2, height()), leftColour);
        p.fillRect(QRect(width() / 2, 0, width() - width() / 2, height()), QColor(30, 30, 200));
    }
    void mousePressEvent(QMouseEvent* e) override { presses.push_back(e->position().toPoint()); }
};

class ScreensTest : public ::testing::Test {
  protected:
    ScreensTest() {
        static const style::FontFace* faces = [] {
            static style::Fonts f;
            f.registerFromFolder(QStringLiteral(HOLLMAR_FONT_DIR));
            static style::FontFace both[2] = {f.regular(), f.bold()};
            return both;
        }();
        kit.fonts().setFaces(faces[0], faces[1]);
        host.resize(1100, 800);
    }

    // Builds the screens (after the test has prepared the saved record) and shows the window.
    QtScreens& make() {
        ScreensDeps deps{kit, host, audio, clock};
        deps.openSite = [this] { log.add("openSite"); };
        deps.openGames = [this] { log.add("openGames"); };
        deps.replayGame = [this] { log.add("replayGame"); };
        deps.menuBar = menuBar;
        deps.extendResult = extendResult;
        screens = std::make_unique<QtScreens>(std::move(deps), save, act);
        act.screens = screens.get();
        host.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&host));
        return *screens;
    }

    void resize(int w, int h) {
        host.resize(w, h);
        settle();
    }

    void settle() {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
    }

    // The control of the screen shown now with that action (and argument), enabled or not.
    style::ActionControl* control(const QString& action, const QString& argument = QString()) {
        for (style::ActionControl* c : screens->controls())
            if (c->action() == action && (argument.isNull() || c->argument() == argument)) return c;
        return nullptr;
    }

    template <class T = style::Button>
    T* controlAs(const QString& action, const QString& argument = QString()) {
        return qobject_cast<T*>(control(action, argument));
    }

    // A real pointer click in the middle of the control (scrolled into view first).
    void click(QWidget* w) {
        ASSERT_NE(w, nullptr);
        if (screens->screen() != QtScreens::Screen::None)
            screens->panel()->scrollArea()->ensureWidgetVisible(w, 0, 0);
        settle();
        QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
        settle();
    }
    void press(const QString& action, const QString& argument = QString()) {
        click(control(action, argument));
    }

    bool hasText(const QString& text) const { return screens->texts().contains(text); }
    std::vector<std::string> calls() const { return log.calls; }

    VirtualScheduler scheduler;
    style::StyleKit kit{scheduler};
    FixedClock clock;
    Log log;
    RecordingAudio audio{log};
    RecordingAct act{log};
    SaveRecord save = defaultSave();
    std::function<QWidget*()> menuBar;
    std::function<void(ResultSlots&)> extendResult;
    BoardHost host;
    std::unique_ptr<QtScreens> screens;
};

}  // namespace hollmar::testing
