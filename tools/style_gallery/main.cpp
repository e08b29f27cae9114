// Writes pictures of the style kit's parts into a folder so they can be looked at:
// every button kind in its states, the elements, text styles, screens over each backdrop,
// toasts and the splash. Time runs on a virtual clock, so each picture shows an exact
// moment of its animation.
#include <QApplication>
#include <QDir>
#include <QEnterEvent>
#include <QFile>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QSvgRenderer>
#include <cstdio>
#include <map>

#include "hollmar/ports/virtual_scheduler.h"
#include "hollmar/style/button.h"
#include "hollmar/style/elements.h"
#include "hollmar/style/frame.h"
#include "hollmar/style/hud.h"
#include "hollmar/style/layers.h"
#include "hollmar/style/palette.h"
#include "hollmar/style/text.h"
#ifdef HOLLMAR_GALLERY_PIECES
#include "hollmar/art/piece_svg.h"
#endif

using namespace hollmar;
using namespace hollmar::style;

namespace {

// main points this at its own local scheduler, the same one it hands to the StyleKit, before the
// first picture is made. The functions below dereference it without a check and advance it in
// milliseconds, so it must be set before they run.
VirtualScheduler* clock_ = nullptr;
// Set and created once in main. save() builds its file paths from it, so nothing may be saved
// before that.
QDir out;

// Takes a picture of w with its children and writes it as a PNG, the format following from the
// file extension. A failed write is reported on stderr and the run goes on to the next picture.
// Names must be unique across the run, because a later picture with the same name replaces the
// earlier one.
void save(QWidget* w, const QString& name) {
    // No event loop runs in this program, so layout requests that Qt has queued would stay
    // undelivered. Sending them here, for all receivers, lets layouts settle before the grab.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    const QString path = out.filePath(name + ".png");
    if (!w->grab().save(path))
        std::fprintf(stderr, "could not write %s\n", qPrintable(path));
    else
        std::printf("%s\n", qPrintable(path));
}

// Draws one chess piece on a transparent square of px by px. The first character of code is the
// side, where 'b' is dark and anything else light, and the second is the piece letter. Without
// HOLLMAR_GALLERY_PIECES the letter is ignored and the piece becomes a plain disc.
QImage piece(const char* code, int px) {
    QImage img(px, px, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised memory, so it has to be cleared before something is drawn
    // that leaves parts of it uncovered.
    img.fill(Qt::transparent);
#ifdef HOLLMAR_GALLERY_PIECES
    QSvgRenderer r(QByteArray::fromStdString(pieceSvg(code[1], code[0] == 'b')));
    QPainter p(&img);
    r.render(&p);
#else
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(code[0] == 'b' ? QColor(40, 40, 40) : QColor(240, 236, 225));
    // The disc is inset by a sixth on each side: at px = 60 the inset is 10 and the disc is about
    // 40 wide.
    p.drawEllipse(img.rect().adjusted(px / 6, px / 6, -px / 6, -px / 6));
#endif
    return img;
}

// Reads a file from the source tree, whose path is fixed at build time, so the program needs that
// folder present when it runs. A file that can't be opened gives an empty array instead of an
// error.
QByteArray resource(const char* name) {
    QFile f(QStringLiteral(HOLLMAR_SOURCE_DIR "/resources/") + QLatin1String(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Renders the SVG scaled to fill size. With empty or invalid data the renderer draws nothing, so
// the result is a fully transparent image of the same size and the layout around it stays the
// same.
QImage svgImage(const QByteArray& svg, QSize size) {
    QImage img(size, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QSvgRenderer r(svg);
    QPainter p(&img);
    r.render(&p);
    return img;
}

// Puts w into its hover state without a real pointer. sendEvent delivers before it returns and
// doesn't take ownership, which is why the event can live on the stack; postEvent would need one
// on the heap.
void hover(QWidget* w) {
    QEnterEvent e(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(w, &e);
}

// Sends a left-button press and no release, so the widget is still held down when its picture is
// taken.
void press(QWidget* w) {
    QMouseEvent e(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton,
                  Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
}

// A dark page to put parts on.
QWidget* page(int w, int h) {
    // The page has no parent, so the caller owns it and must delete it after saving.
    auto* pg = new QWidget;
    pg->resize(w, h);
    pg->setAutoFillBackground(true);
    QPalette pal = pg->palette();
    pal.setColor(QPalette::Window, palette::bg);
    pg->setPalette(pal);
    return pg;
}

// A stand-in for the board under the panel layer: squares and a few pieces.
class FakeBoard : public QWidget {
  public:
    using QWidget::QWidget;

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), QColor(0x30, 0x24, 0x18));
        // Leaves 120 pixels over in the shorter direction, then rounds down to whole squares. A
        // 1100x800 window gives 680, squares of 85 and a corner at (210, 60); 360x640 gives 240,
        // squares of 30 and a corner at (60, 200). hud() repeats this sum to place the player
        // bars, so the two must change together.
        const int size = std::min(width(), height()) - 120;
        const int sq = size / 8;
        const QPoint o((width() - sq * 8) / 2, (height() - sq * 8) / 2);
        // An even sum of row and column is a light square, which makes the top-left and
        // bottom-right corners light, as on a real board seen from White's side.
        for (int r = 0; r < 8; ++r)
            for (int f = 0; f < 8; ++f)
                p.fillRect(o.x() + f * sq, o.y() + r * sq, sq, sq,
                           (r + f) % 2 ? QColor(0xb5, 0x88, 0x63) : QColor(0xf0, 0xd9, 0xb5));
        const char* back[] = {"br", "bn", "bb", "bq", "bk", "bb", "bn", "br"};
        for (int f = 0; f < 8; ++f) {
            p.drawImage(QRect(o.x() + f * sq, o.y(), sq, sq), piece(back[f], sq));
            p.drawImage(QRect(o.x() + f * sq, o.y() + sq, sq, sq), piece("bp", sq));
            p.drawImage(QRect(o.x() + f * sq, o.y() + 6 * sq, sq, sq), piece("wp", sq));
            // QByteArray makes its own copy of the text, so the side letter can be changed here:
            // "bn" becomes "wn". The string literals in back must not be written to.
            QByteArray w = back[f];
            w[0] = 'w';
            p.drawImage(QRect(o.x() + f * sq, o.y() + 7 * sq, sq, sq), piece(w.constData(), sq));
        }
    }
};

// Lays the buttons out as a table with one row per kind and one column per state. The loops add
// them row by row, four to a row, and the index arithmetic after show() relies on that order to
// find the state of each button.
void buttons(StyleKit& kit) {
    struct Kind {
        const char* name;
        ButtonKinds kinds;
        const char* second;
    };
    const Kind kinds[] = {
        {"Play a friend", Plain, "Two players, one device"},
        {"Start game", Large | Gold, nullptr},
        {"Continue", Large | Gold, "vs Casual · move 12"},
        {"Puzzles", Blue, "12 / 523 solved"},
        {"Daily puzzle", Orange, "3 day streak"},
        {"Daily puzzle", Orange, "Solved today ✓"},  // done
        {"Main menu", Outline, nullptr},
        {"Boards", Small | Outline, nullptr},
        {"Reset progress", Small | Outline | Warning, nullptr},
        {"← Back", Small | Outline, nullptr},
    };
    const char* states[] = {"normal", "hover", "pressed", "disabled"};
    const int colW = 250, rowH = 84;
    // There are 170 pixels for the row names and 40 for the column titles. With ten kinds the page
    // comes to 1170 by 880, and it grows by itself when a kind is added to the table.
    QWidget* pg = page(170 + 4 * colW, 40 + int(std::size(kinds)) * rowH);
    for (int s = 0; s < 4; ++s) {
        auto* t = new StyledText(kit, states[s], subStyle(), pg);
        t->setGeometry(170 + s * colW, 8, colW, 24);
    }
    std::vector<Button*> made;
    for (int k = 0; k < int(std::size(kinds)); ++k) {
        // Picks the second "Daily puzzle" row by its position in kinds. A row inserted above it
        // moves the mark to the wrong button unless this number changes too.
        const bool done = k == 5;
        auto* name = new StyledText(kit, QString(kinds[k].name) + (done ? " (done)" : ""),
                                    subStyle(true), pg);
        name->setGeometry(10, 40 + k * rowH + 20, 160, 40);
        for (int s = 0; s < 4; ++s) {
            auto* b = new Button(kit, kinds[k].name, kinds[k].kinds, pg);
            if (kinds[k].second) b->setSecondLine(kinds[k].second);
            b->setDone(done);
            const QSize hint = b->sizeHint();
            // The width follows the button's own hint but stays between 140 and 230: a hint of 90
            // becomes 140, and one of 300 is cut to 230, which keeps a gap of 20 to the next
            // column.
            b->setGeometry(170 + s * colW, 40 + k * rowH,
                           std::min(colW - 20, std::max(hint.width(), 140)), hint.height());
            if (s == 3) b->setEnabled(false);
            made.push_back(b);
        }
    }
    pg->show();
    // The remainder by 4 is the column, so button 5 is hovered and button 6 pressed, both in the
    // second row. Columns 0 and 3 get no event: they show the normal and the disabled look.
    for (std::size_t i = 0; i < made.size(); ++i) {
        if (i % 4 == 1) hover(made[i]);
        if (i % 4 == 2) press(made[i]);
    }
    // Gives animations started by the events 300 virtual milliseconds to move on before the
    // picture. No real time is spent waiting.
    clock_->advance(300);
    save(pg, "buttons");
    delete pg;
}

// Puts samples of the kit's elements into one tall column and takes a single picture. Where an
// element has several states, such as the level rows, tabs, board tiles and switches, they stand
// next to each other for comparison.
void elements(StyleKit& kit) {
    QWidget* pg = page(560, 1580);
    auto* frame = new ScreenFrame(pg);
    // The page has no layout of its own, so the frame doesn't follow its size and has to be given
    // the full area by hand.
    frame->setGeometry(pg->rect());
    frame->addWidget(new Pill(kit, "14", true, piece("wk", 40)), Qt::AlignLeft);
    frame->addWidget(new Pill(kit, "37 solved"), Qt::AlignLeft);
    frame->addWidget(new PieceStage(kit, {piece("wn", 128), piece("wk", 168), piece("bq", 128)}),
                     Qt::AlignHCenter);
    auto* levels = new Stack(6);
    levels->addWidget(new LevelRow(kit, 1, "Rookie", "Learning the moves", false, false));
    levels->addWidget(new LevelRow(kit, 3, "Casual", "2 won · 1 lost · 1 drawn", true, true));
    frame->addWidget(levels);
    auto* colours = new TileGrid(8);
    colours->setColumns(3);
    colours->addTile(new ColorChoice(kit, {piece("wk", 80)}, "White", false));
    colours->addTile(new ColorChoice(kit, {piece("wk", 60), piece("bk", 60)}, "Random", true));
    colours->addTile(new ColorChoice(kit, {piece("bk", 80)}, "Black", false));
    frame->addWidget(colours);
    frame->addWidget(centredRow({new Tab(kit, "Mate in 1", true), new Tab(kit, "Mate in 2", false),
                                 new Tab(kit, "Mate in 3", false)},
                                6));
    auto* puzzles = new TileGrid(8);
    puzzles->setColumns(5);
    puzzles->setSquare(true);
    // Ten tiles in five columns fill two rows. The flag is true for i = 0, 3, 6 and 9, which are
    // the tiles numbered 1, 4, 7 and 10.
    for (int i = 0; i < 10; ++i) puzzles->addTile(new PuzzleTile(kit, i + 1, i % 3 == 0));
    frame->addWidget(puzzles);
    auto* boards = new TileGrid(8);
    boards->setMinColumnWidth(100);
    boards->addTile(new BoardTile(kit, QColor(0xf0, 0xd9, 0xb5), QColor(0xb5, 0x88, 0x63),
                                  "Classic", "In use", true, false));
    boards->addTile(new BoardTile(kit, QColor(0xdd, 0xe6, 0xee), QColor(0x5b, 0x7f, 0x9e), "Ocean",
                                  "Solve 10 puzzles", false, true));
    boards->addTile(new BoardTile(kit, QColor(0xe8, 0xed, 0xd0), QColor(0x76, 0x96, 0x56), "Forest",
                                  "Use", false, false));
    frame->addWidget(boards);
    frame->addWidget(new Card(kit, {{{"Tap a piece to see where it can go (or drag it). "},
                                     {"Checkmate", true},
                                     {" the other king to win: attack it so it has no escape."}}}));
    frame->addWidget(
        new Card(kit, {{{"Knight", true}, {" jumps in an L shape and can hop over pieces."}}},
                 piece("wn", 80)));
    auto* settings = new Stack(10);
    auto* off = new SwitchRow(kit, "Music", false);
    auto* on = new SwitchRow(kit, "Show legal moves", true);
    auto* moving = new SwitchRow(kit, "Sound effects (switching)", false);
    settings->addWidget(off);
    settings->addWidget(on);
    settings->addWidget(moving);
    frame->addWidget(settings);
    auto* promo = new TileGrid(8);
    promo->setColumns(4);
    for (const char* c : {"wq", "wr", "wb", "wn"})
        promo->addTile(makePieceButton(kit, piece(c, 112)));
    frame->addWidget(promo);
    auto* two = new TileGrid(10);
    two->setColumns(2);
    two->addTile(new Button(kit, "New game"));
    two->addTile(new Button(kit, "Menu"));
    frame->addWidget(two);
    frame->addWidget(new BrandLine(kit, svgImage(resource("orvane-mark.svg"), QSize(72, 34))),
                     Qt::AlignLeft);
    pg->show();
    // Switched last, after the page is shown, so the next 100 milliseconds on the clock are the
    // first of its move. The other two switches keep the state they were built with.
    moving->setOn(true);
    clock_->advance(100);  // halfway through the knob's travel
    save(pg, "elements");
    delete pg;
}

// Shows the text styles in one column at the given page width. The width is also part of the file
// name, so calls with different widths don't overwrite each other's picture.
void texts(StyleKit& kit, int width) {
    QWidget* pg = page(width, 620);
    auto* frame = new ScreenFrame(pg);
    frame->setGeometry(pg->rect());
    auto* logo = new LogoText(kit, "hollmar");
    logo->setReferenceWidth(width);
    frame->addWidget(logo);
    frame->addWidget(new StyledText(kit, "Chess", subtitleStyle()));
    frame->addWidget(new StyledText(kit, "Play, learn, checkmate.", tagLineStyle()));
    frame->addWidget(new StyledText(kit, "How to play", headingStyle()));
    auto* win = new StyledText(kit, "You win!", resultHeadingStyle(true));
    win->setShadow(QColor(0x5a, 0x3a, 0x08), 3);
    frame->addWidget(win);
    frame->addWidget(new StyledText(kit, "Checkmate", resultHeadingStyle(false)));
    frame->addWidget(new StyledText(
        kit, "Solve puzzles to open more boards. Seasonal boards arrive with updates.",
        subStyle()));
    frame->addWidget(new StyledText(kit, "hollmar v0.3.0", subStyle(true)));
    frame->addWidget(
        new StyledText(kit, "Free to play. Fair to play. No ads, ever.", footerStyle()));
    pg->show();
    save(pg, QStringLiteral("text_%1").arg(width));
    delete pg;
}

// The main menu put together from the kit, over the menu backdrop.
ScreenFrame* menuScreen(StyleKit& kit, int windowWidth) {
    // The frame is built without a parent and handed back for the caller to pass to a PanelLayer.
    // Each call builds new widgets, so one result is never shared between two windows.
    auto* frame = new ScreenFrame;
    auto* top = new TopRow;
    top->addLeft(new BrandLine(kit, svgImage(resource("orvane-mark.svg"), QSize(72, 34))));
    top->addRight(new Pill(kit, "14", true, piece("wk", 40)));
    frame->addWidget(top);
    frame->addStretch();
    auto* logo = new LogoText(kit, "hollmar");
    // The frame isn't inside a window yet, so its own width says nothing about the final size. The
    // caller passes the window's width in for the logo.
    logo->setReferenceWidth(windowWidth);
    frame->addWidget(logo);
    frame->addWidget(new StyledText(kit, "Chess", subtitleStyle()));
    frame->addWidget(new StyledText(kit, "Play, learn, checkmate.", tagLineStyle()));
    frame->addWidget(new PieceStage(kit, {piece("wn", 128), piece("wk", 168), piece("bq", 128)}),
                     Qt::AlignHCenter);
    auto* cont = new Button(kit, "Continue", Large | Gold);
    cont->setSecondLine("vs Casual · move 12");
    frame->addWidget(cont);
    auto* play = new Button(kit, "Play the computer");
    play->setSecondLine("8 levels, from Rookie to Champion");
    frame->addWidget(play);
    auto* two = new TileGrid(10);
    two->setColumns(2);
    auto* puzzles = new Button(kit, "Puzzles", Blue);
    puzzles->setSecondLine("12 / 523 solved");
    // This button and the daily one share a row of two columns, so both get an explicit label
    // size, unlike the full-width buttons around them.
    puzzles->setLabelPx(16);
    auto* daily = new Button(kit, "Daily puzzle", Orange);
    daily->setSecondLine("3 day streak");
    daily->setLabelPx(16);
    two->addTile(puzzles);
    two->addTile(daily);
    frame->addWidget(two);
    auto* friendB = new Button(kit, "Play a friend");
    friendB->setSecondLine("Two players, one device");
    frame->addWidget(friendB);
    auto* three = new TileGrid(8);
    three->setColumns(3);
    for (const char* t : {"How to play", "Boards", "Settings"})
        three->addTile(new Button(kit, t, Small | Outline));
    frame->addWidget(three);
    frame->addStretch();
    frame->addWidget(
        new StyledText(kit, "Free to play. Fair to play. No ads, ever.", footerStyle()));
    return frame;
}

ScreenFrame* pauseScreen(StyleKit& kit) {
    auto* frame = new ScreenFrame;
    frame->setCentred(true);
    TextStyle h = headingStyle();
    // h is a local copy of the style, so centring it changes this heading only and not other users
    // of headingStyle().
    h.align = Qt::AlignHCenter;
    frame->addWidget(new StyledText(kit, "Paused", h));
    frame->addWidget(new Button(kit, "Keep playing", Large | Gold));
    frame->addWidget(new Button(kit, "Resign"));
    frame->addWidget(new Button(kit, "Main menu", Outline));
    return frame;
}

ScreenFrame* resultScreen(StyleKit& kit) {
    auto* frame = new ScreenFrame;
    frame->setCentred(true);
    TextStyle h = resultHeadingStyle(true);
    h.align = Qt::AlignHCenter;
    auto* title = new StyledText(kit, "You win!", h);
    title->setShadow(QColor(0x5a, 0x3a, 0x08), 3);
    frame->addWidget(title);
    TextStyle sub = subStyle();
    sub.align = Qt::AlignHCenter;
    frame->addWidget(new StyledText(kit, "You beat Casual.", sub));
    frame->addWidget(new Button(kit, "Play again", Large | Gold));
    auto* two = new TileGrid(10);
    two->setColumns(2);
    two->addTile(new Button(kit, "New game"));
    two->addTile(new Button(kit, "Menu"));
    frame->addWidget(two);
    return frame;
}

ScreenFrame* promotionScreen(StyleKit& kit) {
    auto* frame = new ScreenFrame;
    frame->setCentred(true);
    TextStyle h = headingStyle();
    h.align = Qt::AlignHCenter;
    frame->addWidget(new StyledText(kit, "Promote to", h));
    auto* promo = new TileGrid(8);
    promo->setColumns(4);
    for (const char* c : {"bq", "br", "bb", "bn"})
        promo->addTile(makePieceButton(kit, piece(c, 112)));
    frame->addWidget(promo);
    return frame;
}

// Shows the screens one after another in a single window and layer, so the clock runs on from
// picture to picture and the order of the steps matters. The size at the end of each file name
// keeps the runs for different windows apart.
void screens(StyleKit& kit, int w, int h) {
    auto* window = new QWidget;
    window->resize(w, h);
    // Created first because Qt stacks later siblings above earlier ones: the board has to lie
    // under the toasts and the panel layer.
    auto* board = new FakeBoard(window);
    board->setGeometry(window->rect());
    auto* toasts = new ToastColumn(kit, window);
    auto* layer = new PanelLayer(kit, window);
    window->show();
    const QString size = QStringLiteral("%1x%2").arg(w).arg(h);

    layer->showScreen(menuScreen(kit, w), Backdrop::Menu);
    clock_->advance(600);  // the stage's pieces part-way through their bob
    save(window, "screen_menu_" + size);

    // The clock doesn't move between showing this screen and saving it, so the picture is the
    // screen's very first moment. The promotion screen below is taken the same way.
    layer->showScreen(pauseScreen(kit), Backdrop::Modal);
    save(window, "screen_pause_modal_" + size);

    layer->showScreen(promotionScreen(kit), Backdrop::Modal);
    save(window, "screen_promotion_modal_" + size);

    // Two pictures come from this one showing: the first 60 milliseconds after it, the second at
    // 60 + 400 = 460.
    layer->showScreen(resultScreen(kit), Backdrop::ModalPop);
    clock_->advance(60);
    save(window, "screen_result_pop_60ms_" + size);
    clock_->advance(400);
    save(window, "screen_result_pop_done_" + size);

    auto* setup = new ScreenFrame;
    auto* top = new TopRow;
    top->addLeft(new Button(kit, "← Back", Small | Outline));
    top->addRight(new Pill(kit, "37 solved"));
    setup->addWidget(top);
    setup->addWidget(new StyledText(kit, "Puzzles", headingStyle()));
    layer->showScreen(setup, Backdrop::None);
    // Counted from this toast, the second follows at 1000 ms and the pictures are taken at 1120
    // and 2320 ms. In the last one the first toast is 2320 ms old and the second 1320, so a change
    // to one step shifts what both pictures show.
    toasts->toast("Not quite. Look for a stronger move.");
    clock_->advance(1000);
    toasts->toast("Copied to the clipboard");
    clock_->advance(120);  // the second one still dropping in
    save(window, "screen_none_toasts_" + size);
    clock_->advance(1200);  // the first one leaving
    save(window, "toasts_exit_" + size);
    delete window;
}

// The heads-up display over the board: top row, both player bars (the top one thinking,
// at the height of its pulse) and the tool row with Undo disabled.
void hud(StyleKit& kit, int w, int h) {
    auto* window = new QWidget;
    window->resize(w, h);
    auto* board = new FakeBoard(window);
    board->setGeometry(window->rect());
    auto* top = new HudTopRow(kit, window);
    top->titleBlock()->setTitle("vs Casual");
    top->titleBlock()->setStatus("Casual is thinking…");
    // The same arithmetic as in FakeBoard::paintEvent, giving the rectangle the squares cover. At
    // 1100x800 it starts at (210, 60) and is 680 on each side.
    const int size = std::min(w, h) - 120, sq = size / 8;
    const QRect sq8((w - sq * 8) / 2, (h - sq * 8) / 2, sq * 8, sq * 8);
    auto* upper = new PlayerBar(kit, window);
    upper->setPlayer("Casual", true, piece("bn", 52));
    upper->setCaptures({piece("wp", 36), piece("wp", 36), piece("wn", 36)});
    upper->setThinking(true);
    upper->place(sq8.top() - 40, sq8.left(), sq8.width());
    auto* lower = new PlayerBar(kit, window);
    lower->setPlayer("You", false, piece("wk", 52));
    lower->setCaptures({piece("bp", 36), piece("bb", 36), piece("br", 36)});
    lower->setMaterial("+5");
    // QRect::bottom() is the last row inside the rectangle, top + height - 1. At 1100x800 that is
    // 739, so the bar is placed at 744 and four rows stay free under the board.
    lower->place(sq8.bottom() + 5, sq8.left(), sq8.width());
    auto* tools = new ToolRow(window);
    auto* undo = new ToolButton(kit, ToolIcon::Undo, "Undo");
    undo->setEnabled(false);
    tools->addButton(undo);
    tools->addButton(new ToolButton(kit, ToolIcon::Hint, "Hint"));
    tools->addButton(new ToolButton(kit, ToolIcon::Flip, "Flip"));
    window->show();
    clock_->advance(550);
    save(window, QStringLiteral("hud_%1x%2").arg(w).arg(h));
    delete window;
}

void splash(StyleKit& kit) {
    auto* window = new QWidget;
    window->resize(1100, 800);
    auto* board = new FakeBoard(window);
    board->setGeometry(window->rect());
    window->show();
    auto* s = new Splash(kit, window, false);
    s->setLogoSvg(resource("orvane-logo.svg"));
    clock_->advance(100);
    save(window, "splash_start");
    // The 100 already spent before the first picture are taken off, so this one falls exactly 1300
    // + 225 = 1525 ms after the splash was created.
    clock_->advance(1300 + 225 - 100);
    save(window, "splash_mid_fade");
    // No picture follows. The clock moves on to 2525 ms while the window still exists, so what the
    // splash has due by then happens before its parent is deleted.
    clock_->advance(1000);
    delete window;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    // Must come before QApplication is constructed, since that is when Qt picks its platform
    // plugin. The offscreen plugin needs no display; a value already set in the environment is
    // kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    out = QDir(QString::fromLocal8Bit(argv[1]));
    // Creates the folder itself along with missing parents, and also succeeds when it already
    // exists. Failure ends the run with 1, while a missing argument gives 2.
    if (!out.mkpath(".")) {
        std::fprintf(stderr, "cannot create %s\n", argv[1]);
        return 1;
    }
    // Declared after app and before kit, so destruction runs in the reverse order: the kit goes
    // before the scheduler it was built on, and both go before the application.
    VirtualScheduler scheduler;
    clock_ = &scheduler;
    StyleKit kit(scheduler);
    // Missing fonts are not fatal: the message is printed and the pictures are still made, but
    // their text sizes and line breaks can differ from those made with the font.
    if (!kit.fonts().registerFromFolder(QStringLiteral(HOLLMAR_FONT_DIR)))
        std::fprintf(stderr, "Fredoka not found; using the system font\n");

    // app.exec() is never called. Widgets are drawn when save() grabs them, and virtual time moves
    // only through the advance() calls, all on the one clock that runs on through the sections.
    buttons(kit);
    elements(kit);
    texts(kit, 1100);
    texts(kit, 300);
    screens(kit, 1100, 800);
    screens(kit, 360, 640);
    hud(kit, 1100, 800);
    hud(kit, 360, 640);
    splash(kit);
    return 0;
}
