#pragma once
#include <QColor>
#include <QImage>

#include "hollmar/style/action_control.h"
#include "hollmar/style/effects.h"
#include "hollmar/style/motion.h"

namespace hollmar::style {

// Kinds that combine with the plain base look, e.g. Large | Gold, Small | Outline | Warning.
enum ButtonKind : unsigned {
    Plain = 0,
    Large = 1u << 0,
    Gold = 1u << 1,
    Blue = 1u << 2,
    Orange = 1u << 3,
    Outline = 1u << 4,
    Small = 1u << 5,
    Warning = 1u << 6,
};
using ButtonKinds = unsigned;

// Everything a button kind fixes about its look.
struct ButtonLook {
    QColor label;
    QColor fillTop, fillBottom;  // invalid: no fill
    QColor border;
    QColor ledge;      // invalid: no ledge
    QColor highlight;  // invalid: no top highlight
    double radius = 16;
    double minHeight = 48;
    double padV = 10, padH = 18;
    double labelPx = 17;
    double secondPx = 13;
    double secondOpacity = 0.8;
};
ButtonLook buttonLook(ButtonKinds kinds);

// A pressable button: label, optional second line or a piece image, one of the kinds.
// While pressed it sits 3 px lower on a 1 px ledge (80 ms), under a hovering pointer it is
// 10 % brighter (0.15 s), disabled it is drawn at 0.45 opacity and stays put.
// Its size hint is the box alone: the ledge (and the pressed drop) reach below it as an
// overflow of the layout slot, so a layout that honours overflowOf() gives it the room.
class Button : public ActionControl {
    Q_OBJECT
  public:
    static constexpr double BORDER = 2;
    static constexpr double LEDGE = 4;
    static constexpr double PRESS_DROP = 3;
    static constexpr double PRESSED_LEDGE = 1;
    static constexpr double HOVER_BRIGHTNESS = 1.1;
    static constexpr double DISABLED_OPACITY = 0.45;
    static constexpr double DONE_SATURATION = 0.55;

    Button(StyleKit& kit, const QString& label, ButtonKinds kinds = Plain,
           QWidget* parent = nullptr);

    void setLabel(const QString& label);
    const QString& label() const { return label_; }
    void setSecondLine(const QString& text);
    const QString& secondLine() const { return second_; }
    void setLabelPx(double px);  // e.g. 16 in the main menu's two-column row
    // Shows an image instead of text, with a margin of 8 around it (promotion chooser).
    void setImage(const QImage& image, QSizeF size);
    // The orange button's done state: desaturated, and it no longer brightens on hover.
    void setDone(bool done);
    bool isDone() const { return done_; }
    ButtonKinds kinds() const { return kinds_; }
    const ButtonLook& look() const { return look_; }
    void setLook(const ButtonLook& look);
    // A soft dark halo behind the label, for a button without fill over the board.
    void setHalo(bool on);
    bool hasHalo() const { return halo_; }

    // The current state of the transitions, at the kit's clock.
    double pressOffset() const;  // 0 .. 3 px down
    double ledgeDepth() const;   // 4 .. 1 px (0 for kinds without a ledge)
    double brightness() const;   // 1 .. 1.1
    double opacity() const;      // 1, or 0.45 when disabled
    double saturation() const;   // 1, or 0.55 when done

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // A label too long for the width wraps, and the button grows.
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override;

  protected:
    void paintEvent(QPaintEvent*) override;
    void pressedChanged() override;
    void hoveredChanged() override;
    void changeEvent(QEvent* e) override;

  private:
    void paintBody(QPainter& p, double offset, double ledge) const;
    // How far the painting reaches below the box: the ledge, or the pressed drop.
    double overhang() const;
    double contentHeight(double width) const;
    double textWidthFor(double width) const;

    QString label_, second_;
    ButtonKinds kinds_;
    ButtonLook look_;
    QImage image_;
    QSizeF imageSize_;
    bool done_ = false;
    bool halo_ = false;
    Tween press_{0, PRESS_MS};
    Tween hover_{0, HOVER_MS};
    KeptPicture picture_;
};

}  // namespace hollmar::style
