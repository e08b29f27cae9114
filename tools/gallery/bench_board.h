#pragma once
// The board the timings draw: the window's layout at 1100 x 800 and a device pixel ratio of
// 2, the start position with the real piece pictures, and a surface of that size to paint.
// Needs a running Qt application (the pictures load through its event loop).
#include <QImage>

#include "hollmar/board/board_painter.h"
#include "hollmar/game/board_view.h"
#include "hollmar/core/position.h"

namespace hollmar {

struct BenchBoard {
    BenchBoard();
    BenchBoard(const BenchBoard&) = delete;  // the painter holds the view
    BenchBoard& operator=(const BenchBoard&) = delete;

    BoardView view;
    BoardPainter painter{view};
    Position position;
    QImage surface;
};

}  // namespace hollmar
