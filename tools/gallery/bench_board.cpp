/*
 * Builds the board the timings paint, its pictures loaded before the constructor returns:
 * loadImages runs the event loop until the load callback stores the images and stops it.
 */
#include "bench_board.h"

#include <QCoreApplication>
#include <optional>

#include "hollmar/art/piece_images.h"

namespace hollmar {

namespace {

PieceImages loadImages() {
    QObject receiver;
    std::optional<PieceImages> images;
    loadPieceImages(PIECE_COLORS, &receiver, [&](PieceImages loaded) {
        images = std::move(loaded);
        QCoreApplication::exit(0);
    });
    QCoreApplication::exec();
    return images.value_or(PieceImages{});
}

}  // namespace

BenchBoard::BenchBoard() {
    view.top = 118;
    view.bottomSpace = 140;
    view.layout(1100, 800, 2);
    view.pos = &position;
    painter.setImgs(loadImages());
    // The 1100 x 800 layout times its ratio of 2.
    surface = QImage(2200, 1600, QImage::Format_ARGB32_Premultiplied);
}

}  // namespace hollmar
