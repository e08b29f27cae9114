#pragma once
#include <QImage>
#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <vector>

#include "hollmar/style/action_control.h"
#include "hollmar/style/button.h"
#include "hollmar/style/motion.h"
#include "hollmar/style/text.h"

class QPainter;

namespace hollmar::style {

// A rounded panel: fill, then a border of the given width drawn inside the rect.
void paintPanel(QPainter& p, const QRectF& r, double radius, const QBrush& fill,
                const QColor& border, double borderWidth);
// The small green tick (solved levels and puzzles) centred on c.
void paintCheckMark(QPainter& p, QPointF c);
inline const QColor CHECK_COLOR{0x7e, 0xe0, 0xa8};
inline const QColor SELECTED_ROW_FILL{0x2c, 0x2a, 0x24};
inline const QColor SOLVED_BORDER{0x3c, 0x8a, 0x6a};

// A rounded label with an optional icon (the wins counter, the solved counter).
class Pill : public QWidget {
    Q_OBJECT
  public:
    Pill(StyleKit& kit, const QString& text, bool gold = false, const QImage& icon = QImage(),
         QWidget* parent = nullptr);
    void setText(const QString& text);
    const QString& text() const { return text_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    StyleKit& kit_;
    QString text_;
    bool gold_;
    QImage icon_;
};

// The main menu's row of bobbing pieces: the middle one larger, each on a soft shadow.
// Each piece is drawn once with its shadow into a picture at the display's pixel density,
// and the pictures are moved: they stand on whole device pixels, a frame is painted only
// when a piece has moved by one, and only over that piece. Nothing runs while the window
// is hidden or minimised.
class PieceStage : public QWidget {
    Q_OBJECT
  public:
    static constexpr double SIDE = 64, MIDDLE = 84, GAP = 6, BELOW = 12, ABOVE = 4;
    PieceStage(StyleKit& kit, std::vector<QImage> pieces, QWidget* parent = nullptr);
    ~PieceStage() override;
    // Bob offset of piece i (0..2) at the kit's clock; piece i starts 0.2 s after i - 1.
    double pieceOffset(int i) const;
    // Where piece i's picture stands now, in logical pixels (its top-left corner, shadow
    // included) and the piece's own square within the widget.
    QRectF pictureRect(int i) const;
    QRectF pieceRect(int i) const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

  protected:
    void paintEvent(QPaintEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent*) override;

  private:
    // The piece's bob at time t in whole device pixels.
    int stepAt(int i, double t) const;
    void makePictures(double dpr);
    QRectF pictureRectAt(int i, int step) const;
    void scheduleMove();
    void move();
    bool windowAway() const;

    StyleKit& kit_;
    std::vector<QImage> pieces_;
    std::vector<ShadowImage> pictures_;  // piece and shadow; topLeft from the piece's corner
    double start_;
    double pictureDpr_ = 0;
    int steps_[3] = {0, 0, 0};   // device pixels each piece stands raised, as painted
    std::uint64_t pending_ = 0;  // the scheduled move
    QPointer<QWidget> watchedWindow_;
};

// One level of the setup list: number disc, name, second line, tick when won.
class LevelRow : public ActionControl {
    Q_OBJECT
  public:
    LevelRow(StyleKit& kit, int number, const QString& name, const QString& line, bool checked,
             bool selected, QWidget* parent = nullptr);
    bool isSelected() const { return selected_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return QSize(0, sizeHint().height()); }

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    int number_;
    QString name_, line_;
    bool checked_, selected_;
    // Kept: the screen repaints it many times a second under moving particles.
    KeptPicture picture_;
    void paintBody(QPainter& p) const;
};

// One of the three colour choices: one king (40 × 40) or two small ones (30 × 40 each)
// over a word.
class ColorChoice : public ActionControl {
    Q_OBJECT
  public:
    ColorChoice(StyleKit& kit, std::vector<QImage> kings, const QString& word, bool selected,
                QWidget* parent = nullptr);
    bool isSelected() const { return selected_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return QSize(0, sizeHint().height()); }

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    std::vector<QImage> kings_;
    QString word_;
    bool selected_;
    KeptPicture picture_;
    void paintBody(QPainter& p) const;
};

// A tab of the puzzle browser (put them in a centredRow 6 apart).
class Tab : public ActionControl {
    Q_OBJECT
  public:
    Tab(StyleKit& kit, const QString& label, bool selected, QWidget* parent = nullptr);
    bool isSelected() const { return selected_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    QString label_;
    bool selected_;
    KeptPicture picture_;
    void paintBody(QPainter& p) const;
};

// A square tile of the puzzle grid (a TileGrid of five square columns, gaps 8).
class PuzzleTile : public ActionControl {
    Q_OBJECT
  public:
    PuzzleTile(StyleKit& kit, int number, bool solved, QWidget* parent = nullptr);
    bool isSolved() const { return solved_; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override { return w; }
    QSize sizeHint() const override { return QSize(56, 56); }

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    int number_;
    bool solved_;
    KeptPicture picture_;
    void paintBody(QPainter& p) const;
};

// A tile of the board chooser (a TileGrid with columns of at least 100 px, gaps 8): a 2 × 2
// swatch, the name and a second line. A locked tile is dimmed and takes no input.
class BoardTile : public ActionControl {
    Q_OBJECT
  public:
    BoardTile(StyleKit& kit, QColor light, QColor dark, const QString& name, const QString& line,
              bool selected, bool locked, QWidget* parent = nullptr);
    bool isSelected() const { return selected_; }
    bool isLocked() const { return locked_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return QSize(0, sizeHint().height()); }
    // A second line too long for a narrow tile wraps, and the tile grows.
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override;

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    void paintBody(QPainter& p) const;
    double textBlock(double contentWidth, double* nameHeight) const;
    QColor light_, dark_;
    QString name_, line_;
    bool selected_, locked_;
    KeptPicture picture_;
};

// A card of text paragraphs (each a list of runs, bold runs allowed), with an optional piece
// image in a 44 px column at the left.
class Card : public QWidget {
    Q_OBJECT
  public:
    Card(StyleKit& kit, std::vector<std::vector<TextRun>> paragraphs,
         const QImage& image = QImage(), QWidget* parent = nullptr);
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return QSize(0, heightForWidth(320)); }

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    double layoutText(QPainter* p, double width, double top) const;
    double textWidthFor(double width) const;

    StyleKit& kit_;
    std::vector<std::vector<TextRun>> paragraphs_;
    QImage image_;
    KeptPicture picture_;
    void paintBody(QPainter& p) const;
};

// A settings row: label at the left, an on/off switch at the right whose knob and colour
// change over 0.2 s.
class SwitchRow : public ActionControl {
    Q_OBJECT
  public:
    static constexpr double TRACK_W = 46, TRACK_H = 26, KNOB = 20, KNOB_INSET = 3, KNOB_TRAVEL = 20;
    SwitchRow(StyleKit& kit, const QString& label, bool on, QWidget* parent = nullptr);
    void setOn(bool on, bool animate = true);
    bool isOn() const { return on_; }
    const QString& label() const { return label_; }
    double knobX() const;  // knob's left edge within the track: 3 off, 23 on
    QColor trackColor() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return QSize(0, sizeHint().height()); }

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    QString label_;
    bool on_;
    Tween knob_;
};

// The main menu's brand line: the maker's mark and "a orvane game", brand word in bold.
class BrandLine : public ActionControl {
    Q_OBJECT
  public:
    BrandLine(StyleKit& kit, const QImage& mark, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    std::vector<TextRun> runs() const;
    QImage mark_;
};

// A button showing a 56 × 56 piece image (the promotion chooser; four in a TileGrid 8 apart).
Button* makePieceButton(StyleKit& kit, const QImage& piece, QWidget* parent = nullptr);

}  // namespace hollmar::style
