/*
 * Serves the window icon at whatever size is asked for, from two packaged PNGs decoded on first
 * use. programIcon wraps an icon engine; its pixmap picks the picture, decodes it into a cached
 * slot and scales it, and paint draws the result.
 */
#include "hollmar/shell/app_icon.h"

#include <QIconEngine>
#include <QPainter>
#include <QPixmap>
#include <algorithm>

#include "hollmar/resources/resources.h"

namespace hollmar {

namespace {

// Decoding both pictures up front took more of the start than anything else the shell does.
class ProgramIconEngine final : public QIconEngine {
  public:
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode,
               QIcon::State state) override {
        painter->drawPixmap(rect, pixmap(rect.size(), mode, state));
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode, QIcon::State) override {
        // The longer side decides: 192 x 192 takes the small picture, 193 x 100 the large one.
        const bool small = std::max(size.width(), size.height()) <= SMALL;
        const QPixmap& picture =
            small ? decoded(small_, "/icon-192.png") : decoded(large_, "/icon-512.png");
        if (picture.isNull() || picture.size() == size) return picture;
        return picture.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override {
        return size.boundedTo(QSize(LARGE, LARGE));
    }
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override {
        return {QSize(SMALL, SMALL), QSize(LARGE, LARGE)};
    }
    // The copy starts with empty slots and decodes again for itself.
    QIconEngine* clone() const override { return new ProgramIconEngine; }
    QString key() const override { return QStringLiteral("hollmar-program-icon"); }

  private:
    static constexpr int SMALL = 192, LARGE = 512;
    static const QPixmap& decoded(QPixmap& slot, const char* path) {
        // A failed load leaves the slot null, so the next request tries again.
        if (slot.isNull())
            if (auto r = loadResource(path))
                slot.loadFromData(reinterpret_cast<const uchar*>(r->bytes.data()),
                                  uint(r->bytes.size()), "PNG");
        return slot;
    }
    QPixmap small_, large_;
};

}  // namespace

QIcon programIcon() {
    // QIcon takes ownership of the engine.
    return QIcon(new ProgramIconEngine);
}

}  // namespace hollmar
