/*
 * Paints the green share button and composes the sentence it shares. The constructor stores that
 * sentence as the argument of the "share" action, while painting uses only the fixed label; hover
 * and press states are read afresh at each repaint.
 */
#include "hollmar/meta_ui/share_button.h"

#include <QPainter>
#include <QPainterPath>

#include "hollmar/style/frame.h"
#include "hollmar/style/layers.h"
#include "hollmar/style/palette.h"
#include "layer_drawing.h"

namespace hollmar::metaui {

using style::rgba;

// ---- Result additions ----

ShareButton::ShareButton(style::StyleKit& kit, const QString& shareText, QWidget* parent)
    : ActionControl(kit, parent) {
    setAccessibleName(LABEL);
    setAction("share", shareText);
    setProperty("layer", true);
    setMinimumHeight(46);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void ShareButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect());
    if (isPressed()) p.translate(0, 1);
    QColor fill = SHARE_GREEN;
    fill.setAlphaF(isHovered() ? 0.22f : 0.14f);
    p.setPen(QPen(SHARE_GREEN, 2));
    p.setBrush(fill);
    // The inset of 1 keeps the 2 wide outline, which is centred on the edge, inside the widget.
    p.drawRoundedRect(r.adjusted(1, 1, -1, -1), 15, 15);
    const QFont font = kit().font(16, true);
    const double textW = lineWidth(font, LABEL);
    const double icon = 18, gap = 8;
    // Icon, gap and label are centred as one group: a 200 wide button with a 74 wide label gives
    // (200 - 18 - 8 - 74) / 2 = 50.
    const double left = (r.width() - icon - gap - textW) / 2;
    // The paper plane: a dart pointing up-right with its fold.
    const QRectF ib(left, (r.height() - icon) / 2, icon, icon);
    QPainterPath plane;
    plane.moveTo(ib.left(), ib.top() + icon * 0.45);
    plane.lineTo(ib.right(), ib.top());
    plane.lineTo(ib.left() + icon * 0.6, ib.bottom());
    plane.lineTo(ib.left() + icon * 0.45, ib.top() + icon * 0.58);
    plane.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(SHARE_GREEN);
    p.drawPath(plane);
    drawLine(p, font, QColor(0xea, 0xff, 0xf2), QRectF(left + icon + gap, 0, textW + 4, r.height()),
             LABEL);
}

QString shareText(const QString& resultTitle, const QString& gameTitle) {
    QString t = resultTitle;
    // One closing mark is dropped so the sentence can run on: "You won!" becomes "You won in ...".
    if (t.endsWith('!') || t.endsWith('.')) t.chop(1);
    return t + " in " + gameTitle + ". Can you beat me?";
}

}  // namespace hollmar::metaui
