#pragma once
#include <QImage>
#include <QWidget>
#include <vector>

#include "hollmar/style/action_control.h"
#include "hollmar/style/effects.h"
#include "hollmar/style/motion.h"

class QPainter;

namespace hollmar::style {

// The round-cornered pause button of the HUD: three white bars.
class PauseButton : public ActionControl {
    Q_OBJECT
  public:
    explicit PauseButton(StyleKit& kit, QWidget* parent = nullptr);
    QSize sizeHint() const override { return QSize(44, 42); }
    QSize minimumSizeHint() const override { return sizeHint(); }

  protected:
    void paintEvent(QPaintEvent*) override;
};

enum class ToolIcon { Undo, Hint, Flip };
// Draws a tool icon in a 26 × 26 box at topLeft with 2.5 px lines.
void paintToolIcon(QPainter& p, ToolIcon icon, QPointF topLeft, const QColor& color);

// A button of the HUD's bottom row: icon over a short label. Disabled: dimmed to 0.35.
class ToolButton : public ActionControl {
    Q_OBJECT
  public:
    static constexpr double DISABLED_OPACITY = 0.35;
    ToolButton(StyleKit& kit, ToolIcon icon, const QString& label, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return QSize(0, sizeHint().height()); }

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    ToolIcon icon_;
    QString label_;
    KeptPicture picture_;
};

// The HUD's bottom row, 10 px above the window's bottom edge: buttons sharing the width
// equally up to 120 px each, 8 apart, centred. Hidden buttons give up their share.
class ToolRow : public QWidget {
    Q_OBJECT
  public:
    static constexpr int MAX_BUTTON = 120, GAP = 8, SIDE = 10, BOTTOM = 10;
    explicit ToolRow(QWidget* parent);
    void addButton(ToolButton* b);
    // Re-arranges, e.g. after a button was shown or hidden.
    void relayout();

  protected:
    bool eventFilter(QObject* o, QEvent* e) override;

  private:
    std::vector<ToolButton*> buttons_;
};

// Title over status line; an empty status keeps its height so the title stays put.
class TitleBlock : public QWidget {
    Q_OBJECT
  public:
    explicit TitleBlock(StyleKit& kit, QWidget* parent = nullptr);
    void setTitle(const QString& t);
    void setStatus(const QString& s);
    const QString& title() const { return title_; }
    const QString& status() const { return status_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return QSize(0, sizeHint().height()); }
    double statusTop() const;

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    StyleKit& kit_;
    QString title_, status_;
    KeptPicture picture_;
};

// The HUD's top row: pause button (44 px column) and title block, 10 apart, fixed to the top
// edge with margins 8 top, 10 at the sides, 6 bottom.
class HudTopRow : public QWidget {
    Q_OBJECT
  public:
    HudTopRow(StyleKit& kit, QWidget* parent);
    PauseButton* pauseButton() const { return pause_; }
    TitleBlock* titleBlock() const { return title_; }

  private:
    PauseButton* pause_;
    TitleBlock* title_;
};

// The two blurred pictures of a player's tile at a place and pixel ratio: its glow at full
// strength and the inner shadow along its lower edge. Made once and reused every frame.
struct AvatarShadows {
    ShadowImage glow;
    ShadowImage inner;
    QPointF topLeft;
    double dpr = 0;
};
AvatarShadows avatarShadows(QPointF topLeft, double dpr);

// A player's tile: warm gradient (white) or dark one (black), a soft inner shadow along the
// lower edge, a thin ring, the piece image; while thinking the ring pulses gold with a glow.
// `shadows` must be made for the same place and the painter's pixel ratio.
void paintAvatar(QPainter& p, const AvatarShadows& shadows, bool black, const QImage& piece,
                 double pulse);

// A player bar: avatar, name, captured pieces (overlapping, clipped at the bar's end) and
// material text. 36 px tall; its painting (the avatar's glow) reaches past the bar, so it is
// placed with place() rather than setGeometry().
class PlayerBar : public QWidget {
    Q_OBJECT
  public:
    static constexpr int HEIGHT = 36;
    static const QMargins GLOW_ROOM;
    PlayerBar(StyleKit& kit, QWidget* parent);
    void setPlayer(const QString& name, bool black, const QImage& piece);
    void setCaptures(std::vector<QImage> pieces);
    void setMaterial(const QString& text);
    void setThinking(bool on);
    bool isThinking() const { return thinking_; }
    double pulse() const;  // 0..1, the thinking pulse now
    void place(int top, int left, int width);
    QRect barRect() const;  // the bar itself, in the parent's coordinates

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    void paintBar(QPainter& p);

    StyleKit& kit_;
    QString name_, material_;
    bool black_ = false;
    QImage piece_;
    std::vector<QImage> captures_;
    bool thinking_ = false;
    double thinkingSince_ = 0;
    AvatarShadows shadows_;
    KeptPicture picture_;
};

}  // namespace hollmar::style
