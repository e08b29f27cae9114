#pragma once
#include <QColor>
#include <QPainterPath>

class QPainter;

namespace hollmar {

// Paints the soft shadow of `shape`: the shape in `color`, blurred with a Gaussian of
// standard deviation `sigma` and moved by (dx, dy), all in the painter's logical units.
// The blur runs on a coarse mask (its detail is gone after the blur anyway), so a large
// shadow stays cheap at any device scale.
void paintDropShadow(QPainter& painter, const QPainterPath& shape, const QColor& color,
                     double sigma, double dx, double dy);

}  // namespace hollmar
