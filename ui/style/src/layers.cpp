/*
 * Draws layers that fill their parent: a panel with one screen over a chosen backdrop, a column of
 * short-lived toasts, and a splash that fades and deletes itself. Each follows its parent's size
 * through an event filter. Positions and opacities are worked out from the kit's clock at paint
 * time; timers only ask for frames and clean up. For a pop, showScreen() must set the backdrop,
 * picture what lies behind, settle the layouts and take the snapshot before the overlay goes up.
 */
#include "hollmar/style/layers.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QScrollArea>
#include <QScrollBar>
#include <QSvgRenderer>
#include <algorithm>
#include <cmath>

#include "hollmar/style/button.h"
#include "hollmar/style/effects.h"
#include "hollmar/style/frame.h"
#include "hollmar/style/palette.h"
#include "hollmar/style/text.h"

namespace hollmar::style {

namespace {
// Keeps w as large as its parent. It is a child of w and dies with it, and Qt drops the filter of
// a destroyed object by itself. The parent must exist at construction, which fillParent() checks.
class ParentFollower : public QObject {
  public:
    explicit ParentFollower(QWidget* w) : QObject(w), w_(w) {
        w->parentWidget()->installEventFilter(this);
        w->setGeometry(w->parentWidget()->rect());
    }
    bool eventFilter(QObject* o, QEvent* e) override {
        if (o == w_->parentWidget() && e->type() == QEvent::Resize)
            w_->setGeometry(w_->parentWidget()->rect());
        // False passes the event on, so the parent still handles its own resize.
        return false;
    }

  private:
    QWidget* w_;
};

const TextStyle TOAST_TEXT{15, false, palette::text};
}  // namespace

void fillParent(QWidget* w) {
    if (w && w->parentWidget()) new ParentFollower(w);
}

// ---- PanelLayer -----------------------------------------------------------------------

// Covers the layer while a screen pops in: the backdrop, then the screen's picture scaled
// and faded about the centre.
class PopOverlay : public QWidget {
  public:
    explicit PopOverlay(PanelLayer* layer) : QWidget(layer), layer_(layer) {
        // This promises that every pixel gets painted. It holds because the overlay is shown only
        // for a ModalPop backdrop, which covers the whole rectangle.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        layer_->paintBackdrop(p);
        const Frame f = layer_->popFrame();
        const QPointF c = QRectF(rect()).center();
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.setOpacity(f.opacity);
        // Moves the origin to the centre, scales, and moves it back: at scale 0.85 a point 100 px
        // from the centre is drawn 85 px from it.
        p.translate(c);
        p.scale(f.scale, f.scale);
        p.translate(-c);
        p.drawImage(QPointF(0, 0), layer_->contentSnapshot_);
    }

  private:
    PanelLayer* layer_;
};

PanelLayer::PanelLayer(StyleKit& kit, QWidget* parent)
    : QWidget(parent), kit_(kit), scroll_(new QScrollArea(this)), overlay_(new PopOverlay(this)) {
    fillParent(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll_->setAttribute(Qt::WA_TranslucentBackground);
    scroll_->setStyleSheet(QStringLiteral(
        "QScrollArea { background: transparent; }"
        "QScrollBar:vertical { background: transparent; width: 8px; margin: 2px; }"
        "QScrollBar::handle:vertical { background: rgba(255, 255, 255, 46); border-radius: 2px;"
        " min-height: 32px; }"
        "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
        "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }"));
    scroll_->viewport()->setAutoFillBackground(false);
    overlay_->hide();
    hide();
}

// On a screen without a backdrop the free texts and the labels of buttons without fill lie
// over the board's squares: each gets a dark halo of its own so it reads on any square.
void addHalos(ScreenFrame* frame) {
    ColumnLayout* column = frame->column();
    // Spacers and nested layouts return a null widget(), which the cast passes on as null. Only
    // direct items of the column are reached, while the buttons below are found at any depth.
    for (int i = 0; i < column->count(); ++i)
        if (auto* text = qobject_cast<StyledText*>(column->itemAt(i)->widget()))
            text->setHalo(true);
    for (Button* b : frame->findChildren<Button*>())
        if (!b->look().fillTop.isValid()) b->setHalo(true);
}

void PanelLayer::showScreen(ScreenFrame* frame, Backdrop backdrop) {
    if (backdrop == Backdrop::None) addHalos(frame);
    // setWidget() would delete the old screen at once, perhaps while one of its own handlers is
    // still running. Taking it out first lets deleteLater() wait for the event loop. The new frame
    // must not be the one already shown, which is queued for deletion here.
    if (QWidget* old = scroll_->takeWidget()) old->deleteLater();
    frame_ = frame;
    scroll_->setWidget(frame);
    frame->setAutoFillBackground(false);  // setWidget turns it on
    backdrop_ = backdrop;
    const bool modal = backdrop == Backdrop::Modal || backdrop == Backdrop::ModalPop;
    // Without a backdrop paintEvent() paints nothing, so Qt has to draw what lies below first.
    setAttribute(Qt::WA_OpaquePaintEvent, backdrop != Backdrop::None);
    // Comes before show(), so a layer that was hidden cannot appear in its own backdrop.
    if (modal) refreshBehind();
    show();
    scroll_->setGeometry(rect());
    // Settle the layouts now, so the first picture (and the pop's snapshot) is right.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    // The scroll bar outlives the screens and could carry over the old position. It is reset
    // before the snapshot so that the pop shows the top of the screen.
    scroll_->verticalScrollBar()->setValue(0);

    if (backdrop == Backdrop::ModalPop) {
        // The real screen already stands in place under the overlay, which shows this picture
        // instead and keeps clicks from the screen until the pop ends.
        contentSnapshot_ = scroll_->grab().toImage();
        popStart_ = kit_.now();
        overlay_->setGeometry(rect());
        overlay_->show();
        overlay_->raise();
        // The overlay has to be visible by the first tick, because tick() drops hidden widgets.
        kit_.animate(overlay_, popStart_ + POP_MS);
        // The start time identifies this pop. If another screen is shown within POP_MS, popStart_
        // has changed, and the earlier timer leaves the newer overlay alone.
        const double start = popStart_;
        kit_.scheduler().after(POP_MS, [self = QPointer<PanelLayer>(this), start] {
            if (self && self->popStart_ == start) self->overlay_->hide();
        });
    } else {
        // A start far in the past matches no pending timer.
        popStart_ = -1e18;
        overlay_->hide();
    }
    update();
}

// May be called from a handler of the screen itself, hence deleteLater(). A second call finds no
// widget left to take.
void PanelLayer::close() {
    hide();
    overlay_->hide();
    if (QWidget* old = scroll_->takeWidget()) old->deleteLater();
    frame_ = nullptr;
    blurred_ = QImage();
    contentSnapshot_ = QImage();
}

Frame PanelLayer::popFrame() const {
    // The style:: prefix is needed, as this member hides the free function of the same name.
    return popping() ? style::popFrame(kit_.now() - popStart_) : Frame{};
}

bool PanelLayer::popping() const {
    return backdrop_ == Backdrop::ModalPop && kit_.now() < popStart_ + POP_MS;
}

QImage PanelLayer::grabSiblingsBelow() {
    // One pixel per logical pixel is enough, since refreshBehind() halves the picture anyway. The
    // size is at least 1 x 1 because a painter cannot work on an empty image.
    QImage img(size().expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
    img.fill(palette::bg);
    QWidget* parent = parentWidget();
    if (!parent) return img;
    QPainter p(&img);
    for (QObject* o : parent->children()) {
        if (o == this) break;  // children are in stacking order, bottom first
        auto* w = qobject_cast<QWidget*>(o);
        // A dialog can be a child of the same parent but is a window of its own, so it does not
        // belong in this picture.
        if (!w || !w->isVisible() || w->isWindow()) continue;
        // Only what widgets paint themselves: a transparent layer (the toast column) must
        // not cover the board with its palette colour.
        w->render(&p, w->pos() - pos(), QRegion(), QWidget::DrawChildren);
    }
    return img;
}

void PanelLayer::refreshBehind() {
    const QImage raw = grabBehind ? grabBehind() : grabSiblingsBelow();
    // The picture ends up soft, so it is blurred at half its logical size (a quarter of the
    // work) and drawn scaled back up.
    const double scale = 0.5 / raw.devicePixelRatio();
    // An 800 px wide grab at ratio 2 is 400 logical pixels wide; the scale of 0.25 makes it 200
    // px. The lower bound of 1 keeps very small pictures from vanishing.
    const QImage half =
        raw.scaled(std::max(1, int(raw.width() * scale)), std::max(1, int(raw.height() * scale)),
                   Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // The last factor, 0.5, matches the half-size picture: drawn back up at twice the size, the
    // blur spreads twice as far.
    blurred_ = gaussianBlur(half, BLUR_PX / 2 * 0.5, BlurEdge::Clamp);
    blurred_.setDevicePixelRatio(1);
    update();
}

void PanelLayer::paintBackdrop(QPainter& p) {
    const QRectF r = rect();
    switch (backdrop_) {
        case Backdrop::Menu: {
            // The radius reaches the farthest corner. At 1000 x 800 the centre is (500, 200) and
            // the radius is hypot(500, 600), about 781.
            const QPointF c(r.width() / 2, r.height() / 4);
            const double far =
                std::hypot(std::max(c.x(), r.width() - c.x()), std::max(c.y(), r.height() - c.y()));
            QRadialGradient g(c, far);
            g.setColorAt(0, QColor(0x4a, 0x33, 0x20));
            g.setColorAt(0.75, QColor(0x14, 0x0d, 0x07));
            g.setColorAt(1, QColor(0x14, 0x0d, 0x07));
            p.fillRect(r, g);
            break;
        }
        case Backdrop::None:
            break;
        case Backdrop::Modal:
        case Backdrop::ModalPop:
            // There is no picture after close(), for one; a flat ground then takes its place under
            // the same tint.
            if (blurred_.isNull()) {
                p.fillRect(r, palette::bg);
            } else {
                p.save();
                p.setRenderHint(QPainter::SmoothPixmapTransform);
                p.drawImage(r, blurred_);
                p.restore();
            }
            p.fillRect(r, rgba(8, 11, 19, 0.72));
            break;
    }
}

void PanelLayer::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    if (backdrop_ == Backdrop::None) return;
    // The backdrop is kept as one picture: a gradient or a scaled blur filled afresh for every
    // repaint costs far more than copying it (the menu repaints under the particles many
    // times a second).
    const double dpr = devicePixelRatioF();
    // cacheKey() differs for each new image, so a fresh blur makes the kept backdrop out of date
    // without a separate flag.
    const qint64 behind = blurred_.isNull() ? 0 : blurred_.cacheKey();
    // The picture is rebuilt when the size, the pixel ratio, the kind of backdrop or the blurred
    // image changes. Anything new that paintBackdrop() depends on must join this test.
    if (backdropPicture_.size() != devicePixels(size(), dpr) ||
        backdropPicture_.devicePixelRatio() != dpr ||
        backdropOf_ != std::make_pair(int(backdrop_), behind)) {
        // Both backdrops cover every pixel with an opaque colour.
        backdropPicture_ = canvasFor(size(), dpr, QImage::Format_RGB32);
        backdropPicture_.fill(palette::bg);
        QPainter q(&backdropPicture_);
        paintBackdrop(q);
        backdropOf_ = {int(backdrop_), behind};
    }
    drawCovering(p, event->region(), backdropPicture_, dpr);
}

void PanelLayer::resizeEvent(QResizeEvent*) {
    scroll_->setGeometry(rect());
    overlay_->setGeometry(rect());
    // A hidden layer can skip this, since showScreen() takes a new picture for each modal screen.
    if (isVisible() && (backdrop_ == Backdrop::Modal || backdrop_ == Backdrop::ModalPop))
        refreshBehind();
}

// ---- ToastColumn ----------------------------------------------------------------------

ToastColumn::ToastColumn(StyleKit& kit, QWidget* parent) : QWidget(parent), kit_(kit) {
    fillParent(this);
    // The column covers its whole parent, so the mouse has to pass through to the widgets below.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

// A toast drops in, stands still, leaves from TOAST_EXIT_AT_MS and is erased at
// TOAST_REMOVE_AT_MS. A full column gives up its oldest toast first; that toast's timers still
// fire, but remove() no longer finds its id.
void ToastColumn::toast(const QString& text) {
    while (int(toasts_.size()) >= MAX_TOASTS) toasts_.pop_front();
    // Positions shift as toasts go, so the timer holds an id, which stays with its toast.
    const quint64 id = nextId_++;
    const double now = kit_.now();
    toasts_.push_back({id, text, now, {}, {}});
    // Frames run while the toast drops in and while it leaves, not while it stands still.
    const auto self = QPointer<ToastColumn>(this);
    kit_.scheduler().after(TOAST_EXIT_AT_MS, [self, now] {
        if (self) self->kit_.animate(self, now + TOAST_REMOVE_AT_MS);
    });
    kit_.scheduler().after(TOAST_REMOVE_AT_MS, [self, id] {
        if (self) self->remove(id);
    });
    // animate() keeps the later end, so the short drop of a new toast does not stop the frames of
    // an older one that is leaving.
    kit_.animate(this, now + DROP_MS);
    show();
    update();
}

void ToastColumn::remove(quint64 id) {
    auto it =
        std::find_if(toasts_.begin(), toasts_.end(), [id](const Toast& t) { return t.id == id; });
    if (it != toasts_.end()) toasts_.erase(it);
    update();
}

QStringList ToastColumn::texts() const {
    QStringList out;
    for (const Toast& t : toasts_) out << t.text;
    return out;
}

double ToastColumn::columnWidth() const {
    return std::min(WIDTH_SHARE * width(), MAX_WIDTH);
}

// Padding of 14 and a border of 1.5 on both sides add 31 px across and, with 8 instead of 14, 19
// px down. Text 100.4 px wide gets 101 + 1 = 102 px and a box of 133 px; longer text wraps at the
// limit.
QSizeF ToastColumn::toastSize(const QString& text) const {
    const double chrome = 2 * (14 + 1.5);
    const double limit = std::max(1.0, columnWidth() - chrome);
    // Rounding up and the spare pixel keep a text that just fits from wrapping its last word.
    const double natural = std::ceil(textWidth(kit_, TOAST_TEXT, text)) + 1;
    const double w = std::min(natural, limit);
    return QSizeF(w + chrome, textHeight(kit_, TOAST_TEXT, {{text}}, w) + 2 * (8 + 1.5));
}

Frame ToastColumn::frameOf(const Toast& t) const {
    const double age = kit_.now() - t.born;
    if (age >= TOAST_EXIT_AT_MS) return toastExitFrame(age - TOAST_EXIT_AT_MS);
    // dropFrame() holds its end value after DROP_MS, so a standing toast has dy 0 and full opacity
    // until its exit begins.
    return dropFrame(age);
}

// Toasts stack upwards, the newest at the bottom. With three toasts of 40 px each, toast 0 ends 2
// * (40 + GAP) above the newest one's resting bottom. Only a toast's own dy is added, so one in
// motion does not push the others about.
QRectF ToastColumn::toastRect(int i) const {
    if (i < 0 || i >= count()) return {};
    double bottom = height() - BOTTOM;
    for (int j = count() - 1; j > i; --j)
        bottom -= toastSize(toasts_[std::size_t(j)].text).height() + GAP;
    const QSizeF s = toastSize(toasts_[std::size_t(i)].text);
    const Frame f = frameOf(toasts_[std::size_t(i)]);
    return QRectF(QPointF((width() - s.width()) / 2, bottom - s.height() + f.dy), s);
}

double ToastColumn::toastOpacity(int i) const {
    if (i < 0 || i >= count()) return 0;
    return frameOf(toasts_[std::size_t(i)]).opacity;
}

void ToastColumn::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < count(); ++i) {
        Toast& t = toasts_[std::size_t(i)];
        const QRectF r = toastRect(i);
        // Moving or fading leaves the shadow valid: its path starts at (0, 0), and the painter
        // supplies position and opacity.
        if (t.shadowFor != r.size() || t.shadow.image.devicePixelRatio() != devicePixelRatioF()) {
            QPainterPath path;
            path.addRoundedRect(QRectF(QPointF(0, 0), r.size()), 14, 14);
            t.shadow = makeShadow(path, {QPointF(0, 10), 30, -10, rgba(0, 0, 0, 0.7)},
                                  devicePixelRatioF());
            t.shadowFor = r.size();
        }
        p.save();
        p.setOpacity(toastOpacity(i));
        p.translate(r.topLeft());
        drawShadow(p, t.shadow);
        const QRectF box(QPointF(0, 0), r.size());
        p.setPen(Qt::NoPen);
        p.setBrush(rgba(20, 26, 43, 0.92));
        p.drawRoundedRect(box, 14, 14);
        p.setPen(QPen(palette::line, 1.5));
        p.setBrush(Qt::NoBrush);
        // A pen paints half its width on either side of the path. The inset of 1.5 / 2 = 0.75
        // keeps the border inside the box, and the radius shrinks with it from 14 to 13.25.
        p.drawRoundedRect(box.adjusted(0.75, 0.75, -0.75, -0.75), 13.25, 13.25);
        TextStyle s = TOAST_TEXT;
        s.align = Qt::AlignHCenter;
        // Taking the 31 px off again gives the width toastSize() measured with, so the lines break
        // in the same places.
        paintText(&p, kit_, s, {{t.text}}, QPointF(14 + 1.5, 8 + 1.5), r.width() - 2 * (14 + 1.5));
        p.restore();
    }
}

// ---- Splash ---------------------------------------------------------------------------

Splash::Splash(StyleKit& kit, QWidget* parent, bool debug)
    : QWidget(parent),
      kit_(kit),
      start_(kit.now()),
      fadeAt_(debug ? 0 : SPLASH_FADE_AT_MS),
      removeAt_(debug ? SPLASH_DEBUG_REMOVE_AT_MS : SPLASH_REMOVE_AT_MS) {
    fillParent(this);
    // The splash can go with its parent before a timer fires; the QPointer is then null and the
    // timer does nothing.
    auto self = QPointer<Splash>(this);
    if (debug)
        startFade();
    else
        kit_.scheduler().after(fadeAt_, [self] {
            if (self) self->startFade();
        });
    kit_.scheduler().after(removeAt_, [self] {
        if (self) self->remove();
    });
    show();
    raise();
}

void Splash::setLogoSvg(const QByteArray& svg) {
    delete svg_;
    svg_ = new QSvgRenderer(svg, this);
    // Data that does not parse leaves svg_ null. logoRect() then falls back on a 2:1 shape, and
    // paintEvent() draws the caption without a logo.
    if (!svg_->isValid()) {
        delete svg_;
        svg_ = nullptr;
    }
    update();
}

double Splash::opacity() const {
    const double t = kit_.now() - start_;
    if (removed_) return 0;
    if (t < fadeAt_) return 1;
    // The ratio is held at 1 once the fade is over, so the splash stays fully transparent until
    // remove() runs.
    return 1 - EASE(std::min(1.0, (t - fadeAt_) / SPLASH_FADE_MS));
}

bool Splash::isFading() const {
    return kit_.now() - start_ >= fadeAt_;
}

void Splash::startFade() {
    // Clicks reach the widgets below as soon as the fade starts, not only once the splash is gone.
    setAttribute(Qt::WA_TransparentForMouseEvents, true);
    kit_.animate(this, start_ + removeAt_);  // the splash stands still until it fades
    update();
}

void Splash::remove() {
    if (removed_) return;
    // Set before the signal, so a handler that calls remove() again returns at once. deleteLater()
    // keeps the object alive while the handlers run.
    removed_ = true;
    hide();
    emit removed();
    deleteLater();
}

namespace {
const TextStyle CAPTION{15, false, QColor(0x98, 0xa2, 0xb3), 1.2, 0.12, true, Qt::AlignHCenter};
}

QRectF Splash::logoRect() const {
    QSizeF natural(340, 170);
    if (svg_) natural = svg_->defaultSize();
    const double w = std::min(LOGO_SHARE * width(), LOGO_MAX);
    // Keeps the logo's proportions: 340 x 170 drawn 300 px wide is 150 px tall. A natural width of
    // 0 gives height 0 instead of a division by zero.
    const double h = natural.width() > 0 ? w * natural.height() / natural.width() : 0;
    // Logo, gap and one caption line are centred together as a block, so the logo alone sits above
    // the middle.
    const double block = h + CAPTION_GAP + CAPTION.px * CAPTION.lineHeight;
    return QRectF((width() - w) / 2, (height() - block) / 2, w, h);
}

void Splash::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // Applies to the ground, the logo and the caption alike, since paintText() multiplies its own
    // opacity into the painter's.
    p.setOpacity(opacity());
    p.fillRect(rect(), palette::bg);
    const QRectF logo = logoRect();
    if (svg_) svg_->render(&p, logo);
    paintText(&p, kit_, CAPTION, {{QStringLiteral("a orvane game")}},
              QPointF(0, logo.bottom() + CAPTION_GAP), width());
}

}  // namespace hollmar::style
