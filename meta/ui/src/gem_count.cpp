/*
 * Shows a gem total as a dark pill with a drawn gem and the number beside it. sizeHint() and
 * paintEvent() share one set of measures and must change together.
 */
#include "hollmar/meta_ui/gem_count.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "hollmar/style/frame.h"
#include "hollmar/style/layers.h"
#include "hollmar/style/palette.h"
#include "layer_drawing.h"

namespace hollmar::metaui {

using style::rgba;

// Inserts commas from the right, every three digits: 1234567 gets one at 4, then at 1, giving
// 1,234,567. The sign is put back last so that it never counts as a digit.
QString thousands(long long n) {
    const bool negative = n < 0;
    QString digits = QString::number(negative ? -n : n);
    for (int i = digits.size() - 3; i > 0; i -= 3) digits.insert(i, ',');
    return negative ? "-" + digits : digits;
}

// A four-cornered gem whose widest point lies 38% down the box, about 5.3 px in a 14 px box.
void drawGem(QPainter& p, const QRectF& box) {
    const double side = box.top() + box.height() * 0.38;
    QPainterPath gem;
    gem.moveTo(box.center().x(), box.top());
    gem.lineTo(box.right(), side);
    gem.lineTo(box.center().x(), box.bottom());
    gem.lineTo(box.left(), side);
    gem.closeSubpath();
    QLinearGradient g(box.topLeft(), box.bottomRight());
    g.setColorAt(0, QColor(0xb8, 0xf3, 0xff));
    g.setColorAt(0.55, QColor(0x3f, 0xb8, 0xff));
    g.setColorAt(1, QColor(0x2a, 0x6f, 0xd6));
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawPath(gem);
    p.restore();
}

// ---- GemCount ----

GemCount::GemCount(style::StyleKit& kit, long long gems, QWidget* parent)
    : QWidget(parent), kit_(kit), gems_(gems) {
    setAccessibleName(thousands(gems) + " gems");
}

QSize GemCount::sizeHint() const {
    // Left margin, gem, gap, text and right margin. The first three add up to 30, where
    // paintEvent() starts the text.
    const double w = 10 + 14 + 6 + lineWidth(kit_.font(15, true), text()) + 12;
    return {int(std::ceil(w)), 30};
}

void GemCount::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect());
    p.setPen(Qt::NoPen);
    p.setBrush(rgba(0, 0, 0, 0.3));
    p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
    drawGem(p, QRectF(10, (r.height() - 14) / 2, 14, 14));
    drawLine(p, kit_.font(15, true), Qt::white, QRectF(30, 0, r.width() - 30, r.height()), text());
}

}  // namespace hollmar::metaui
