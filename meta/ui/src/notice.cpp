/*
 * Covers its parent with a dark sheet that shows a turning ring, a message and a second line, and
 * accepts mouse presses itself. The constructor sizes, shows and raises the widget and asks the
 * kit to animate it; painting then works out the angle from the kit's clock, so no state advances
 * between frames.
 */
#include "hollmar/meta_ui/notice.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "hollmar/style/frame.h"
#include "hollmar/style/layers.h"
#include "hollmar/style/palette.h"
#include "layer_drawing.h"

namespace hollmar::metaui {

using style::rgba;

// ---- Notice ----

Notice::Notice(style::StyleKit& kit, const QString& text, QWidget* parent)
    : QWidget(parent), kit_(kit), text_(text), start_(kit.now()) {
    style::fillParent(this);
    setAccessibleName(text);
    show();
    raise();
    kit_.animate(this);  // the spinner turns until the program restarts
}

double Notice::spinnerAngle() const {
    // The clock counts in milliseconds and one turn takes a second: 250 ms after the start gives
    // 90 degrees.
    return std::fmod((kit_.now() - start_) / 1000.0, 1.0) * 360.0;
}

void Notice::mousePressEvent(QMouseEvent* e) {
    e->accept();  // nothing below takes input while the notice is up
}

void Notice::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), QColor(0x05, 0x08, 0x12, 0xd9));
    const QFont bold = kit_.font(18, true);
    const QFont small = kit_.font(14);
    // Leaves 24 px free on both sides until the text column reaches 420 px.
    const double w = std::min(420.0, width() - 48.0);
    // Measured with the font, width and flags used for drawing below; if they differed, lines
    // could wrap differently and no longer fit the box. The height of 1e6 stands for no limit.
    const QRectF textBox = QFontMetricsF(bold).boundingRect(
        QRectF(0, 0, w, 1e6), int(Qt::AlignHCenter | Qt::TextWordWrap), text_);
    const QRectF subBox = QFontMetricsF(small).boundingRect(
        QRectF(0, 0, w, 1e6), int(Qt::AlignHCenter | Qt::TextWordWrap), SUB);
    const double total = 36 + 18 + textBox.height() + 8 + subBox.height();
    double y = (height() - total) / 2;
    const QPointF c(width() / 2.0, y + 18);
    const QRectF ring(c.x() - 16, c.y() - 16, 32, 32);  // 36 px across the 4 px line
    p.setPen(QPen(rgba(255, 255, 255, 0.2), 4));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(ring);
    QPen top(GOLD_MARK, 4);
    top.setCapStyle(Qt::FlatCap);
    p.setPen(top);
    // The top quarter, turning clockwise once a second.
    p.drawArc(ring, int((135 - spinnerAngle()) * 16), 90 * 16);
    y += 36 + 18;
    p.setFont(bold);
    p.setPen(Qt::white);
    p.drawText(QRectF((width() - w) / 2, y, w, textBox.height()),
               int(Qt::AlignHCenter | Qt::TextWordWrap), text_);
    y += textBox.height() + 8;
    p.setFont(small);
    p.setPen(QColor(0xaa, 0xb4, 0xd8));
    p.drawText(QRectF((width() - w) / 2, y, w, subBox.height()),
               int(Qt::AlignHCenter | Qt::TextWordWrap), SUB);
}

}  // namespace hollmar::metaui
