#include "hollmar/art/piece_images.h"

#include <QCoreApplication>
#include <QPainter>
#include <QPointer>
#include <QSvgRenderer>
#include <QThread>
#include <QThreadPool>

#include "hollmar/art/piece_svg.h"

namespace hollmar {

PieceImage::PieceImage(std::shared_ptr<QSvgRenderer> renderer) : renderer_(std::move(renderer)) {}

void PieceImage::draw(QPainter& painter, const QRectF& box) const {
    if (renderer_) renderer_->render(&painter, box);
}

void loadPieceImages(const PieceColorSet& set, QObject* receiver, PieceImagesReady ready) {
    loadPieceDocuments(pieceDocuments(set), receiver, std::move(ready));
}

void loadPieceDocuments(std::vector<std::pair<std::string, std::string>> docs, QObject* receiver,
                        PieceImagesReady ready) {
    QThread* home = QCoreApplication::instance()->thread();
    QPointer<QObject> guard(receiver);
    QThreadPool::globalInstance()->start(
        [docs = std::move(docs), home, guard, ready = std::move(ready)]() mutable {
            PieceImages images;
            for (const auto& [key, text] : docs) {
                auto renderer = std::make_shared<QSvgRenderer>(QByteArray::fromStdString(text));
                if (renderer->isValid()) {
                    // Hand the renderer to the main thread, where the board view draws it.
                    renderer->moveToThread(home);
                    images[key] = PieceImage(std::move(renderer));
                } else {
                    images[key] = PieceImage();
                }
            }
            // Posted to the application object, which outlives every receiver; the guard is
            // checked on the main thread, so a receiver destroyed meanwhile is never called.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [guard, images = std::move(images), ready = std::move(ready)]() mutable {
                    if (guard) ready(std::move(images));
                },
                Qt::QueuedConnection);
        });
}

}  // namespace hollmar
