/*
 * Arranges widgets in columns, rows and tile grids. Extra space above a widget and overflow around
 * it travel as dynamic properties on the widget itself, which the containers read while they lay
 * out. Overflow enlarges the rectangle a widget gets without enlarging the space reserved for it,
 * so neighbours stay where they are. The column and the grid each measure and place with a single
 * function and an apply flag, which keeps the height they report in step with what they lay out.
 */
#include "hollmar/style/frame.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QVariant>
#include <algorithm>
#include <cmath>

namespace hollmar::style {

namespace {
const char* EXTRA_ABOVE = "hollmarExtraAbove";
const char* OVERFLOW = "hollmarOverflow";

double extraAboveOf(const QLayoutItem* item) {
    const QWidget* w = item->widget();
    return w ? w->property(EXTRA_ABOVE).toDouble() : 0;
}

// Spacers that do not expand vertically are no stretch; place() then skips them, because a
// QSpacerItem reports itself as empty.
bool isStretch(QLayoutItem* item) {
    QSpacerItem* s = item->spacerItem();
    return s && (s->expandingDirections() & Qt::Vertical);
}

int itemHeight(QLayoutItem* item, int width) {
    if (item->hasHeightForWidth()) return item->heightForWidth(width);
    return item->sizeHint().height();
}
}  // namespace

// Stores the value and nothing more: no new layout is requested, so a change shows at the next
// one.
void setExtraAbove(QWidget* w, double px) {
    w->setProperty(EXTRA_ABOVE, px);
}

void setOverflow(QWidget* w, const QMargins& m) {
    // The QRect is just a carrier for four numbers: its width and height hold the right and bottom
    // margins. overflowOf() unpacks them in the same order.
    w->setProperty(OVERFLOW, QVariant::fromValue(QRect(m.left(), m.top(), m.right(), m.bottom())));
}

QMargins overflowOf(const QWidget* w) {
    const QVariant v = w->property(OVERFLOW);
    if (!v.isValid()) return {};
    const QRect r = v.toRect();
    return QMargins(r.x(), r.y(), r.width(), r.height());
}

ColumnLayout::ColumnLayout(QWidget* parent, int gap) : QLayout(parent), gap_(gap) {
    setContentsMargins(0, 0, 0, 0);
}

// The layout owns its items, but deleting a QWidgetItem leaves the widget alone; that belongs to
// its parent.
ColumnLayout::~ColumnLayout() {
    for (QLayoutItem* item : items_) delete item;
}

void ColumnLayout::addWidget(QWidget* w, Qt::Alignment align) {
    addChildWidget(w);
    auto* item = new QWidgetItem(w);
    item->setAlignment(align);
    addItem(item);
}

void ColumnLayout::addStretch() {
    addItem(new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Expanding));
}

void ColumnLayout::addItem(QLayoutItem* item) {
    items_.push_back(item);
    invalidate();
}

QLayoutItem* ColumnLayout::itemAt(int i) const {
    return i >= 0 && i < count() ? items_[std::size_t(i)] : nullptr;
}

// Ownership of the item passes to the caller, as the destructor no longer sees it.
QLayoutItem* ColumnLayout::takeAt(int i) {
    if (i < 0 || i >= count()) return nullptr;
    QLayoutItem* item = items_[std::size_t(i)];
    items_.erase(items_.begin() + i);
    invalidate();
    return item;
}

// Caps the column at maxWidth_ and centres it: with a cap of 460 and 600 available, x moves in by
// 70.
QRect ColumnLayout::columnFor(const QRect& r) const {
    const int w = std::min(r.width(), maxWidth_);
    return QRect(r.x() + (r.width() - w) / 2, r.y(), w, r.height());
}

// Works in two passes: the first measures the items that take part, the second hands out positions
// once the leftover height is known. The result is the height the content needs, margins included
// and leftover excluded. With apply false no widget is touched.
int ColumnLayout::place(const QRect& r, bool apply) const {
    const QRect inner = columnFor(r).marginsRemoved(contentsMargins());
    const int width = std::max(0, inner.width());

    struct Slot {
        QLayoutItem* item;
        int width;
        int height;
        double before;
    };
    std::vector<Slot> placed;
    int stretches = 0;
    double total = 0;
    bool first = true;
    for (QLayoutItem* item : items_) {
        // This test must precede isEmpty(): spacers count as empty, so stretches would otherwise
        // be dropped.
        if (isStretch(item)) {
            placed.push_back({item, 0, 0, 0});
            ++stretches;
            continue;
        }
        if (item->isEmpty()) continue;
        int w = width;
        // An item with a horizontal alignment keeps its hinted width, cut to the column; the
        // others fill the column. The height is then measured at that width.
        if (item->alignment() & Qt::AlignHorizontal_Mask)
            w = std::min(width, item->sizeHint().width());
        const int h = itemHeight(item, w);
        // The first item gets no gap but keeps its extra space. Hidden items and stretches add no
        // gap, so two items with a stretch between them still have one gap. With a gap of 10 and 4
        // extra, the second item starts 14 below the first.
        const double before = (first ? 0 : gap_) + extraAboveOf(item);
        first = false;
        placed.push_back({item, w, h, before});
        total += before + h;
    }
    // Content taller than the room leaves nothing to share and runs past the bottom instead of
    // being squeezed.
    const double leftover = std::max(0.0, inner.height() - total);
    double y = inner.top();
    // Centring applies only without stretches, which would already use up the leftover height.
    if (stretches == 0 && centred_) y += leftover / 2;
    if (apply) {
        for (const Slot& s : placed) {
            if (isStretch(s.item)) {
                // Equal shares: 90 px left over and two stretches give 45 each. The divisor cannot
                // be zero here, since this item was counted.
                y += leftover / stretches;
                continue;
            }
            y += s.before;
            int x = inner.left();
            const Qt::Alignment a = s.item->alignment();
            if (a & Qt::AlignHCenter) x += (width - s.width) / 2;
            if (a & Qt::AlignRight) x += width - s.width;
            // y stays fractional and is rounded per item, so rounding errors do not add up down
            // the column.
            const QRect g(x, int(std::lround(y)), s.width, s.height);
            QWidget* w = s.item->widget();
            const QMargins overflow = w ? overflowOf(w) : QMargins();
            // The item would bound the widget to its size hint; the overflow goes past it.
            if (overflow.isNull())
                s.item->setGeometry(g);
            else
                w->setGeometry(g.marginsAdded(overflow));
            y += s.height;
        }
    }
    const QMargins m = contentsMargins();
    return int(std::ceil(total)) + m.top() + m.bottom();
}

void ColumnLayout::setGeometry(const QRect& r) {
    QLayout::setGeometry(r);
    place(r, true);
}

// A rectangle of height 0 has no leftover, and the measured height does not depend on it.
int ColumnLayout::heightForWidth(int w) const {
    return place(QRect(0, 0, w, 0), false);
}

QSize ColumnLayout::sizeHint() const {
    int widest = 0;
    for (QLayoutItem* item : items_)
        if (!item->isEmpty()) widest = std::max(widest, item->sizeHint().width());
    const QMargins m = contentsMargins();
    const int w = std::min(maxWidth_, widest + m.left() + m.right());
    return QSize(w, heightForWidth(w));
}

// Zero keeps the content from setting a lower limit on the parent's size.
QSize ColumnLayout::minimumSize() const {
    return QSize(0, 0);
}

const QMargins ScreenFrame::MARGINS(18, 14, 18, 22);

ScreenFrame::ScreenFrame(QWidget* parent) : QWidget(parent), column_(new ColumnLayout(this, GAP)) {
    column_->setContentsMargins(MARGINS);
    column_->setMaxWidth(MAX_WIDTH);
    QSizePolicy sp(QSizePolicy::Expanding, QSizePolicy::Expanding);
    sp.setHeightForWidth(true);
    setSizePolicy(sp);
}

TopRow::TopRow(QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    // The room below is the row's own overflow: the items are centred above it.
    row->setContentsMargins(0, 0, 0, OVERFLOW_ROOM);
    setOverflow(this, QMargins(0, 0, 0, OVERFLOW_ROOM));
    row->setSpacing(10);
    left_ = new QHBoxLayout;
    right_ = new QHBoxLayout;
    left_->setSpacing(10);
    right_->setSpacing(10);
    row->addLayout(left_);
    row->addStretch(1);
    row->addLayout(right_);
    setMinimumHeight(40);
}

void TopRow::addLeft(QWidget* w) {
    left_->addWidget(w, 0, Qt::AlignVCenter);
}
void TopRow::addRight(QWidget* w) {
    right_->addWidget(w, 0, Qt::AlignVCenter);
}

// The inherited hint includes the bottom margin. It is taken off here because a container that
// honours the overflow adds it back when it sets the geometry; counting it twice would push the
// next item down.
QSize TopRow::sizeHint() const {
    return QWidget::sizeHint() - QSize(0, OVERFLOW_ROOM);
}

QSize TopRow::minimumSizeHint() const {
    return QWidget::minimumSizeHint() - QSize(0, OVERFLOW_ROOM);
}

bool TopRow::event(QEvent* e) {
    // The layout has placed the items by the time the widget sees these.
    const bool handled = QWidget::event(e);
    if (e->type() == QEvent::Resize || e->type() == QEvent::LayoutRequest) addOverflows();
    return handled;
}

void TopRow::addOverflows() {
    for (QHBoxLayout* side : {left_, right_}) {
        for (int i = 0; i < side->count(); ++i) {
            QWidget* w = side->itemAt(i)->widget();
            if (!w || overflowOf(w).isNull()) continue;
            const int h =
                w->hasHeightForWidth() ? w->heightForWidth(w->width()) : w->sizeHint().height();
            w->setGeometry(QRect(w->pos(), QSize(w->width(), h)).marginsAdded(overflowOf(w)));
        }
    }
}

TileGrid::TileGrid(int gap, QWidget* parent) : QWidget(parent), gap_(gap) {
    QSizePolicy sp(QSizePolicy::Preferred, QSizePolicy::Preferred);
    sp.setHeightForWidth(true);
    setSizePolicy(sp);
}

// Fixed and width-based column counts exclude each other: this clears the minimum width, and a
// positive minimum width makes columnsFor() ignore columns_.
void TileGrid::setColumns(int n) {
    columns_ = std::max(1, n);
    minColumnWidth_ = 0;
    updateGeometry();
}

void TileGrid::setMinColumnWidth(int px) {
    minColumnWidth_ = px;
    updateGeometry();
}

void TileGrid::setSquare(bool on) {
    square_ = on;
    updateGeometry();
}

void TileGrid::addTile(QWidget* w) {
    w->setParent(this);
    tiles_.push_back(w);
    w->show();
    updateGeometry();
    arrange(width(), true);
}

int TileGrid::columnsFor(int width) const {
    if (minColumnWidth_ <= 0) return columns_;
    // n columns have n - 1 gaps, so one gap is added to the width before dividing. With a minimum
    // of 100 and a gap of 10, 320 px give 330 / 110 = 3 columns, and 319 px give 2.
    return std::max(1, (width + gap_) / (minColumnWidth_ + gap_));
}

int TileGrid::arrange(int width, bool apply) const {
    const int cols = columnsFor(width);
    const double colW = std::max(0.0, double(width - gap_ * (cols - 1)) / cols);
    double y = 0;
    std::size_t i = 0;
    bool firstRow = true;
    std::vector<QWidget*> shown;
    // Hidden tiles are left out first, so the rest close up without holes.
    for (QWidget* t : tiles_)
        if (!t->isHidden()) shown.push_back(t);
    while (i < shown.size()) {
        const std::size_t end = std::min(shown.size(), i + std::size_t(cols));
        int rowH = 0;
        for (std::size_t j = i; j < end; ++j) {
            QWidget* t = shown[j];
            const int h = square_                  ? int(std::lround(colW))
                          : t->hasHeightForWidth() ? t->heightForWidth(int(colW))
                                                   : t->sizeHint().height();
            // The tallest tile sets the row height, and each tile in the row is stretched to it.
            rowH = std::max(rowH, h);
        }
        if (!firstRow) y += gap_;
        firstRow = false;
        if (apply) {
            for (std::size_t j = i; j < end; ++j) {
                // Both edges are rounded rather than the width, so the last column ends exactly at
                // the grid's edge. For 100 px, three columns and a gap of 10, the tiles span 0 to
                // 27, 37 to 63 and 73 to 100.
                const double x = double(j - i) * (colW + gap_);
                const int left = int(std::lround(x));
                const int right = int(std::lround(x + colW));
                shown[j]->setGeometry(
                    QRect(left, int(y), right - left, rowH).marginsAdded(overflowOf(shown[j])));
            }
        }
        y += rowH;
        i = end;
    }
    return int(y);
}

int TileGrid::heightForWidth(int w) const {
    return arrange(w, false);
}

QSize TileGrid::sizeHint() const {
    int w = 0;
    for (QWidget* t : tiles_) w = std::max(w, t->sizeHint().width());
    // With a minimum column width the preferred size is one row holding all tiles; narrower widths
    // wrap it.
    const int cols = minColumnWidth_ > 0 ? std::max<int>(1, int(tiles_.size())) : columns_;
    const int width = std::max(w, minColumnWidth_) * cols + gap_ * (cols - 1);
    return QSize(width, heightForWidth(width));
}

QSize TileGrid::minimumSizeHint() const {
    return QSize(0, 0);
}

void TileGrid::resizeEvent(QResizeEvent*) {
    arrange(width(), true);
}

bool TileGrid::event(QEvent* e) {
    // The grid has no QLayout, so a tile whose size hint changes reaches it as this event.
    // updateGeometry() passes the news on to the grid's own parent before the tiles are placed
    // again.
    if (e->type() == QEvent::LayoutRequest) {
        updateGeometry();
        arrange(width(), true);
        return true;
    }
    return QWidget::event(e);
}

Stack::Stack(int gap, QWidget* parent) : QWidget(parent), column_(new ColumnLayout(this, gap)) {}

QWidget* centredRow(const std::vector<QWidget*>& items, int gap, Qt::Alignment vertical,
                    QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* l = new QHBoxLayout(row);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(gap);
    // Equal stretches at both ends keep the items centred.
    l->addStretch(1);
    for (QWidget* w : items) l->addWidget(w, 0, vertical);
    l->addStretch(1);
    return row;
}

}  // namespace hollmar::style
