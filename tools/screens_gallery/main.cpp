// Writes a picture of every screen, the HUD in its modes and the toasts, each over the
// real board, so they can be looked at. Time runs on a virtual clock: the pop-in has
// finished and the menu's pieces stand part-way through their bob in every picture.
#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QPainter>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "hollmar/art/piece_images.h"
#include "hollmar/board/board_painter.h"
#include "hollmar/core/position.h"
#include "hollmar/ports/virtual_scheduler.h"
#include "hollmar/screens/qt_screens.h"

using namespace hollmar;

namespace {

// The board's surface, painted by the board painter as in the game.
class BoardSurface : public QWidget {
  public:
    // Keeps references only, so the view and the painter must outlive the widget. In main both are
    // declared before the host that owns it.
    BoardSurface(QWidget* parent, BoardView& view, BoardPainter& painter)
        : QWidget(parent), view_(view), painter_(painter) {}

  protected:
    // Also runs when the host is grabbed, so each picture shows whatever the view holds at that
    // moment.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        painter_.render(p, 0);
    }
    // The margins leave room above and below the board for the bars. layout then works out the
    // board's place and size, which placeBars reads, so the widget must have had its resize event
    // before the bars are placed.
    void resizeEvent(QResizeEvent*) override {
        view_.top = 118;
        view_.bottomSpace = 140;
        view_.layout(width(), height(), devicePixelRatioF());
    }

  private:
    BoardView& view_;
    BoardPainter& painter_;
};

// Fills the sound port the screens require while doing nothing, so taking pictures needs no audio
// device.
class SilentAudio final : public SoundPort {
  public:
    void unlock() override {}
    void play(const std::string&) override {}
    void setSound(bool) override {}
    void setMusic(bool) override {}
    void stopMusic() override {}
};

// Ignores every request from the screens. Nothing starts a game or changes the board behind main's
// back, and main alone decides what each picture shows.
class NoAct final : public Act {
  public:
    void newAi(int, int) override {}
    void friendGame() override {}
    void puzzle(int, int) override {}
    void daily() override {}
    void resume() override {}
    void persist() override {}
    void menu() override {}
    void undo() override {}
    void hint() override {}
    void flip() override {}
    void resign() override {}
    void again() override {}
    void next() override {}
    void promote(int) override {}
    void setTheme() override {}
};

// A fixed day, so the pictures do not depend on when they are made. It is the day after the save's
// last daily puzzle, which makes the streak of 3 one that can still be continued.
class TodayClock final : public Clock {
  public:
    std::int64_t epochMs() const override { return 0; }
    std::string localDateKey() const override { return "2026-03-10"; }
    std::string utcDateKey() const override { return "2026-03-10"; }
};

}  // namespace

int main(int argc, char** argv) {
    // Has to come before QApplication is built, because the platform is chosen there. Offscreen
    // lets the tool run without a display; a value already in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <output folder> [WIDTHxHEIGHT]\n", argv[0]);
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    if (!out.mkpath(".")) {
        std::fprintf(stderr, "cannot create %s\n", argv[1]);
        return 1;
    }
    QSize size(1100, 800);
    if (argc > 2) {
        const QStringList parts = QString::fromLocal8Bit(argv[2]).split('x');
        // toInt gives 0 for text that is not a number, so "axb" becomes 0 by 0 and is turned down
        // by the minimum of 100 below.
        if (parts.size() == 2) size = QSize(parts[0].toInt(), parts[1].toInt());
        if (size.width() < 100 || size.height() < 100) {
            std::fprintf(stderr, "size must read WIDTHxHEIGHT, e.g. 360x520\n");
            return 2;
        }
    }

    VirtualScheduler clock;
    style::StyleKit kit(clock);
    if (!kit.fonts().registerFromFolder(QStringLiteral(HOLLMAR_FONT_DIR)))
        std::fprintf(stderr, "Fredoka not found; using the system font\n");

    BoardView view;
    BoardPainter painter(view);
    painter.setCoordFont(kit.font(12));
    {
        // The images arrive through a callback, so a local event loop holds main here until they
        // are with the painter. Otherwise the first pictures could be taken without pieces.
        QEventLoop wait;
        QObject receiver;
        loadPieceImages(PIECE_COLORS, &receiver, [&](PieceImages images) {
            painter.setImgs(std::move(images));
            wait.quit();
        });
        wait.exec();
    }
    // A game in the middle: pieces taken on both sides, the last move marked.
    Position position("r1b1k2r/ppp2ppp/2n2n2/4p3/1bB1P3/2N2N2/PP3PPP/R1BQK2R w KQkq - 0 8");
    view.pos = &position;
    // Marks the black bishop's move from f8 to b4, which fits the position above: the bishop
    // stands on b4, f8 is empty and White is to move.
    view.lastMove = packMove(squareIndex("f8"), squareIndex("b4"), 0, 0);

    QWidget host;
    host.resize(size);
    // The host owns the surface as its parent. As its first child it lies beneath widgets added
    // later, so the screens can cover the board.
    new BoardSurface(&host, view, painter);
    host.findChild<BoardSurface*>()->setGeometry(host.rect());

    SilentAudio audio;
    NoAct act;
    TodayClock today;
    SaveRecord save = defaultSave();
    save.levels[0] = {3, 1, 0};
    save.levels[1] = {1, 2, 0};
    save.levels[2] = {0, 1, 1};
    save.levels[3] = {0, 0, 1};
    // Marks twelve entries as solved, "1-0", "1-2" and so on to "1-22". The gaps put solved and
    // unsolved puzzles side by side.
    for (int i = 0; i < 12; ++i) save.solved.insert("1-" + std::to_string(i * 2));
    save.daily.last = "2026-03-09";
    save.daily.streak = 3;
    save.theme = "green";
    save.lastLevel = 2;
    save.lastColor = 2;
    QtScreens screens({kit, host, audio, today}, save, act);
    host.show();

    int written = 0;
    // Settled transitions (the pop-in done) unless told otherwise.
    auto shot = [&](const char* name, double settleMs = 700) {
        // Time comes first, then the waiting layout requests, then other events. A grab before
        // these were handled could show new widgets at their old places.
        clock.advance(settleMs);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
        const QString path = out.filePath(QString::fromUtf8(name) + ".png");
        if (host.grab().save(path)) {
            std::printf("%s\n", qPrintable(path));
            ++written;
        } else {
            std::fprintf(stderr, "could not write %s\n", qPrintable(path));
        }
    };
    // Lines the bars up with the board's frame, not its squares. With by = 160, bx = 290, size =
    // 520 and a frame of 20, the top bar starts at 98, the bottom one at 706, and both at x = 270
    // with width 560. main calls it after every showHud.
    auto placeBars = [&] {
        const double f = view.frameWidth();
        screens.placeBars(view.by - f - 42, view.by + view.size + f + 6, view.bx - f,
                          view.size + 2 * f);
    };

    // Away from play the board shows empty behind the screens.
    view.pos = nullptr;
    screens.showMenu("");
    shot("menu_first_start");
    screens.showMenu("vs Casual · move 12");
    shot("menu");
    screens.showSetup();
    shot("setup");
    screens.showPuzzles(0);
    shot("puzzles");
    screens.showPuzzles(2);
    shot("puzzles_mate_in_3");
    screens.showThemes();
    shot("boards");
    screens.showHow();
    shot("how_to_play");
    screens.showSettings();
    shot("settings");
    screens.press("reset", QString());
    shot("settings_reset_armed");

    // Puts the pieces back for the pictures taken during play; the view holds only a pointer, so
    // position must live on.
    view.pos = &position;
    screens.showHud("vs Casual", "ai");
    placeBars();
    screens.updateHud({"Casual is thinking…", "Casual", "You", {1, 2}, {3, 1}, true, 1, true});
    shot("hud_ai_thinking");
    screens.updateHud({"Your move", "Casual", "You", {1, 2}, {3, 1}, true, 1, false});
    shot("hud_ai_your_move");
    screens.showPause("ai");
    shot("pause");
    screens.showPromotion(false);
    shot("promotion_white");
    screens.showPromotion(true);
    shot("promotion_black");
    screens.showHud("Two players", "friend");
    placeBars();
    screens.updateHud({"Black to move · check!", "Black", "White", {5}, {1, 1, 4}, true, 2, true});
    shot("hud_two_players");
    screens.showHud("Puzzle 7 · Mate in 2", "puzzle");
    placeBars();
    screens.updateHud({"White to move · mate in 2", "Black", "You", {}, {}, true, 0, false});
    screens.toast("Not quite. Look for a stronger move.");
    // Spaces the two toasts out: with the 400 ms of the next shot, the first is 700 ms old in the
    // picture and the second 400.
    clock.advance(300);
    screens.toast("Copied to the clipboard");
    shot("hud_puzzle_toasts", 400);
    // Ages the toasts by another three seconds before the pause screen is pictured.
    clock.advance(3000);
    screens.showPause("puzzle");
    shot("pause_puzzle");

    screens.showResults({"You win!", "You beat Casual.", true, false, false});
    shot("result_win");
    screens.showResults({"Checkmate", "Casual wins this time.", false, false, false});
    shot("result_loss");
    screens.showResults({"Draw", "50 moves without a capture or pawn move", false, false, false});
    shot("result_draw");
    screens.showResults(
        {"Checkmate! Solved", "Mate in 1 · puzzle 10 · new board: Ocean", true, true, true});
    shot("result_puzzle");
    screens.showResults(
        {"Checkmate! Solved", "4 day streak · a new puzzle tomorrow", true, true, false});
    shot("result_daily");

    // A picture that fails to save does not stop the run, so this count shows whether the set is
    // complete.
    std::printf("%d pictures written to %s\n", written, qPrintable(out.absolutePath()));
    return 0;
}
