#pragma once
// What the rewards layer's widgets share: the one callback presses go to, and pictures
// drawn at the display's density.
#include <QImage>
#include <QSize>
#include <QString>
#include <functional>

class QPainter;

namespace hollmar::metaui {

// Every pressable part of the layer is a style::ActionControl carrying its action name and
// argument; presses go to one callback (the layer's dispatch).
using ActFn = std::function<void(const QString& action, const QString& argument)>;

// A picture drawn once at the display's density (at most twice the nominal size).
QImage picture(QSize nominal, double dpr,
               const std::function<void(QPainter&, double w, double h)>& draw);

}  // namespace hollmar::metaui
