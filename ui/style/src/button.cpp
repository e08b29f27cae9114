/*
 * Draws a push button from a look, a set of colours and sizes that buttonLook derives from the
 * kinds and the setters can change later. The hooks of ActionControl set targets for two timed
 * values, press and hover, and the paint code reads both at the kit's current time. contentHeight
 * serves the size hints and the painting alike, so the two must keep using the same text styles
 * and padding. paintEvent keeps the drawn body as a picture under a key made of what paintBody
 * reads.
 */
#include "hollmar/style/button.h"

#include <QEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "hollmar/style/effects.h"
#include "hollmar/style/frame.h"
#include "hollmar/style/palette.h"
#include "hollmar/style/text.h"

namespace hollmar::style {

// The order of the tests matters, as a later kind overwrites an earlier one. Large with Small ends
// at minHeight 38 and labelPx 15 but keeps radius 20, and Outline with Gold loses the gold fill
// yet keeps the dark gold label.
ButtonLook buttonLook(ButtonKinds kinds) {
    ButtonLook l;
    l.label = palette::text;
    l.fillTop = QColor(0x2f, 0x3a, 0x57);
    l.fillBottom = QColor(0x23, 0x2c, 0x42);
    l.border = QColor(0x0b, 0x0f, 0x1a);
    l.ledge = QColor(0x0b, 0x0f, 0x1a);
    l.highlight = rgba(255, 255, 255, 0.08);
    if (kinds & Large) {
        l.radius = 20;
        l.minHeight = 62;
        l.labelPx = 24;
    }
    if (kinds & Gold) {
        l.label = QColor(0x2a, 0x1a, 0x02);
        l.fillTop = QColor(0xff, 0xe4, 0x8a);
        l.fillBottom = QColor(0xe0, 0xa2, 0x25);
        l.ledge = QColor(0x6b, 0x47, 0x08);
        l.highlight = rgba(255, 255, 255, 0.4);
    }
    if (kinds & Blue) {
        l.label = QColor(0x04, 0x21, 0x3a);
        l.fillTop = QColor(0x8f, 0xd0, 0xff);
        l.fillBottom = QColor(0x3a, 0x8f, 0xd2);
        l.ledge = QColor(0x15, 0x4a, 0x73);
        l.highlight = rgba(255, 255, 255, 0.35);
    }
    if (kinds & Orange) {
        l.label = QColor(0x2a, 0x0e, 0x04);
        l.fillTop = QColor(0xff, 0xb3, 0x8a);
        l.fillBottom = QColor(0xd2, 0x64, 0x3a);
        l.ledge = QColor(0x6e, 0x2a, 0x14);
        l.highlight = rgba(255, 255, 255, 0.35);
        l.secondOpacity = 0.85;
    }
    if (kinds & Outline) {
        // An invalid colour means that the part is not drawn: paintBody tests fill, ledge and
        // highlight with isValid().
        l.fillTop = l.fillBottom = QColor();
        l.border = palette::line;
        l.ledge = QColor();
        l.highlight = QColor();
    }
    if (kinds & Small) {
        l.minHeight = 38;
        l.padV = 6;
        l.padH = 14;
        l.labelPx = 15;
    }
    if (kinds & Warning) l.label = QColor(0xff, 0x9b, 0x9b);
    return l;
}

Button::Button(StyleKit& kit, const QString& label, ButtonKinds kinds, QWidget* parent)
    : ActionControl(kit, parent), label_(label), kinds_(kinds), look_(buttonLook(kinds)) {
    QSizePolicy sp(QSizePolicy::Preferred, QSizePolicy::Fixed);
    sp.setHeightForWidth(true);
    setSizePolicy(sp);
    // The ledge and the pressed drop are drawn below the box without taking room there.
    setOverflow(this, QMargins(0, 0, 0, int(overhang())));
}

void Button::setLook(const ButtonLook& look) {
    look_ = look;
    // The room below depends on whether the look has a ledge, so it is set again with each new
    // look.
    setOverflow(this, QMargins(0, 0, 0, int(overhang())));
    updateGeometry();
    update();
}

void Button::setHalo(bool on) {
    halo_ = on;
    update();
}

double Button::overhang() const {
    return look_.ledge.isValid() ? LEDGE : PRESS_DROP;
}

void Button::setLabel(const QString& label) {
    label_ = label;
    updateGeometry();
    update();
}

void Button::setSecondLine(const QString& text) {
    second_ = text;
    updateGeometry();
    update();
}

void Button::setLabelPx(double px) {
    look_.labelPx = px;
    updateGeometry();
    update();
}

void Button::setImage(const QImage& image, QSizeF size) {
    image_ = image;
    imageSize_ = size;
    // The image brings its own padding of 8 on all sides; a later setLook replaces it with that
    // look's padding.
    look_.padV = look_.padH = 8;
    updateGeometry();
    update();
}

void Button::setDone(bool done) {
    done_ = done;
    // Hover drops at once, and hoveredChanged holds its target at 0 while the button is done.
    // After setDone(false) a pointer already over the button lights it only at the next hover
    // change.
    if (done_) hover_.jump(0);
    update();
}

double Button::pressOffset() const {
    return PRESS_DROP * press_.value(kit().now());
}

double Button::ledgeDepth() const {
    if (!look_.ledge.isValid()) return 0;
    // Runs linearly from LEDGE at rest to PRESSED_LEDGE when fully pressed, while pressOffset
    // moves the box down.
    return LEDGE - (LEDGE - PRESSED_LEDGE) * press_.value(kit().now());
}

double Button::brightness() const {
    return 1 + (HOVER_BRIGHTNESS - 1) * hover_.value(kit().now());
}

double Button::opacity() const {
    return isEnabled() ? 1 : DISABLED_OPACITY;
}

double Button::saturation() const {
    return done_ ? DONE_SATURATION : 1;
}

void Button::pressedChanged() {
    // Only the target is set here; pressOffset and ledgeDepth work out the value on the way when
    // they are called. The kit is told when the movement ends.
    press_.setTarget(isPressed() && isEnabled() ? 1 : 0, kit().now());
    kit().animate(this, press_.endTime());
}

void Button::hoveredChanged() {
    hover_.setTarget(isHovered() && isEnabled() && !done_ ? 1 : 0, kit().now());
    kit().animate(this, hover_.endTime());
}

void Button::changeEvent(QEvent* e) {
    // The base class goes first: it clears the flags, and the hooks then start an eased return.
    // The jumps below cut that short, so a disabled button is at rest at once.
    ActionControl::changeEvent(e);
    if (e->type() == QEvent::EnabledChange && !isEnabled()) {
        press_.jump(0);
        hover_.jump(0);
    }
}

// Never below 1, so that the text code gets a positive width even for a button narrower than its
// padding.
double Button::textWidthFor(double width) const {
    return std::max(1.0, width - 2 * BORDER - 2 * look_.padH);
}

// An image takes the place of both text lines. The styles, with their 1.1, must match those in
// paintBody, or the text would sit off centre.
double Button::contentHeight(double width) const {
    if (!image_.isNull()) return imageSize_.height();
    const double w = textWidthFor(width);
    double h = textHeight(kit(), TextStyle{look_.labelPx, true, look_.label, 1.1}, {{label_}}, w);
    if (!second_.isEmpty())
        h += textHeight(kit(), TextStyle{look_.secondPx, false, look_.label, 1.1}, {{second_}}, w);
    return h;
}

int Button::heightForWidth(int w) const {
    // With the small look (minHeight 38, padV 6) the box starts to grow once the content is taller
    // than 26 less both borders. The ledge is not counted, as it lies in the overflow.
    const double boxH = std::max(look_.minHeight, contentHeight(w) + 2 * look_.padV + 2 * BORDER);
    return int(std::ceil(boxH));
}

QSize Button::sizeHint() const {
    double w;
    if (!image_.isNull()) {
        w = imageSize_.width();
    } else {
        TextStyle label{look_.labelPx, true, look_.label};
        TextStyle second{look_.secondPx, false, look_.label};
        w = std::max(textWidth(kit(), label, label_), textWidth(kit(), second, second_));
    }
    // One pixel more than rounding up, so that at the hinted width textWidthFor gives more than
    // the measured text needs.
    const int width = int(std::ceil(w + 2 * look_.padH + 2 * BORDER)) + 1;
    return QSize(width, heightForWidth(width));
}

QSize Button::minimumSizeHint() const {
    // Zero width lets a layout squeeze the button below its label, which then wraps and makes
    // heightForWidth grow.
    return QSize(0, sizeHint().height());
}

void Button::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const double offset = pressOffset();
    const double ledge = ledgeDepth();
    // Kept between paints: the menu's buttons repaint under the particles many times a
    // second, and a label with a halo is dear to draw.
    PictureKey key;
    // Whatever paintBody reads has to be in this key, or a change would go on showing the old
    // picture. Opacity, brightness and saturation are passed to draw apart from it, so a hover
    // leaves the key as it is.
    key << kit().fonts() << label_ << second_ << image_.cacheKey() << imageSize_.width()
        << imageSize_.height() << qint64(halo_) << offset << ledge << look_.labelPx
        << look_.secondPx << look_.label << look_.fillTop << look_.fillBottom << look_.border
        << look_.ledge << look_.highlight << look_.radius << look_.minHeight << look_.padV
        << look_.padH << look_.secondOpacity;
    picture_.draw(
        p, size(), devicePixelRatioF(), key.text(), opacity(),
        [&](QPainter& q) {
            q.setRenderHint(QPainter::Antialiasing);
            paintBody(q, offset, ledge);
        },
        brightness(), saturation());
}

void Button::paintBody(QPainter& p, double offset, double ledge) const {
    const double r = look_.radius;
    // The layout's slot is the box; what it adds below is the room for the ledge.
    const QRectF box(0, offset, width(), height() - overflowOf(this).bottom());
    p.setPen(Qt::NoPen);
    if (look_.ledge.isValid() && ledge > 0) {
        p.setBrush(look_.ledge);
        p.drawRoundedRect(box.translated(0, ledge), r, r);
    }
    if (look_.fillTop.isValid()) {
        QLinearGradient g(box.topLeft(), box.bottomLeft());
        g.setColorAt(0, look_.fillTop);
        g.setColorAt(1, look_.fillBottom);
        p.setBrush(g);
        p.drawRoundedRect(box, r, r);
    }
    const QRectF inner = box.adjusted(BORDER, BORDER, -BORDER, -BORDER);
    if (look_.highlight.isValid()) {
        QPainterPath innerPath;
        innerPath.addRoundedRect(inner, r - BORDER, r - BORDER);
        // The inner shape minus itself moved 2 px down leaves a thin crescent of light along the
        // top edge.
        p.fillPath(innerPath.subtracted(innerPath.translated(0, 2)), look_.highlight);
    }
    p.setPen(QPen(look_.border, BORDER));
    p.setBrush(Qt::NoBrush);
    // A pen is centred on its path, so the path lies half a border inside and the stroke's outer
    // edge falls on the box.
    p.drawRoundedRect(box.adjusted(BORDER / 2, BORDER / 2, -BORDER / 2, -BORDER / 2),
                      r - BORDER / 2, r - BORDER / 2);

    // Taken from the moved box, so the content sinks together with it when pressed.
    const double top = box.top() + (box.height() - contentHeight(width())) / 2;
    if (!image_.isNull()) {
        const QRectF target(box.center().x() - imageSize_.width() / 2, top, imageSize_.width(),
                            imageSize_.height());
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(target, image_);
        return;
    }
    const double textW = textWidthFor(width());
    const double left = inner.left() + look_.padH;
    TextStyle label{look_.labelPx, true, look_.label, 1.1};
    label.align = Qt::AlignHCenter;
    label.halo = halo_;
    paintText(&p, kit(), label, {{label_, false}}, QPointF(left, top), textW);
    if (!second_.isEmpty()) {
        TextStyle second{look_.secondPx, false, look_.label, 1.1};
        second.align = Qt::AlignHCenter;
        second.halo = halo_;
        second.opacity = look_.secondOpacity;
        // The label may have wrapped, so its measured height decides where the second line starts.
        const double labelH = textHeight(kit(), label, {{label_}}, textW);
        paintText(&p, kit(), second, {{second_}}, QPointF(left, top + labelH), textW);
    }
}

}  // namespace hollmar::style
