#pragma once
#include <QImage>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <deque>
#include <functional>
#include <utility>

#include "hollmar/style/effects.h"
#include "hollmar/style/frame.h"
#include "hollmar/style/kit.h"
#include "hollmar/style/motion.h"

class QScrollArea;
class QSvgRenderer;

namespace hollmar::style {

// Keeps w covering its parent's whole rect as the parent resizes.
void fillParent(QWidget* w);

enum class Backdrop {
    Menu,      // warm radial gradient, opaque
    None,      // transparent: the board shows through
    Modal,     // dimmed over a blur of what lies behind
    ModalPop,  // as Modal; the screen enters with the pop animation
};

// The panel layer: hidden, or filling the window with exactly one screen over one of the
// four backdrops. It takes all pointer input while shown; only it scrolls, vertically.
class PanelLayer : public QWidget {
    Q_OBJECT
  public:
    static constexpr double BLUR_PX = 4;

    PanelLayer(StyleKit& kit, QWidget* parent);

    // Replaces the content with frame (taking ownership), sets the backdrop, scrolls to the
    // top and shows the layer. Without a backdrop, the frame's free texts and the labels of
    // its buttons without fill get halos (they lie over the board's squares).
    void showScreen(ScreenFrame* frame, Backdrop backdrop);
    // Hides the layer and discards its content.
    void close();

    ScreenFrame* screen() const { return frame_; }
    Backdrop backdrop() const { return backdrop_; }
    QScrollArea* scrollArea() const { return scroll_; }
    // The pop-in state at the kit's clock (settled when not popping).
    Frame popFrame() const;
    bool popping() const;

    // Grabs and blurs what lies below the layer again (a modal backdrop keeps a still
    // picture; call this when the board behind it changed).
    void refreshBehind();
    // What lies below, unblurred; by default the parent's children under this layer.
    std::function<QImage()> grabBehind;
    const QImage& blurredBehind() const { return blurred_; }

  protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

  private:
    friend class PopOverlay;
    void paintBackdrop(QPainter& p);
    QImage grabSiblingsBelow();

    StyleKit& kit_;
    QScrollArea* scroll_;
    QPointer<ScreenFrame> frame_;
    QWidget* overlay_;
    Backdrop backdrop_ = Backdrop::None;
    QImage blurred_;
    QImage backdropPicture_;               // the backdrop as last painted
    std::pair<int, qint64> backdropOf_{};  // for which backdrop and picture behind
    QImage contentSnapshot_;
    double popStart_ = -1e18;
};

// The toast column, 84 px above the bottom edge: at most two toasts, each dropping in,
// leaving after 2 s (fade and 8 px down over 0.4 s) and removed 2.5 s after it came.
// Pointer input passes through.
class ToastColumn : public QWidget {
    Q_OBJECT
  public:
    static constexpr double BOTTOM = 84, GAP = 6, MAX_WIDTH = 460, WIDTH_SHARE = 0.92;
    static constexpr int MAX_TOASTS = 2;

    ToastColumn(StyleKit& kit, QWidget* parent);
    void toast(const QString& text);
    int count() const { return int(toasts_.size()); }
    QStringList texts() const;
    // Where toast i (0 = oldest) is drawn now, and its opacity.
    QRectF toastRect(int i) const;
    double toastOpacity(int i) const;
    double columnWidth() const;

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    struct Toast {
        quint64 id;
        QString text;
        double born;
        ShadowImage shadow;
        QSizeF shadowFor;
    };
    QSizeF toastSize(const QString& text) const;
    Frame frameOf(const Toast& t) const;
    void remove(quint64 id);

    StyleKit& kit_;
    std::deque<Toast> toasts_;
    quint64 nextId_ = 1;
};

// The start-up splash: the maker's logo over "a orvane game" on the background colour,
// above everything. It fades from 1.3 s over 0.45 s (letting pointer input through from
// then on) and is removed at 1.8 s; in debug mode it fades at once and goes after 50 ms.
class Splash : public QWidget {
    Q_OBJECT
  public:
    static constexpr double LOGO_SHARE = 0.62, LOGO_MAX = 340, CAPTION_GAP = 18;

    Splash(StyleKit& kit, QWidget* parent, bool debug);
    void setLogoSvg(const QByteArray& svg);  // drawn crisp at any size
    double opacity() const;
    bool isFading() const;
    QRectF logoRect() const;

  signals:
    void removed();

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    void startFade();
    void remove();

    StyleKit& kit_;
    double start_;
    double fadeAt_, removeAt_;
    QSvgRenderer* svg_ = nullptr;
    bool removed_ = false;
};

}  // namespace hollmar::style
