/*
 * Steps through a recorded game on a board, with a move list, PGN actions and a way to play on
 * from the position shown. The constructor plays the recorded moves out once into positions_, san_
 * and moves_; after that setPly() only chooses which position is shown. view_ is the state shared
 * with the painter: the screen sets position, selection and arrow in it, and the canvas lays it
 * out and paints it. The canvas and the move list report presses back to the screen, and button
 * presses go through act(). While a move is being tried, view_ points at a separate position until
 * setPly() ends the try.
 */
#include "hollmar/games_ui/replay_screen.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>

#include "hollmar/engine/levels.h"
#include "hollmar/games/pgn_writer.h"
#include "hollmar/games_ui/games_list.h"
#include "hollmar/style/elements.h"
#include "hollmar/style/frame.h"
#include "hollmar/style/palette.h"
#include "hollmar/style/visible.h"

namespace hollmar::gamesui {

using style::Button;
using style::StyledText;

namespace {

QString qs(const std::string& s) {
    return QString::fromStdString(s);
}

// The chooser's buttons: small, narrow margins so a level's name fits four to a row.
style::ButtonLook chooserLook(bool selected) {
    // Used when the chooser is built and again in act() after each choice, so that the chosen
    // button is gold and its neighbours plain by the same rule.
    style::ButtonLook look =
        style::buttonLook(style::Small | (selected ? style::Gold : style::Plain));
    look.padH = 4;
    look.labelPx = 13;
    return look;
}

// The same colour as #161c2b in the move list's style sheet; the two have to change together.
const QColor MOVES_FILL{0x16, 0x1c, 0x2b};

}  // namespace

// Words a termination code for the side panel. An unknown code gives an empty text, which build()
// leaves out.
std::string endingText(const games::GameRecord& r) {
    const std::string& t = r.termination;
    if (t == "checkmate") return "Checkmate";
    if (t == "stalemate") return "Stalemate";
    if (t == "fifty") return "50 moves without a capture or pawn move";
    if (t == "repetition") return "The same position three times";
    if (t == "material") return "Not enough pieces to checkmate";
    if (t == "resign-human") return "You resigned";
    // These codes don't say who gave up, so that is read from the result: a win for White means
    // Black resigned, and any other result is worded as White resigning.
    if (t == "resign-side" || t == "resign")
        return r.result == games::RESULT_WHITE ? "Black resigned" : "White resigned";
    return "";
}

// The board, painted by the board painter into a surface of device pixels. A move sliding
// into place (the engine's answer to a move tried) is painted frame by frame on the kit's
// clock.
class BoardCanvas final : public QWidget {
  public:
    BoardCanvas(style::StyleKit& kit, ReplayScreen& screen, QWidget* parent)
        : QWidget(parent), kit_(kit), screen_(screen) {
        setAttribute(Qt::WA_OpaquePaintEvent);
    }
    // Paints with no time passed, so a running slide is not moved on by an unrelated repaint.
    void repaintBoard() {
        render(0);
        update();
    }
    // The view's slide has just begun: frames follow until it has ended.
    void animateSlide() {
        // The first frame is painted at once. The animation is asked for one frame longer than the
        // slide lasts, so that a last paint falls after its end and puts the piece on its square.
        repaintBoard();
        kit_.animate(this, kit_.now() + SLIDE_SECONDS * 1000 + style::StyleKit::FRAME_MS);
    }
    const QImage& surface() const { return surface_; }
    static constexpr int MARGIN = 30;  // room for the frame above and below the squares

  protected:
    void paintEvent(QPaintEvent*) override {
        // Only a slide needs painting into the surface here; otherwise the finished surface is
        // just copied. The clock counts milliseconds and render() takes seconds, hence the
        // division by 1000.
        if (screen_.board().slide) {
            render((kit_.now() - renderedAt_) / 1000);
            if (!screen_.board().slide) render(0);  // it has ended: the piece on its square
        }
        QPainter p(this);
        // The surface is null until the first resize has rendered the board.
        if (surface_.isNull())
            p.fillRect(rect(), style::palette::bg);
        else
            p.drawImage(QPointF(0, 0), surface_);
    }
    void resizeEvent(QResizeEvent*) override { repaintBoard(); }
    void mousePressEvent(QMouseEvent* e) override {
        screen_.setFocus();
        // A press gives the screen the keyboard in any case, but it reaches a square only while a
        // move is being tried.
        if (!screen_.trying()) return;
        const BoardView& view = screen_.board();
        screen_.tapSquare(view.squareAt(e->position().x(), e->position().y()));
    }

  private:
    // Paints the board into the surface, the view's animations `dt` seconds on.
    void render(double dt) {
        BoardView& view = screen_.board();
        // The scale is capped at 2 to bound the number of pixels painted, and a ratio that is not
        // positive counts as 1.
        const double dpr = std::min(2.0, devicePixelRatioF() > 0 ? devicePixelRatioF() : 1.0);
        // Both margins have to be set before layout(), which works out the squares from them.
        view.top = MARGIN;
        view.bottomSpace = MARGIN;
        view.layout(width(), height(), dpr);
        // At least one pixel each way, because a QImage with a zero side is null and can't be
        // painted on.
        const QSize size(std::max(1, int(std::lround(width() * dpr))),
                         std::max(1, int(std::lround(height() * dpr))));
        if (surface_.size() != size) surface_ = QImage(size, QImage::Format_RGB32);
        QPainter p(&surface_);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(dpr, dpr);
        screen_.painter().render(p, std::max(0.0, dt));
        p.end();
        surface_.setDevicePixelRatio(dpr);
        // The next frame of a slide measures its time from here.
        renderedAt_ = kit_.now();
    }

    style::StyleKit& kit_;
    ReplayScreen& screen_;
    QImage surface_;
    double renderedAt_ = 0;  // the kit's clock at the last frame
};

// The moves in SAN, a full move a row ("12." white black), the current one marked; a
// press on a move jumps there.
class MoveListView final : public QWidget {
  public:
    static constexpr int ROW = 30;
    static constexpr int NUMBER = 44;
    MoveListView(style::StyleKit& kit, ReplayScreen& screen, QWidget* parent)
        : QWidget(parent), kit_(kit), screen_(screen) {
        // When Black moves first, the first move belongs in the right half of row 0. The rest of
        // this class then counts one empty slot before ply 1.
        blackFirst_ = screen.positionAt(0).side == BLACK;
        firstNumber_ = screen.positionAt(0).full;
    }
    // Five plies with White first take (5 + 1) / 2 = 3 rows; six with Black first count as seven
    // slots and take 4. A game without moves still has one row.
    int rows() const {
        const int plies = screen_.plies() + (blackFirst_ ? 1 : 0);
        return std::max(1, (plies + 1) / 2);
    }
    QSize sizeHint() const override { return QSize(240, rows() * ROW + 8); }
    // Where ply p (1 = the first move) is drawn.
    QRect cellOf(int ply) const {
        // At width 244 a half is (244 - 44) / 2 = 100. With White first, ply 4 is slot 3: row 1,
        // right half, so the cell starts at x 144 and y 34 and is 96 by 26.
        const int slot = ply - 1 + (blackFirst_ ? 1 : 0);
        const int row = slot / 2;
        const int half = (width() - NUMBER) / 2;
        return QRect(NUMBER + (slot % 2) * half, 4 + row * ROW, half - 4, ROW - 4);
    }
    int plyAt(QPoint at) const {
        // Searching through cellOf() keeps the pressed area equal to the drawn one. The number
        // column and the gaps between cells belong to no move and give -1.
        for (int p = 1; p <= screen_.plies(); ++p)
            if (cellOf(p).contains(at)) return p;
        return -1;
    }

  protected:
    void paintEvent(QPaintEvent* e) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QFont number = kit_.font(13);
        const QFont move = kit_.font(15, true);
        const auto& san = screen_.san();
        // Only rows near the area to repaint are drawn, with some to spare for the 4 pixel offset.
        // For y 90 to 149 that is row 3 - 1 = 2 up to, but not including, 4 + 2 = 6, as far as
        // rows exist.
        const int first = std::max(0, e->rect().top() / ROW - 1);
        const int last = std::min(rows(), e->rect().bottom() / ROW + 2);
        p.fillRect(e->rect(), MOVES_FILL);
        for (int row = first; row < last; ++row) {
            const QRect line(0, 4 + row * ROW, width(), ROW - 4);
            p.setFont(number);
            p.setPen(style::palette::muted);
            p.drawText(QRect(0, line.top(), NUMBER - 8, line.height()),
                       Qt::AlignRight | Qt::AlignVCenter,
                       QStringLiteral("%1.").arg(firstNumber_ + row));
            for (int half = 0; half < 2; ++half) {
                // The reverse of cellOf(). With Black first, row 0 gives ply 0 on the left, which
                // is skipped, and ply 1 on the right. The upper check skips the empty half after a
                // last move by White.
                const int ply = row * 2 + half + 1 - (blackFirst_ ? 1 : 0);
                if (ply < 1 || ply > screen_.plies()) continue;
                const QRect cell = cellOf(ply);
                const bool current = ply == screen_.ply();
                if (current)
                    style::paintPanel(p, QRectF(cell), 9, QColor(0x2c, 0x2a, 0x24),
                                      style::palette::gold, 2);
                p.setFont(move);
                p.setPen(current ? style::palette::gold : style::palette::text);
                const QString text = qs(san[static_cast<std::size_t>(ply - 1)]);
                p.drawText(cell.adjusted(10, 0, -4, 0), Qt::AlignLeft | Qt::AlignVCenter, text);
                const auto& marks = screen_.moveMarks();
                // The marks go by ply like the moves, but there may be fewer of them or none;
                // moves beyond their end are drawn bare.
                if (ply - 1 < static_cast<int>(marks.size())) {
                    const MoveMark& mark = marks[static_cast<std::size_t>(ply - 1)];
                    if (!mark.text.isEmpty()) {
                        // The mark starts 2 pixels after the move: the same inset of 10 plus the
                        // width of the text.
                        const int x = 10 + int(QFontMetricsF(move).horizontalAdvance(text)) + 2;
                        p.setPen(mark.colour);
                        p.drawText(cell.adjusted(x, 0, -4, 0), Qt::AlignLeft | Qt::AlignVCenter,
                                   mark.text);
                    }
                }
            }
        }
    }
    void mousePressEvent(QMouseEvent* e) override {
        // A press beside the moves changes nothing on the board, but the screen still takes the
        // keyboard so the arrow keys work.
        const int ply = plyAt(e->position().toPoint());
        if (ply > 0) screen_.setPly(ply);
        screen_.setFocus();
    }

  private:
    style::StyleKit& kit_;
    ReplayScreen& screen_;
    bool blackFirst_ = false;
    int firstNumber_ = 1;
};

ReplayScreen::ReplayScreen(style::StyleKit& kit, games::GameRecord record, BoardTheme theme,
                           bool coords, ReplayHooks hooks, QWidget* parent)
    : QWidget(parent), kit_(kit), record_(std::move(record)), hooks_(std::move(hooks)) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    // Level and colour come from the caller, and the level limit keeps the choice within the
    // buttons the chooser offers.
    level_ = std::clamp(hooks_.level, 0, LEVEL_COUNT - 1);
    colour_ = std::clamp(hooks_.colour, 0, 2);

    // Every position of the game, as far as its moves replay.
    positions_.emplace_back(record_.startFen);
    // Without both kings no move is played out, and the screen shows just the start position.
    if (positions_.back().hasBothKings()) {
        for (const std::string& uci : record_.moves) {
            Position pos = positions_.back();
            const Move m = pos.fromUci(uci);
            // The first move that does not fit ends the replay there. record_ keeps its full list,
            // so the PGN is still written from the whole record.
            if (!m) break;
            // SAN depends on the position before the move, so it has to be written before make().
            san_.push_back(pos.san(m));
            pos.make(m);
            moves_.push_back(m);
            positions_.push_back(std::move(pos));
        }
    }
    view_.theme = theme;
    view_.coords = coords;
    view_.showLegal = false;
    // Turns the board for a game against the computer that was played with colour 1, which is
    // Black in the chooser's values.
    view_.flipped = record_.mode == "ai" && record_.color == 1;
    painter_ = std::make_unique<BoardPainter>(view_);
    painter_->setCoordFont(kit_.font(12));
    build();
    ply_ = plies();  // a finished game opens on its last position
    // This emits plyChanged() before anyone outside can have connected, so a listener has to read
    // the first ply itself.
    setPly(ply_);
}

ReplayScreen::~ReplayScreen() = default;

// Gives a control its name and argument and sends its trigger to act(). A button that skips this
// would do nothing here.
void ReplayScreen::wire(style::ActionControl* c, const QString& action, const QString& argument) {
    c->setAction(action, argument);
    c->onTrigger = [this](const QString& a, const QString& arg) { act(a, arg); };
}

// Creates the parts once and leaves sizes and places to layoutParts(). It needs record_ and
// positions_ filled, since the texts and the move list are made from them.
void ReplayScreen::build() {
    top_ = new QWidget(this);
    auto* topRow = new style::TopRow(top_);
    auto* back = new Button(kit_, QStringLiteral("← Back"), style::Small | style::Outline);
    wire(back, QStringLiteral("back"));
    topRow->addLeft(back);
    auto* flipButton = new Button(kit_, QStringLiteral("Flip"), style::Small | style::Outline);
    wire(flipButton, QStringLiteral("flip"));
    topRow->addRight(flipButton);
    auto* topColumn = new style::ColumnLayout(top_, 0);
    topColumn->setContentsMargins(0, 0, 0, 0);
    topColumn->addWidget(topRow);

    canvas_ = new BoardCanvas(kit_, *this, this);

    // The side panel scrolls when the window leaves it less room than its parts need.
    sideScroll_ = new QScrollArea(this);
    sideScroll_->setObjectName(QStringLiteral("side"));
    sideScroll_->setFrameShape(QFrame::NoFrame);
    sideScroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // placeSide() works out the panel's size itself; a resizable area would override it.
    sideScroll_->setWidgetResizable(false);
    sideScroll_->setStyleSheet(QStringLiteral(
        "QScrollArea#side { background: transparent; border: none; }"
        "QScrollBar:vertical { background: transparent; width: 8px; }"
        "QScrollBar::handle:vertical { background: #33405e; border-radius: 4px; min-height: 24px; }"
        "QScrollBar::add-line, QScrollBar::sub-line { height: 0; }"
        "QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }"));
    sideScroll_->viewport()->setAutoFillBackground(false);
    // Made without a parent; setWidget() further down gives it to the scroll area, which then owns
    // it.
    side_ = new QWidget;
    auto* column = new style::ColumnLayout(side_, 8);
    column->setContentsMargins(0, 0, 0, 0);
    QString heading = qs(games::opponentLabel(record_));
    title_ = new StyledText(kit_, heading, style::TextStyle{20, true, style::palette::text});
    title_->setObjectName(QStringLiteral("title"));
    column->addWidget(title_);
    QStringList about;
    const QString date = dateText(record_);
    if (!date.isEmpty()) about << date;
    const std::string colour = games::playerColourLabel(record_);
    if (!colour.empty()) about << QStringLiteral("You: ") + qs(colour);
    about << qs(games::outcomeLabel(record_));
    const std::string ending = endingText(record_);
    if (!ending.empty()) about << qs(ending);
    outcome_ = new StyledText(kit_, about.join(QStringLiteral(" · ")), style::subStyle(true));
    outcome_->setObjectName(QStringLiteral("outcome"));
    column->addWidget(outcome_);
    opening_ =
        new StyledText(kit_, qs(openingLine()), style::TextStyle{14, true, style::palette::gold});
    opening_->setObjectName(QStringLiteral("opening"));
    opening_->setVisible(!openingLine().empty());
    column->addWidget(opening_);
    // Left empty here, with a layout of its own, so that it can take widgets between the opening
    // and the step buttons.
    graphSlot_ = new QWidget;
    graphSlot_->setObjectName(QStringLiteral("graphSlot"));
    new style::ColumnLayout(graphSlot_, 6);
    graphSlot_->layout()->setContentsMargins(0, 0, 0, 0);
    column->addWidget(graphSlot_);

    nav_ = new style::TileGrid(6);
    static_cast<style::TileGrid*>(nav_)->setColumns(4);
    const std::pair<const char*, const char*> steps[] = {
        {"|◀", "first"}, {"◀", "back"}, {"▶", "forward"}, {"▶|", "last"}};
    for (const auto& [label, action] : steps) {
        auto* b = new Button(kit_, QString::fromUtf8(label), style::Small);
        // The label is only a symbol, so the action's name is given to screen readers.
        b->setAccessibleName(QString::fromUtf8(action));
        wire(b, QStringLiteral("step"), QString::fromUtf8(action));
        static_cast<style::TileGrid*>(nav_)->addTile(b);
        // The order counts: refreshControls() takes entries 0 and 1 as backward and 2 and 3 as
        // forward.
        navButtons_.push_back(b);
    }
    column->addWidget(nav_);

    movesScroll_ = new QScrollArea;
    movesScroll_->setObjectName(QStringLiteral("moves"));
    movesScroll_->setFrameShape(QFrame::NoFrame);
    // Here the area does size its child: the list follows the viewport's width, and the minimum
    // height set below makes it scroll when the moves don't fit.
    movesScroll_->setWidgetResizable(true);
    movesScroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    movesScroll_->setStyleSheet(QStringLiteral(
        "QScrollArea { background: #161c2b; border: 1.5px solid #33405e; border-radius: 6px; }"
        "QScrollBar:vertical { background: transparent; width: 8px; }"
        "QScrollBar::handle:vertical { background: #33405e; border-radius: 4px; min-height: 24px; }"
        "QScrollBar::add-line, QScrollBar::sub-line { height: 0; }"
        "QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }"));
    moveList_ = new MoveListView(kit_, *this, nullptr);
    moveList_->setAutoFillBackground(false);
    movesScroll_->setWidget(moveList_);
    // Gives the viewport the list's own background, so no other colour shows around the rows.
    QPalette fill = movesScroll_->viewport()->palette();
    fill.setColor(QPalette::Window, MOVES_FILL);
    movesScroll_->viewport()->setPalette(fill);
    movesScroll_->viewport()->setAutoFillBackground(true);
    moveList_->setMinimumHeight(moveList_->sizeHint().height());

    sideSlot_ = new QWidget;
    sideSlot_->setObjectName(QStringLiteral("sideSlot"));
    new style::ColumnLayout(sideSlot_, 6);
    sideSlot_->layout()->setContentsMargins(0, 0, 0, 0);

    auto* actions = new style::TileGrid(8);
    actions->setColumns(2);
    playButton_ = new Button(kit_, QStringLiteral("Play from here"), style::Small | style::Gold);
    wire(playButton_, QStringLiteral("choose"));
    actions->addTile(playButton_);
    auto* copy = new Button(kit_, QStringLiteral("Copy PGN"), style::Small);
    wire(copy, QStringLiteral("copy"));
    actions->addTile(copy);
    auto* save = new Button(kit_, QStringLiteral("Save PGN…"), style::Small);
    wire(save, QStringLiteral("save"));
    actions->addTile(save);
    deleteButton_ = new Button(kit_, QStringLiteral("Delete game"),
                               style::Small | style::Outline | style::Warning);
    wire(deleteButton_, QStringLiteral("delete"));
    // A record without an id has nothing in the history to delete.
    deleteButton_->setVisible(!record_.id.empty());
    actions->addTile(deleteButton_);
    actions_ = actions;

    // "Play from here": level and colour, as the setup screen offers them.
    chooser_ = new QWidget;
    chooser_->setObjectName(QStringLiteral("chooser"));
    auto* choose = new style::ColumnLayout(chooser_, 8);
    choose->setContentsMargins(0, 0, 0, 0);
    choose->addWidget(new StyledText(kit_, QStringLiteral("Play the computer from here"),
                                     style::TextStyle{16, true, style::palette::text}));
    auto* levels = new style::TileGrid(6);
    levels->setColumns(4);
    for (int i = 0; i < LEVEL_COUNT; ++i) {
        auto* b = new Button(kit_, qs(std::string(LEVELS[i].name)), style::Small);
        b->setLook(chooserLook(i == level_));
        wire(b, QStringLiteral("lvl"), QString::number(i));
        levels->addTile(b);
    }
    choose->addWidget(levels);
    auto* colours = new style::TileGrid(6);
    colours->setColumns(3);
    const char* const names[] = {"White", "Random", "Black"};
    // The buttons stand as White, Random, Black, but their values are 0, 2 and 1, so a button's
    // place must not be used as its colour.
    const int values[] = {0, 2, 1};
    for (int k = 0; k < 3; ++k) {
        auto* b = new Button(kit_, QString::fromUtf8(names[k]), style::Small);
        b->setLook(chooserLook(values[k] == colour_));
        wire(b, QStringLiteral("color"), QString::number(values[k]));
        colours->addTile(b);
    }
    choose->addWidget(colours);
    auto* startRow = new style::TileGrid(8);
    startRow->setColumns(2);
    auto* cancel = new Button(kit_, QStringLiteral("Cancel"), style::Small | style::Outline);
    wire(cancel, QStringLiteral("cancel"));
    auto* start = new Button(kit_, QStringLiteral("Start game"), style::Small | style::Gold);
    wire(start, QStringLiteral("start"));
    startRow->addTile(cancel);
    startRow->addTile(start);
    choose->addWidget(startRow);
    // Starts hidden, and showChooser() swaps it with the action buttons.
    chooser_->hide();

    status_ = new StyledText(kit_, QString(), style::subStyle(true));
    status_->setObjectName(QStringLiteral("status"));
    status_->hide();

    column->addWidget(movesScroll_);
    column->addWidget(sideSlot_);
    column->addWidget(actions_);
    column->addWidget(chooser_);
    column->addWidget(status_);
    sideScroll_->setWidget(side_);
    side_->setAutoFillBackground(false);  // the backdrop shows through
    layoutParts();
}

std::string ReplayScreen::pgnText() const {
    return hooks_.pgnOf ? hooks_.pgnOf(record_) : games::writePgn(record_);
}

// For example "C50 · Italian Game", or the name alone without a code. A code without a name gives
// an empty text and the line is hidden.
std::string ReplayScreen::openingLine() const {
    if (record_.opening.empty()) return "";
    return record_.eco.empty() ? record_.opening : record_.eco + " · " + record_.opening;
}

void ReplayScreen::startTry(int ply, std::function<void(Move)> picked) {
    // tryPly_ of 0 or more is what marks a running try; -1 means there is none.
    tryPly_ = std::clamp(ply, 0, plies());
    // A copy, so the tried moves never change the game's own positions. view_ points at it until
    // setPly() points it back.
    tryPos_ = positions_[static_cast<std::size_t>(tryPly_)];
    tryPicked_ = false;
    tryReply_ = 0;
    view_.slide.reset();
    onTryMove_ = std::move(picked);
    view_.pos = &tryPos_;
    view_.lastMove = 0;
    view_.selected = -1;
    view_.targets.clear();
    view_.showLegal = true;
    // Takes away an arrow left from the game's position, which could give a move away or not fit
    // this board.
    view_.hint.reset();
    repaintBoard();
}

void ReplayScreen::endTry() {
    if (tryPly_ < 0) return;
    tryPly_ = -1;
    tryReply_ = 0;
    onTryMove_ = nullptr;
    view_.showLegal = false;
    // Returns to the ply the replay was on, which need not be the one the try started from.
    setPly(ply_);
}

void ReplayScreen::tapSquare(int square) {
    // Moves are made in two taps: the first selects a piece of the side to move and collects its
    // targets, the second on a target plays the move. Once a move is made, further taps are
    // ignored.
    if (tryPly_ < 0 || tryPicked_) return;
    if (view_.selected >= 0 &&
        std::find(view_.targets.begin(), view_.targets.end(), square) != view_.targets.end()) {
        // The move from the selected piece to here; a pawn promotes to a queen.
        Move chosen = 0;
        // A promotion has several legal moves with the same two squares. The first match is taken
        // and replaced when the queen comes up; for other moves there is just one match.
        for (const Move m : tryPos_.legal()) {
            if (moveFrom(m) != view_.selected || moveTo(m) != square) continue;
            if (!chosen || movePromo(m) == QUEEN) chosen = m;
        }
        if (!chosen) return;
        // The flag and the position are updated before the callback at the end, because
        // playReply() refuses a reply until a move has been picked.
        tryPicked_ = true;
        tryPos_.make(chosen);
        view_.lastMove = chosen;
        view_.selected = -1;
        view_.targets.clear();
        repaintBoard();
        if (onTryMove_) onTryMove_(chosen);
        return;
    }
    // A tap that is no target drops the selection, and selects anew if it hit another piece of the
    // same side.
    view_.selected = -1;
    view_.targets.clear();
    const int piece = view_.pieceAt(square);
    if (piece && pieceColor(piece) == tryPos_.side) {
        view_.selected = square;
        // The four promotions on one square would list it four times, so a target already present
        // is not added again.
        for (const Move m : tryPos_.legal())
            if (moveFrom(m) == square && std::find(view_.targets.begin(), view_.targets.end(),
                                                   moveTo(m)) == view_.targets.end())
                view_.targets.push_back(moveTo(m));
    }
    repaintBoard();
}

// Takes exactly one reply, only after the tried move and only if it is legal there; otherwise
// nothing changes and the result is false.
bool ReplayScreen::playReply(Move reply) {
    if (tryPly_ < 0 || !tryPicked_ || tryReply_ || !tryPos_.legal().contains(reply)) return false;
    const int from = moveFrom(reply);
    const int to = moveTo(reply);
    // Read before make(), which empties the square the piece leaves.
    const int moving = tryPos_.b[from];
    tryPos_.make(reply);
    tryReply_ = reply;
    // The piece now on the target square is the one that slides, so a promoted pawn moves as its
    // new piece; the piece that left is the fallback if the square reads empty.
    view_.slide = Slide{tryPos_.b[to] ? tryPos_.b[to] : moving, from, to, 0};
    view_.lastMove = reply;
    view_.selected = -1;
    view_.targets.clear();
    if (canvas_) canvas_->animateSlide();
    return true;
}

bool ReplayScreen::tryMove(const std::string& uci) {
    if (tryPly_ < 0 || tryPicked_) return false;
    // The text is read against a copy. The move is then played as two taps, so it goes through the
    // same selection and callback as a press on the board.
    Position pos = tryPos_;
    const Move m = pos.fromUci(uci);
    if (!m) return false;
    tapSquare(moveFrom(m));
    tapSquare(moveTo(m));
    return tryPicked_;
}

void ReplayScreen::setPly(int ply) {
    // Any jump ends a try. The fields are reset here and not through endTry(), because endTry()
    // itself calls setPly().
    if (tryPly_ >= 0) {
        tryPly_ = -1;
        tryReply_ = 0;
        onTryMove_ = nullptr;
        view_.showLegal = false;
    }
    ply = std::clamp(ply, 0, plies());
    ply_ = ply;
    const Position& pos = positions_[static_cast<std::size_t>(ply)];
    // A pointer into positions_ is sound because the vector does not change after the constructor.
    view_.pos = &pos;
    // Ply 0 has no move before it, and 0 leaves nothing to mark on the board.
    view_.lastMove = ply > 0 ? moves_[static_cast<std::size_t>(ply - 1)] : 0;
    view_.selected = -1;
    view_.targets.clear();
    view_.slide.reset();
    refreshControls();
    repaintBoard();
    if (moveList_) {
        moveList_->update();
        keepCurrentInView();
    }
    // Comes last, so that listeners find the board, the buttons and the list already at the new
    // ply.
    emit plyChanged(ply_);
}

void ReplayScreen::keepCurrentInView() {
    if (ply_ > 0) {
        const QRect cell = moveList_->cellOf(ply_);
        // The vertical margin of one cell keeps part of the neighbouring rows in sight around the
        // current move.
        movesScroll_->ensureVisible(cell.center().x(), cell.center().y(), 0, cell.height());
    } else {
        movesScroll_->verticalScrollBar()->setValue(0);
    }
}

// Entry k belongs to ply k + 1. Only the list is repainted, as the marks don't appear on the
// board.
void ReplayScreen::setMoveMarks(std::vector<MoveMark> marks) {
    marks_ = std::move(marks);
    if (moveList_) moveList_->update();
}

void ReplayScreen::setArrow(std::optional<std::pair<int, int>> squares) {
    // Setting the same arrow again costs no repaint; an empty value removes it.
    if (view_.hint == squares) return;
    view_.hint = squares;
    view_.hintT = squares ? 1e9 : 0;  // stays while the move is shown
    repaintBoard();
}

void ReplayScreen::refreshControls() {
    // The count guards the fixed indexes below. At ply 0 both backward buttons are off, at the
    // last ply both forward ones.
    if (navButtons_.size() == 4) {
        navButtons_[0]->setEnabled(ply_ > 0);
        navButtons_[1]->setEnabled(ply_ > 0);
        navButtons_[2]->setEnabled(ply_ < plies());
        navButtons_[3]->setEnabled(ply_ < plies());
    }
    if (playButton_) {
        Position pos = positions_[static_cast<std::size_t>(ply_)];
        // A status means the game is over at this position, after checkmate for example, so there
        // is nothing to play on from.
        playButton_->setEnabled(pos.status().empty());
    }
}

void ReplayScreen::repaintBoard() {
    if (canvas_) canvas_->repaintBoard();
}

void ReplayScreen::setPieceImages(PieceImages images) {
    // The images may arrive after the board was first painted, so it is drawn again with them.
    painter_->setImgs(std::move(images));
    repaintBoard();
}

void ReplayScreen::setStatus(const std::string& text) {
    status_->setText(qs(text));
    status_->setVisible(!text.empty());
    // Showing or hiding the line changes what the panel's parts need, and the move list's height
    // has to be worked out again.
    layoutParts();
}

QString ReplayScreen::status() const {
    return status_->isVisible() ? status_->text() : QString();
}

void ReplayScreen::flip() {
    view_.flipped = !view_.flipped;
    repaintBoard();
}

void ReplayScreen::showChooser(bool on) {
    // The chooser and the action buttons take turns in the panel, so just one of the two is
    // visible.
    choosing_ = on;
    chooser_->setVisible(on);
    actions_->setVisible(!on);
    layoutParts();
}

void ReplayScreen::act(const QString& action, const QString& argument) {
    // Deleting takes two presses in a row. Any other action in between cancels the first one and
    // restores the label.
    if (action != "delete" && deleteArmed_) {
        deleteArmed_ = false;
        deleteButton_->setLabel(QStringLiteral("Delete game"));
    }
    if (action == "back") {
        if (hooks_.back) hooks_.back();
    } else if (action == "flip") {
        flip();
    } else if (action == "step") {
        if (argument == "first") setPly(0);
        if (argument == "back") step(-1);
        if (argument == "forward") step(1);
        if (argument == "last") setPly(plies());
    } else if (action == "choose") {
        showChooser(true);
    } else if (action == "cancel") {
        showChooser(false);
    } else if (action == "lvl" || action == "color") {
        (action == "lvl" ? level_ : colour_) = argument.toInt();
        // Only the buttons of the same group are restyled: a new level leaves the colour buttons
        // as they are.
        for (auto* b : chooser_->findChildren<Button*>()) {
            if (b->action() != action) continue;
            b->setLook(chooserLook(b->argument() == argument));
        }
    } else if (action == "start") {
        if (hooks_.playFrom) hooks_.playFrom(position().fen(), level_, colour_);
    } else if (action == "copy") {
        if (hooks_.copyPgn) hooks_.copyPgn(pgnText());
    } else if (action == "save") {
        if (hooks_.savePgn) {
            // A game dated 2024-03-09 is offered as "hollmar-2024-03-09.pgn", an undated one as
            // "hollmar-game.pgn".
            std::string name =
                "hollmar-" + (record_.date.empty() ? std::string("game") : record_.date) + ".pgn";
            hooks_.savePgn(pgnText(), name);
        }
    } else if (action == "delete") {
        if (!deleteArmed_) {
            deleteArmed_ = true;
            deleteButton_->setLabel(QStringLiteral("Tap again to delete"));
            return;
        }
        // Reset before the hook, which may retire this screen.
        deleteArmed_ = false;
        if (hooks_.remove) hooks_.remove(record_.id);
    }
}

bool ReplayScreen::press(const QString& action, const QString& argument) {
    auto* c = style::findAction(this, action, argument);
    // Visibility is measured up to this screen, so a button of the hidden chooser is refused even
    // though it exists, whether or not the window itself is showing.
    return c && c->isVisibleTo(this) && c->trigger();
}

std::vector<style::ActionControl*> ReplayScreen::controls() const {
    return style::visibleControls(this);
}

QStringList ReplayScreen::texts() const {
    return style::visibleTexts(this);
}

void ReplayScreen::keyPressEvent(QKeyEvent* e) {
    switch (e->key()) {
        case Qt::Key_Left:
            step(-1);
            break;
        case Qt::Key_Right:
            step(1);
            break;
        case Qt::Key_Home:
            setPly(0);
            break;
        case Qt::Key_End:
            setPly(plies());
            break;
        default:
            // Other keys go to the base class, which lets them pass on to the parent; the early
            // return keeps them from being accepted below.
            QWidget::keyPressEvent(e);
            return;
    }
    e->accept();
}

// Wide: the top row over the board at the left and the side panel at the right. Narrow:
// the top row, the board, then the side panel under it.
void ReplayScreen::layoutParts() {
    // Guards against a call before build() has made the panel.
    if (!side_) return;
    const QMargins m = style::ScreenFrame::MARGINS;
    const int w = width();
    const int h = height();
    // The row is measured at 100 pixels or more, so a tiny window doesn't ask for the height of a
    // negative width.
    const int topHeight = top_->heightForWidth(std::max(100, w - m.left() - m.right()));
    const bool wide = w >= SIDE_BY_SIDE;
    if (wide) {
        top_->setGeometry(m.left(), m.top(), w - m.left() - m.right(), topHeight);
        const int bodyTop = m.top() + topHeight + 6;
        const int sideWidth = SIDE_WIDTH;
        // The canvas starts at the window's left edge without a margin; the panel, the right
        // margin and 8 pixels between them are taken off.
        const int boardWidth = w - sideWidth - m.right() - 8;
        canvas_->setGeometry(0, bodyTop, boardWidth, h - bodyTop);
        const int sideX = boardWidth + 8;
        const int sideHeight = h - bodyTop - m.bottom();
        placeSide(QRect(sideX, bodyTop, sideWidth, sideHeight));
    } else {
        const int colWidth = std::min(style::ScreenFrame::MAX_WIDTH, w) - m.left() - m.right();
        const int x = (w - colWidth) / 2;
        top_->setGeometry(x, m.top(), colWidth, topHeight);
        const int bodyTop = m.top() + topHeight;
        // The board takes the smaller of the width plus 16 and 55 percent of the height, but at
        // least 200. At 400 by 800 that is min(416, 440) = 416; at 400 by 600 it is 330.
        const int boardHeight =
            std::max(200, std::min(w + 2 * BoardCanvas::MARGIN - 44, h * 55 / 100));
        canvas_->setGeometry(0, bodyTop, w, boardHeight);
        const int sideTop = bodyTop + boardHeight + 4;
        placeSide(QRect(x, sideTop, colWidth, std::max(0, h - sideTop - m.bottom())));
    }
    // The list's height changed: the current move stays in view, once the scroll area has
    // taken its new size.
    keepCurrentInView();
    QTimer::singleShot(0, this, [this] { keepCurrentInView(); });
}

// The moves take the height the other parts leave, at least MIN_MOVES; what does not fit
// then scrolls.
void ReplayScreen::placeSide(const QRect& area) {
    constexpr int MIN_MOVES = 60;
    constexpr int SCROLL_BAR = 10;
    sideScroll_->setGeometry(area);
    auto* column = static_cast<style::ColumnLayout*>(side_->layout());
    const int listHint = moveList_->sizeHint().height() + 4;
    // The list is first pinned to a known 60 pixels, so that subtracting them from the column's
    // height leaves what the other parts need at this width.
    movesScroll_->setMinimumHeight(0);
    movesScroll_->setFixedHeight(MIN_MOVES);
    int width = area.width();
    int others = column->heightForWidth(width) - MIN_MOVES;
    if (others + MIN_MOVES > area.height()) {
        width -= SCROLL_BAR;  // the bar takes its room from the parts
        // Measured again because texts may wrap onto more lines in the narrower column.
        others = column->heightForWidth(width) - MIN_MOVES;
    }
    const int room = area.height() - others;
    // With height 500, others 300 and a list wanting 400, room is 200 and the list gets 200. With
    // others at 480, room is only 20: the list keeps 60, the panel becomes 540 high and scrolls.
    // The outer max keeps the upper bound from falling below the lower one.
    const int moves = std::clamp(std::min(listHint, room), MIN_MOVES, std::max(MIN_MOVES, room));
    movesScroll_->setFixedHeight(moves);
    side_->resize(width, std::max(area.height(), others + moves));
    // The column is laid out at once, as the list's height may have changed while the panel's size
    // stayed the same.
    column->invalidate();
    column->setGeometry(side_->rect());
}

void ReplayScreen::resizeEvent(QResizeEvent*) {
    layoutParts();
}

void ReplayScreen::showEvent(QShowEvent*) {
    layoutParts();
    // Gives the screen the keyboard each time it is shown, so the arrow, Home and End keys work
    // without a click.
    setFocus(Qt::OtherFocusReason);
}

void ReplayScreen::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paintMenuBackdrop(p, rect());
}

void ReplayScreen::mousePressEvent(QMouseEvent* e) {
    // A press on the empty background brings the keyboard back to the screen and, being accepted,
    // goes no further to the parent.
    setFocus(Qt::MouseFocusReason);
    e->accept();
}
void ReplayScreen::mouseReleaseEvent(QMouseEvent* e) {
    e->accept();
}
void ReplayScreen::mouseMoveEvent(QMouseEvent* e) {
    e->accept();
}
void ReplayScreen::wheelEvent(QWheelEvent* e) {
    e->accept();
}

}  // namespace hollmar::gamesui
