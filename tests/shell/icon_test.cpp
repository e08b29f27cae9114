// The Windows icon group made at build time: seven 32-bit images of 16 to 256 pixels; the
// window's icon from the packaged pictures.
#include <gtest/gtest.h>

#include <QFile>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QtEndian>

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

TEST(ProgramIcon, EverySizeFromThePackagedPictures) {
    const QIcon icon = hollmar::programIcon();
    EXPECT_EQ(icon.availableSizes(), (QList<QSize>{QSize(192, 192), QSize(512, 512)}));
    QImage small, large;
    for (const int side : {16, 32, 192, 256, 512}) {
        SCOPED_TRACE(side);
        const QPixmap p = icon.pixmap(QSize(side, side), 1.0);
        ASSERT_FALSE(p.isNull());
        EXPECT_EQ(p.size(), QSize(side, side));
        if (side == 192) small = p.toImage();
        if (side == 512) large = p.toImage();
    }
    // Both pictures show the same icon: alike at the same places.
    for (const QPointF at : {QPointF(0.5, 0.5), QPointF(0.3, 0.6), QPointF(0.7, 0.35)}) {
        const QColor a = small.pixelColor((at * 192).toPoint());
        const QColor b = large.pixelColor((at * 512).toPoint());
        EXPECT_LT(std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
                      std::abs(a.blue() - b.blue()),
                  60)
            << at.x() << "," << at.y();
    }
}

}  // namespace
