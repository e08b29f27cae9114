/*
 * Draws chess pieces from SVG into square, transparent images and keeps each one in a cache keyed
 * by letter, colour and pixel side.
 */
#include "hollmar/screens/piece_pictures.h"

#include <QPainter>
#include <QSvgRenderer>
#include <cmath>

#include "hollmar/art/piece_svg.h"
#include "hollmar/core/board.h"

namespace hollmar {

const QImage& PiecePictures::get(char letter, bool black, double px) {
    const int side = std::max(1, int(std::lround(px * OVERSAMPLE)));
    // A white king at side 80 gets the key kw80, so sizes that round to the same side share one
    // picture.
    const std::string key = std::string(1, letter) + (black ? "b" : "w") + std::to_string(side);
    auto it = cache_.find(key);
    if (it != cache_.end()) return it->second;
    QImage img(side, side, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QSvgRenderer renderer(QByteArray::fromStdString(pieceSvg(letter, black)));
    // An SVG that does not parse leaves the image transparent, and that blank is cached too.
    if (renderer.isValid()) {
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        renderer.render(&p);
    }
    return cache_.emplace(key, std::move(img)).first->second;
}

const QImage& PiecePictures::byType(int type, bool black, double px) {
    return get(type >= PAWN && type <= KING ? PIECE_LETTERS[static_cast<std::size_t>(type)] : '?',
               black, px);
}

}  // namespace hollmar
