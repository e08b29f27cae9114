#pragma once
// Colours and small drawing helpers the layer's widgets share (not part of the library's
// interface).
#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QRectF>
#include <QString>

#include "hollmar/meta_ui/layer_parts.h"
#include "hollmar/style/action_control.h"

namespace hollmar::metaui {

inline const QColor RED{0xff, 0x4d, 0x5e};
inline const QColor GOLD_MARK{0xff, 0xd1, 0x66};
inline const QColor MUTED{0xaa, 0xb6, 0xd0};
inline const QColor SHARE_GREEN{0x25, 0xd3, 0x66};

inline void wireControl(style::ActionControl* c, const QString& action, const QString& argument,
                 const ActFn& act) {
    c->setAction(action, argument);
    c->setProperty("layer", true);  // the debug channel's press prefers the screen's own
    c->onTrigger = [act](const QString& a, const QString& arg) {
        if (act) act(a, arg);
    };
}

// Text on one line, elided to the width, in the kit's face.
inline void drawLine(QPainter& p, const QFont& font, const QColor& colour, const QRectF& box,
              const QString& text, Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter) {
    p.setFont(font);
    p.setPen(colour);
    const QString shown = QFontMetricsF(font).elidedText(text, Qt::ElideRight, box.width());
    p.drawText(box, int(align), shown);
}

inline double lineWidth(const QFont& font, const QString& text) {
    return QFontMetricsF(font).horizontalAdvance(text);
}

}  // namespace hollmar::metaui
