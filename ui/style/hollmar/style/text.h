#pragma once
#include <QColor>
#include <QFont>
#include <QImage>
#include <QString>
#include <QWidget>
#include <vector>

#include "hollmar/style/effects.h"
#include "hollmar/style/kit.h"

class QPainter;
class QTextLayout;

namespace hollmar::style {

// How a run of text is set. lineHeight is a factor of the size; "normal" is 1.2.
struct TextStyle {
    double px = 15;
    bool bold = false;
    QColor color;
    double lineHeight = 1.2;
    double letterSpacingEm = 0;
    bool upperCase = false;
    Qt::Alignment align = Qt::AlignLeft;
    double opacity = 1;
    double extraAbove = 0;  // room above the text, on top of the usual gap
    // A soft dark halo around the glyphs, for text over the board's light and dark squares
    // (screens without a backdrop). It reaches TEXT_HALO_REACH past the text's box.
    bool halo = false;
};

inline constexpr double TEXT_HALO_REACH = 7;

// The text styles of the screens.
TextStyle headingStyle();
TextStyle resultHeadingStyle(bool win);
TextStyle subStyle(bool small = false);
TextStyle subtitleStyle();  // "Chess" under the logo
TextStyle tagLineStyle();
TextStyle footerStyle();
TextStyle cardTextStyle();

QFont fontFor(const StyleKit& kit, const TextStyle& style);

// One run of a paragraph; bold runs are set in the bold face.
struct TextRun {
    TextRun(QString t, bool b = false, QColor c = QColor())  // NOLINT: implicit from text
        : text(std::move(t)), bold(b), color(c) {}
    QString text;
    bool bold = false;
    QColor color;  // invalid: the style's colour
};

// Lays text out in width w and paints it at (x, y) (top of the first line box), every line
// box lineHeight × px tall with the glyphs centred in it as browsers do. Returns the height.
double paintText(QPainter* p, const StyleKit& kit, const TextStyle& style,
                 const std::vector<TextRun>& runs, QPointF at, double width);
inline double textHeight(const StyleKit& kit, const TextStyle& style,
                         const std::vector<TextRun>& runs, double width) {
    return paintText(nullptr, kit, style, runs, {}, width);
}
// Width of the text on one line.
double textWidth(const StyleKit& kit, const TextStyle& style, const QString& text);

// A block of wrapped plain text (never interpreted as markup), optionally with bold runs.
// An optional unblurred shadow (the result heading of a win) is drawn under the glyphs.
class StyledText : public QWidget {
    Q_OBJECT
  public:
    StyledText(StyleKit& kit, const QString& text, const TextStyle& style,
               QWidget* parent = nullptr);
    StyledText(StyleKit& kit, std::vector<TextRun> runs, const TextStyle& style,
               QWidget* parent = nullptr);

    void setText(const QString& text);
    void setRuns(std::vector<TextRun> runs);
    QString text() const;
    void setStyle(const TextStyle& style);
    const TextStyle& style() const { return style_; }
    void setShadow(QColor color, double dy);
    // Halo on: the text gets a soft dark ground of its own, which reaches past the widget's
    // box as an overflow (the text is painted that far inside the widget).
    void setHalo(bool on);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    StyleKit& kit_;
    std::vector<TextRun> runs_;
    TextStyle style_;
    QColor shadowColor_;
    double shadowDy_ = 0;
    KeptPicture picture_;  // the text with its halo or shadow
    void paintBody(QPainter& p) const;
};

// The logo word: bold, sized from the window width, glyphs filled with a warm vertical
// gradient over two shadows (a solid one 4 px down, a soft glow 10 px down).
class LogoText : public QWidget {
    Q_OBJECT
  public:
    LogoText(StyleKit& kit, const QString& text, QWidget* parent = nullptr);
    // The font size follows this width (the window's); until set, the widget's own.
    void setReferenceWidth(int w);
    double fontPx() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

  protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

  private:
    StyleKit& kit_;
    QString text_;
    int referenceWidth_ = 0;
    void paintLogo(QPainter& p, const QFont& font);

    ShadowImage glow_;
    QString glowKey_;
    KeptPicture picture_;
};

// 15 % of the window width, kept within 52..84 px.
double logoFontPx(int windowWidth);

}  // namespace hollmar::style
