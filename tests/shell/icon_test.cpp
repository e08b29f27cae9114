// The Windows icon group made at build time: seven 32-bit images of 16 to 256 pixels; the
// window's icon from the packaged pictures.
#include <gtest/gtest.h>

#include <QFile>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QtEndian>
#include <algorithm>

#include "hollmar/resources/resources.h"
#include "hollmar/shell/app_icon.h"

namespace {

template <typename T>
T at(const QByteArray& bytes, qsizetype offset) {
    return qFromLittleEndian<T>(bytes.constData() + offset);
}

TEST(IconGroup, HoldsSevenSizesAt32Bits) {
    QFile file(QStringLiteral(ICO_FILE));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray ico = file.readAll();
    ASSERT_GE(ico.size(), 6);
    EXPECT_EQ(at<quint16>(ico, 0), 0);
    EXPECT_EQ(at<quint16>(ico, 2), 1);  // icon
    ASSERT_EQ(at<quint16>(ico, 4), 7);
    const int sizes[] = {16, 24, 32, 48, 64, 128, 256};
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE(sizes[i]);
        const qsizetype entry = 6 + 16 * i;
        const int size = sizes[i];
        EXPECT_EQ(quint8(ico[entry]), size == 256 ? 0 : size);
        EXPECT_EQ(quint8(ico[entry + 1]), size == 256 ? 0 : size);
        EXPECT_EQ(at<quint16>(ico, entry + 6), 32);  // bits per pixel
        const quint32 length = at<quint32>(ico, entry + 8);
        const quint32 offset = at<quint32>(ico, entry + 12);
        ASSERT_LE(qsizetype(offset + length), ico.size());
        const QByteArray image = ico.mid(offset, length);
        if (size == 256) {
            const QImage png = QImage::fromData(image, "PNG");
            EXPECT_EQ(png.size(), QSize(256, 256));
            EXPECT_TRUE(png.hasAlphaChannel());
        } else {
            EXPECT_EQ(at<qint32>(image, 4), size);
            EXPECT_EQ(at<qint32>(image, 8), 2 * size);  // colour rows and mask rows
            EXPECT_EQ(at<quint16>(image, 14), 32);
            // The art is there: the middle pixel (bottom-up rows) is opaque.
            const qsizetype middle = 40 + (qsizetype(size / 2) * size + size / 2) * 4;
            EXPECT_EQ(quint8(image[middle + 3]), 255);
        }
    }
}

// A packaged picture as the program decodes it.
QImage packaged(const char* path) {
    const auto r = hollmar::loadResource(path);
    if (!r) return {};
    QPixmap p;
    p.loadFromData(reinterpret_cast<const uchar*>(r->bytes.data()), uint(r->bytes.size()), "PNG");
    return p.toImage().convertToFormat(QImage::Format_ARGB32);
}

// Pixels in which two images of one size differ (all of them when the sizes differ).
qsizetype differing(const QImage& a, const QImage& b) {
    if (a.size() != b.size())
        return qsizetype(std::max(a.width() * a.height(), b.width() * b.height()));
    qsizetype n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) n += a.pixel(x, y) != b.pixel(x, y);
    return n;
}

// The two packaged pictures are shown as they are at their own sizes, and a small size is
// the smaller picture scaled down (the large one is not decoded for the small icons).
TEST(ProgramIcon, EverySizeFromThePackagedPictures) {
    const QImage small = packaged("/icon-192.png"), large = packaged("/icon-512.png");
    ASSERT_EQ(small.size(), QSize(192, 192));
    ASSERT_EQ(large.size(), QSize(512, 512));
    ASSERT_GT(differing(small.scaled(512, 512), large), 0) << "the two pictures are not one scaled";

    const QIcon icon = hollmar::programIcon();
    EXPECT_EQ(icon.availableSizes(), (QList<QSize>{QSize(192, 192), QSize(512, 512)}));
    const auto shown = [&](int side) {
        return icon.pixmap(QSize(side, side), 1.0).toImage().convertToFormat(QImage::Format_ARGB32);
    };
    const auto scaledFrom = [](const QImage& picture, int side) {
        return QPixmap::fromImage(picture)
            .scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation)
            .toImage()
            .convertToFormat(QImage::Format_ARGB32);
    };
    EXPECT_EQ(differing(shown(192), small), 0);
    EXPECT_EQ(differing(shown(512), large), 0);
    EXPECT_EQ(differing(shown(32), scaledFrom(small, 32)), 0);
    for (const int side : {16, 256}) {
        SCOPED_TRACE(side);
        EXPECT_EQ(shown(side).size(), QSize(side, side));
    }
}

}  // namespace
