/*
 * Shows the saved games as a scrolling list under a header of buttons, and supplies the date text
 * and backdrop that the replay screen shares. The constructor takes a listing apart: its records
 * go into the model, its damaged ids stay with the widget, and the delegate paints rows straight
 * from the model's records. Button presses and row clicks meet in act(), which turns an action
 * name into a call of one of the hooks. The widget changes no saved game itself and reads the
 * listing once, so its owner builds a new list after a change.
 */
#include "hollmar/games_ui/games_list.h"

#include <QMouseEvent>
#include <QPainter>
#include <QRadialGradient>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>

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

const char* const MONTHS[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// The choice rests on the exact words of outcomeLabel(): if "Won" or "Lost" is reworded there,
// such rows fall through to the muted colour used for all other outcomes.
QColor outcomeColour(const games::GameRecord& r) {
    const std::string o = games::outcomeLabel(r);
    if (o == "Won") return style::palette::green;
    if (o == "Lost") return QColor(0xff, 0x9b, 0x9b);
    return style::palette::muted;
}

}  // namespace

QString dateText(const games::GameRecord& r) {
    const std::string& d = r.date;
    QString out;
    if (d.size() == 10 && d[4] == '-' && d[7] == '-') {
        const int month = std::stoi(d.substr(5, 2));
        const int day = std::stoi(d.substr(8, 2));
        // The clamp keeps the index inside MONTHS: month 3 reads entry 2, "Mar", while 0 would
        // show as "Jan" and 13 as "Dec".
        out = QStringLiteral("%1 %2 %3")
                  .arg(day)
                  .arg(QString::fromLatin1(MONTHS[std::clamp(month, 1, 12) - 1]))
                  .arg(qs(d.substr(0, 4)));
    } else if (!r.pgnDate.empty() && r.pgnDate != "????.??.??") {
        out = qs(r.pgnDate);
    }
    // A time is added only behind a date, so a record with a time alone still gives an empty text.
    if (!r.time.empty() && !out.isEmpty()) out += QStringLiteral(" · ") + qs(r.time);
    return out;
}

QString rowTitle(const games::GameRecord& r) {
    return qs(games::opponentLabel(r));
}

// Joins the parts that are known, for example "9 Mar 2024 · You: White · 32 moves". The move count
// is added without a condition, so the line is never empty.
QString rowDetail(const games::GameRecord& r) {
    QStringList parts;
    const QString date = dateText(r);
    if (!date.isEmpty()) parts << date;
    const std::string colour = games::playerColourLabel(r);
    if (!colour.empty()) parts << QStringLiteral("You: ") + qs(colour);
    const int moves = games::fullMoves(r);
    parts << (moves == 1 ? QStringLiteral("1 move") : QStringLiteral("%1 moves").arg(moves));
    if (!r.opening.empty()) parts << qs(r.opening);
    return parts.join(QStringLiteral(" · "));
}

// ---- model ----

void GamesModel::setGames(std::vector<games::GameRecord> games) {
    // The reset makes attached views drop their indexes and ask for the row count again; the swap
    // has to stay between the two calls.
    beginResetModel();
    games_ = std::move(games);
    endResetModel();
}

// The list is flat: a valid parent is itself a row and has no children.
int GamesModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(games_.size());
}

// The id under Qt::UserRole is what the click handler reads back to open a game, so it must stay
// the record's own id and not a display text.
QVariant GamesModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= static_cast<int>(games_.size())) return {};
    const games::GameRecord& r = games_[static_cast<std::size_t>(index.row())];
    if (role == Qt::DisplayRole) return rowTitle(r);
    if (role == Qt::ToolTipRole) return rowDetail(r);
    if (role == Qt::UserRole) return qs(r.id);
    return {};
}

// ---- rows ----

QSize GameRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    // The gap belongs to the row's height; paint() leaves it empty at the bottom, which separates
    // the rows without any spacing set on the view.
    return QSize(option.rect.width(), ROW_HEIGHT + GAP);
}

// The texts at the right are measured first, and the title and details are then cut with an
// ellipsis to the width that remains, so long names never run under the outcome or the note.
void GameRowDelegate::paint(QPainter* p, const QStyleOptionViewItem& option,
                            const QModelIndex& index) const {
    // The record is read from the model itself, not through data(). The delegate therefore works
    // only on a view whose model is a GamesModel; a proxy between them would make this cast
    // invalid.
    const auto* model = static_cast<const GamesModel*>(index.model());
    const games::GameRecord& r = model->games()[static_cast<std::size_t>(index.row())];
    // The view paints its rows with the same painter, so the font, pen and hints set here are
    // undone by the restore() at the end.
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    // One pixel on each side leaves room for the border, and the bottom also gives up GAP.
    const QRectF box = QRectF(option.rect).adjusted(1, 1, -1, -1 - GAP);
    const bool hover = option.state & QStyle::State_MouseOver;
    QLinearGradient fill(box.topLeft(), box.bottomLeft());
    fill.setColorAt(0, hover ? style::palette::panel2.lighter(115) : style::palette::panel2);
    fill.setColorAt(1, style::palette::panel);
    style::paintPanel(*p, box, 14, fill,
                      r.imported() ? style::palette::line.darker(110) : style::palette::line, 2);
    const double padX = 14;
    const QRectF inner = box.adjusted(padX, 9, -padX, -9);

    // Outcome at the right, title at the left, the details under them.
    const QString outcome = qs(games::outcomeLabel(r));
    const QFont bold = kit_.font(15, true);
    p->setFont(bold);
    const double outcomeWidth = QFontMetricsF(bold).horizontalAdvance(outcome);
    p->setPen(outcomeColour(r));
    p->drawText(QRectF(inner.right() - outcomeWidth, inner.top(), outcomeWidth, 22),
                Qt::AlignRight | Qt::AlignVCenter, outcome);
    p->setPen(style::palette::text);
    // The 12 pixels are the space between the title and the outcome.
    const QRectF titleBox(inner.left(), inner.top(), inner.width() - outcomeWidth - 12, 22);
    p->drawText(titleBox, Qt::AlignLeft | Qt::AlignVCenter,
                QFontMetricsF(bold).elidedText(rowTitle(r), Qt::ElideRight, titleBox.width()));
    const QFont small = kit_.font(12.5);
    p->setFont(small);
    p->setPen(style::palette::muted);
    // The review's line at the right of the details.
    double noteWidth = 0;
    // The hook is optional and may return an empty note; in both cases noteWidth stays 0 and the
    // details get the full width.
    if (rowNote) {
        const auto [note, colour] = rowNote(r);
        if (!note.isEmpty()) {
            const QFont noteFont = kit_.font(12.5, true);
            noteWidth = QFontMetricsF(noteFont).horizontalAdvance(note);
            p->setFont(noteFont);
            p->setPen(colour);
            p->drawText(QRectF(inner.right() - noteWidth, inner.top() + 24, noteWidth, 18),
                        Qt::AlignRight | Qt::AlignVCenter, note);
            // The spacing is added only after the note is drawn, so that it narrows the details
            // and not the note's own box.
            noteWidth += 12;
            // Drawing the note changed the font and pen, and the details below need their own
            // again.
            p->setFont(small);
            p->setPen(style::palette::muted);
        }
    }
    const QRectF detailBox(inner.left(), inner.top() + 24, inner.width() - noteWidth, 18);
    p->drawText(detailBox, Qt::AlignLeft | Qt::AlignVCenter,
                QFontMetricsF(small).elidedText(rowDetail(r), Qt::ElideRight, detailBox.width()));
    p->restore();
}

// ---- the screen ----

void paintMenuBackdrop(QPainter& p, const QRect& r) {
    // The centre is a quarter of the way down and the radius is 0.75 of the distance to the
    // farthest corner. For 800 by 400 the centre is (400, 100), the lower corners are 500 away and
    // the radius is 375; beyond that the darker end colour continues. Only the size of r enters
    // the geometry, so r is expected to start at the origin, as a widget's rect() does.
    const QPointF centre(r.width() / 2.0, r.height() / 4.0);
    double far = 0;
    for (const QPointF corner : {QPointF(0, 0), QPointF(r.width(), 0), QPointF(0, r.height()),
                                 QPointF(r.width(), r.height())})
        far = std::max(far, QLineF(centre, corner).length());
    QRadialGradient g(centre, far * 0.75);
    g.setColorAt(0, QColor(0x4a, 0x33, 0x20));
    g.setColorAt(1, QColor(0x14, 0x0d, 0x07));
    p.fillRect(r, g);
}

GamesList::GamesList(style::StyleKit& kit, games::GameListing listing, ListHooks hooks,
                     QWidget* parent)
    : QWidget(parent), kit_(kit), hooks_(std::move(hooks)), damaged_(std::move(listing.damaged)) {
    // paintEvent() fills the whole widget, so Qt need not clear it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    header_ = new QWidget(this);
    auto* column = new style::ColumnLayout(header_, style::ScreenFrame::GAP);
    column->setContentsMargins(0, 0, 0, 0);

    auto* top = new style::TopRow;
    auto* back = new Button(kit, QStringLiteral("← Back"), style::Small | style::Outline);
    back->setAction(QStringLiteral("back"));
    top->addLeft(back);
    // Taken before the records are moved into the model, because the listing's own vector can't be
    // relied on afterwards.
    const std::size_t count = listing.games.size();
    auto* pill = new style::Pill(
        kit, count == 1 ? QStringLiteral("1 game") : QStringLiteral("%1 games").arg(count));
    pill->setObjectName(QStringLiteral("count"));
    top->addRight(pill);
    column->addWidget(top);
    column->addWidget(new StyledText(kit, QStringLiteral("Your games"), style::headingStyle()));

    auto* row = new style::TileGrid(8);
    row->setColumns(3);
    const std::pair<const char*, const char*> buttons[] = {
        {"Open PGN…", "open"}, {"Paste PGN", "paste"}, {"Export all…", "export"}};
    for (const auto& [label, action] : buttons) {
        auto* b = new Button(kit, QString::fromUtf8(label), style::Small | style::Outline);
        b->setAction(QString::fromUtf8(action));
        // The string_view compares the characters; comparing the two char pointers would not.
        if (std::string_view(action) == "export") b->setEnabled(count > 0);
        row->addTile(b);
    }
    column->addWidget(row);

    message_ = new StyledText(kit, QString(), style::subStyle(true));
    message_->setObjectName(QStringLiteral("message"));
    message_->hide();
    column->addWidget(message_);

    // This part exists only when the listing has damaged games. The button carries no ids: act()
    // takes them from damaged_.
    if (!damaged_.empty()) {
        const QString text =
            damaged_.size() == 1
                ? QStringLiteral("1 saved game could not be read.")
                : QStringLiteral("%1 saved games could not be read.").arg(damaged_.size());
        auto* damaged = new StyledText(kit, text, style::subStyle(true));
        damaged->setObjectName(QStringLiteral("damaged"));
        auto* remove = new Button(kit, QStringLiteral("Remove them"),
                                  style::Small | style::Outline | style::Warning);
        remove->setAction(QStringLiteral("removeDamaged"));
        column->addWidget(damaged);
        column->addWidget(remove, Qt::AlignLeft);
    }

    if (count == 0) {
        auto* empty = new StyledText(
            kit,
            QStringLiteral("No games yet. Every game you finish against the computer or a friend "
                           "is kept here, to replay and to share as PGN."),
            style::subStyle());
        empty->setObjectName(QStringLiteral("empty"));
        column->addWidget(empty);
    }

    model_ = new GamesModel(this);
    model_->setGames(std::move(listing.games));
    view_ = new QListView(this);
    view_->setObjectName(QStringLiteral("games"));
    view_->setModel(model_);
    auto* rows = new GameRowDelegate(kit, view_);
    // Set before the view paints its first row, so that the notes are there from the start.
    rows->rowNote = hooks_.rowNote;
    view_->setItemDelegate(rows);
    // Lets the view measure one row for all of them, which holds only as long as sizeHint() gives
    // each row the same height.
    view_->setUniformItemSizes(true);
    view_->setFrameShape(QFrame::NoFrame);
    view_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    view_->verticalScrollBar()->setSingleStep(24);
    view_->setSelectionMode(QAbstractItemView::NoSelection);
    // Without tracking, mouse moves arrive only while a button is held, and the hover fill in
    // paint() would not follow the pointer.
    view_->setMouseTracking(true);
    view_->setAttribute(Qt::WA_Hover);
    view_->setStyleSheet(QStringLiteral(
        "QListView { background: transparent; }"
        "QScrollBar:vertical { background: transparent; width: 8px; margin: 0; }"
        "QScrollBar::handle:vertical { background: #33405e; border-radius: 4px; min-height: 30px; }"
        "QScrollBar::add-line, QScrollBar::sub-line { height: 0; }"
        "QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }"));
    view_->viewport()->setAutoFillBackground(false);
    // With no games the view is hidden and the "empty" text in the header stands alone.
    view_->setVisible(count > 0);
    connect(view_, &QListView::clicked, this, [this](const QModelIndex& index) {
        act(QStringLiteral("game"), index.data(Qt::UserRole).toString());
    });

    // Reaches the controls that exist at this moment, so it has to stay after the header is built;
    // a control added later would need its own handler.
    for (auto* c : findChildren<style::ActionControl*>())
        c->onTrigger = [this](const QString& a, const QString& arg) { act(a, arg); };
}

// The header in a centred column, the list under it taking the height that is left.
void GamesList::resizeEvent(QResizeEvent*) {
    const QMargins m = style::ScreenFrame::MARGINS;
    const int width = std::min(MAX_WIDTH, this->width() - m.left() - m.right());
    const int x = (this->width() - width) / 2;
    const int headerHeight = header_->heightForWidth(width);
    header_->setGeometry(x, m.top(), width, headerHeight);
    const int top = m.top() + headerHeight + style::ScreenFrame::GAP;
    // The view is 10 pixels wider than the header's column, which makes room for the 8 pixel
    // scroll bar. In a very low window the height stops at 0 instead of going negative.
    view_->setGeometry(x, top, width + 10, std::max(0, height() - top - m.bottom()));
}

void GamesList::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paintMenuBackdrop(p, rect());
}

void GamesList::setMessage(const QString& text) {
    message_->setText(text);
    message_->setVisible(!text.isEmpty());
}

// isVisible() is also false while the list or a parent is hidden, and the message then reads as
// empty.
QString GamesList::message() const {
    return message_->isVisible() ? message_->text() : QString();
}

// A hook that is not set is skipped. A hook may replace this screen while act() is still running
// and about to read hooks_ again, so the owner must delete the list later and not inside the hook.
void GamesList::act(const QString& action, const QString& argument) {
    if (action == "back" && hooks_.back) hooks_.back();
    if (action == "game" && hooks_.open) hooks_.open(argument.toStdString());
    if (action == "open" && hooks_.openFile) hooks_.openFile();
    if (action == "paste" && hooks_.paste) hooks_.paste();
    if (action == "export" && hooks_.exportAll) hooks_.exportAll();
    if (action == "removeDamaged" && hooks_.removeDamaged)
        for (const std::string& id : damaged_) hooks_.removeDamaged(id);
}

// Rows are not action controls, so "game" is matched against the ids in the model and fails for an
// id that is not listed. Other names go to the matching control, and the result tells whether it
// was triggered.
bool GamesList::press(const QString& action, const QString& argument) {
    if (action == "game") {
        for (const auto& g : model_->games())
            if (qs(g.id) == argument) {
                act(action, argument);
                return true;
            }
        return false;
    }
    auto* c = style::findAction(this, action, argument);
    return c && c->trigger();
}

std::vector<style::ActionControl*> GamesList::controls() const {
    return style::visibleControls(this);
}

QStringList GamesList::texts() const {
    return style::visibleTexts(this);
}

// Accepting the mouse and wheel events ends them here; otherwise Qt would pass them on to the
// parent widget under the list.
void GamesList::mousePressEvent(QMouseEvent* e) {
    e->accept();
}
void GamesList::mouseReleaseEvent(QMouseEvent* e) {
    e->accept();
}
void GamesList::mouseMoveEvent(QMouseEvent* e) {
    e->accept();
}
void GamesList::wheelEvent(QWheelEvent* e) {
    e->accept();
}

}  // namespace hollmar::gamesui
