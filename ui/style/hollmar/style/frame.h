#pragma once
#include <QLayout>
#include <QMargins>
#include <QWidget>
#include <vector>

namespace hollmar::style {

// Per-widget layout hints read by ColumnLayout:
// extra room above the widget on top of the gap (negative pulls it closer), and how far
// its painting reaches past its box (shadows), without taking room in the column.
void setExtraAbove(QWidget* w, double px);
void setOverflow(QWidget* w, const QMargins& m);
QMargins overflowOf(const QWidget* w);

// A vertical stack: items full width (or at their own width when aligned), gaps between
// them, optional stretch items sharing leftover height, a maximum column width centred in
// the rect, and the content block optionally centred vertically.
class ColumnLayout : public QLayout {
  public:
    explicit ColumnLayout(QWidget* parent = nullptr, int gap = 12);
    ~ColumnLayout() override;

    void addWidget(QWidget* w, Qt::Alignment align = {});
    void addStretch();
    void setMaxWidth(int w) {
        maxWidth_ = w;
        invalidate();
    }
    void setCentred(bool on) {
        centred_ = on;
        invalidate();
    }
    void setGap(int gap) {
        gap_ = gap;
        invalidate();
    }
    int gap() const { return gap_; }

    // The column (margins included) for a rect of the given width.
    QRect columnFor(const QRect& r) const;

    void addItem(QLayoutItem* item) override;
    QLayoutItem* itemAt(int i) const override;
    QLayoutItem* takeAt(int i) override;
    int count() const override { return int(items_.size()); }
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override;
    void setGeometry(const QRect& r) override;
    Qt::Orientations expandingDirections() const override { return Qt::Vertical; }

  private:
    int place(const QRect& r, bool apply) const;
    std::vector<QLayoutItem*> items_;
    int gap_;
    int maxWidth_ = QWIDGETSIZE_MAX;
    bool centred_ = false;
};

// A panel screen: one column centred in the window, as wide as the window up to 520 px,
// at least as tall as the window, inner margin 14 top, 18 at the sides, 22 at the bottom,
// its items 12 apart. Modal screens centre their content vertically.
class ScreenFrame : public QWidget {
    Q_OBJECT
  public:
    static constexpr int MAX_WIDTH = 520;
    static constexpr int GAP = 12;
    static const QMargins MARGINS;

    explicit ScreenFrame(QWidget* parent = nullptr);
    ColumnLayout* column() const { return column_; }
    void addWidget(QWidget* w, Qt::Alignment align = {}) { column_->addWidget(w, align); }
    void addStretch() { column_->addStretch(); }
    void setCentred(bool on) { column_->setCentred(on); }
    QRect columnRect() const { return column_->columnFor(rect()); }

  private:
    ColumnLayout* column_;
};

// A screen's top row: at least 40 px tall, items at both ends, vertically centred, 10 apart.
class TopRow : public QWidget {
    Q_OBJECT
  public:
    explicit TopRow(QWidget* parent = nullptr);
    void addLeft(QWidget* w);
    void addRight(QWidget* w);

    // The row is as tall as its items; it reaches this far lower for their overflow.
    static constexpr int OVERFLOW_ROOM = 4;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    bool event(QEvent* e) override;

  private:
    // The row layouts place items at their sizes; this adds each item's overflow after them.
    void addOverflows();
    class QHBoxLayout* left_;
    class QHBoxLayout* right_;
};

// Items in a grid of equal columns: a fixed number of columns, or as many of at least a
// given width as fit; rows as tall as their tallest item, or square tiles. Used for the
// rows of two or three buttons, the colour choices, the promotion row and both tile grids.
class TileGrid : public QWidget {
    Q_OBJECT
  public:
    explicit TileGrid(int gap, QWidget* parent = nullptr);
    void setColumns(int n);
    void setMinColumnWidth(int px);
    void setSquare(bool on);
    void addTile(QWidget* w);
    const std::vector<QWidget*>& tiles() const { return tiles_; }
    int columnsFor(int width) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    void resizeEvent(QResizeEvent*) override;
    bool event(QEvent* e) override;

  private:
    int arrange(int width, bool apply) const;
    std::vector<QWidget*> tiles_;
    int gap_;
    int columns_ = 2;
    int minColumnWidth_ = 0;
    bool square_ = false;
};

// A plain vertical list with a fixed gap (level rows 6 apart, settings rows 10 apart).
class Stack : public QWidget {
    Q_OBJECT
  public:
    explicit Stack(int gap, QWidget* parent = nullptr);
    void addWidget(QWidget* w, Qt::Alignment align = {}) { column_->addWidget(w, align); }

  private:
    ColumnLayout* column_;
};

// A row of widgets at their own sizes, centred, vertically aligned as given.
QWidget* centredRow(const std::vector<QWidget*>& items, int gap,
                    Qt::Alignment vertical = Qt::AlignVCenter, QWidget* parent = nullptr);

}  // namespace hollmar::style
