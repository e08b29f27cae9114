#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "hollmar/game/piece_colors.h"

class QObject;
class QPainter;
class QRectF;
class QSvgRenderer;

namespace hollmar {

// One decoded piece image. It stays a vector picture, so every raster made from it is sharp
// at its own size. A document that failed to decode gives a null image, which draws nothing.
class PieceImage {
  public:
    PieceImage() = default;
    explicit PieceImage(std::shared_ptr<QSvgRenderer> renderer);

    bool isNull() const { return !renderer_; }
    // Draws the image's 100 x 100 box into `box`; a null image draws nothing.
    void draw(QPainter& painter, const QRectF& box) const;

  private:
    std::shared_ptr<QSvgRenderer> renderer_;
};

// Images keyed "wp" ... "bk".
using PieceImages = std::map<std::string, PieceImage>;
using PieceImagesReady = std::function<void(PieceImages)>;

// Builds the twelve piece documents of `set` and decodes them on a worker thread. Once all
// twelve are done (failed ones as null images) `ready` runs on the main thread with the
// whole map, unless `receiver` (a main-thread object, not null) has been destroyed by then.
// Loads may overlap; each one delivers its own complete map. Needs a Qt application.
void loadPieceImages(const PieceColorSet& set, QObject* receiver, PieceImagesReady ready);

// The same for any list of (key, SVG text) documents.
void loadPieceDocuments(std::vector<std::pair<std::string, std::string>> docs, QObject* receiver,
                        PieceImagesReady ready);

}  // namespace hollmar
