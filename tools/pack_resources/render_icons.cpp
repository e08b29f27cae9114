// Renders the program's icon art at build time.
//
//   hollmar-render-icons <art.svg> <out.png> <size>
//   hollmar-render-icons <art.svg> <out.ico> <size> <size> ...
//
// A .ico holds one 32-bit image per size: 256 px as PNG, smaller ones as uncompressed
// bitmaps with alpha, which every Windows version shows.
#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <QtEndian>
#include <cstdio>
#include <vector>

namespace {

// Turns one SVG into either a single PNG or an icon file with several sizes, drawing the art anew
// for each size instead of scaling one picture. main checks the arguments and picks the format
// from the output name. For an icon, icoBytes renders and encodes all the images first, then
// writes the directory that points to them, then the images. The whole file is built in memory
// before the output is opened.
QImage render(QSvgRenderer& svg, int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, and the art need not cover them all.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    svg.render(&painter, QRectF(0, 0, size, size));
    painter.end();
    // Back to plain alpha, because bitmapBytes writes the colours as they are: half-transparent
    // white is stored as 128 when premultiplied and as 255 here.
    return image.convertToFormat(QImage::Format_ARGB32);
}

// The type sets the field's width in the file, so callers name it: a bare 1 would be an int and
// take four bytes where two are due.
template <typename T>
void put(QByteArray& out, T value) {
    T le = qToLittleEndian(value);
    out.append(reinterpret_cast<const char*>(&le), sizeof le);
}

QByteArray pngBytes(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// BITMAPINFOHEADER, bottom-up BGRA rows, then the (all-clear) AND mask.
QByteArray bitmapBytes(const QImage& image) {
    const int w = image.width(), h = image.height();
    // One bit per pixel, with each row padded to a multiple of four bytes: 4 bytes for a width of
    // 16, 8 for 48.
    const int maskStride = ((w + 31) / 32) * 4;
    QByteArray out;
    put<quint32>(out, 40);
    put<qint32>(out, w);
    // The icon format counts the colour rows and the mask rows together, so a 32 px image says 64.
    put<qint32>(out, h * 2);
    put<quint16>(out, 1);
    put<quint16>(out, 32);
    put<quint32>(out, 0);
    // Colour and mask bytes without the header: for 32 px, 4096 + 128 = 4224.
    put<quint32>(out, quint32(w * h * 4 + maskStride * h));
    for (int i = 0; i < 4; ++i) put<quint32>(out, 0);
    for (int y = h - 1; y >= 0; --y) {
        // Reading rows as QRgb relies on the 32-bit format that render returns.
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            out.append(char(qBlue(row[x])));
            out.append(char(qGreen(row[x])));
            out.append(char(qRed(row[x])));
            out.append(char(qAlpha(row[x])));
        }
    }
    out.append(QByteArray(maskStride * h, '\0'));
    return out;
}

QByteArray icoBytes(QSvgRenderer& svg, const std::vector<int>& sizes) {
    std::vector<QByteArray> images;
    for (int size : sizes) {
        const QImage image = render(svg, size);
        images.push_back(size >= 256 ? pngBytes(image) : bitmapBytes(image));
    }
    QByteArray out;
    put<quint16>(out, 0);
    put<quint16>(out, 1);
    put<quint16>(out, quint16(sizes.size()));
    // The first image starts after the 6-byte header and 16 bytes per entry: at 54 for three
    // sizes. Each later offset adds the length of the image before it.
    quint32 offset = 6 + 16 * quint32(sizes.size());
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        const int size = sizes[i];
        // The field is one byte, so 256 does not fit and is written as 0.
        out.append(char(size >= 256 ? 0 : size));
        out.append(char(size >= 256 ? 0 : size));
        out.append(char(0));  // no palette
        out.append(char(0));
        put<quint16>(out, 1);
        put<quint16>(out, 32);
        put<quint32>(out, quint32(images[i].size()));
        put<quint32>(out, offset);
        offset += quint32(images[i].size());
    }
    // Same order as the directory entries, or the offsets would point to the wrong images.
    for (const QByteArray& image : images) out.append(image);
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    // Runs during the build, without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc < 4) {
        std::fprintf(stderr, "usage: hollmar-render-icons <art.svg> <out.png|out.ico> <size>...\n");
        return 2;
    }
    QSvgRenderer svg(QString::fromLocal8Bit(argv[1]));
    if (!svg.isValid()) {
        std::fprintf(stderr, "render-icons: cannot read %s\n", argv[1]);
        return 1;
    }
    std::vector<int> sizes;
    for (int i = 3; i < argc; ++i) {
        // toInt gives 0 for text that is not a number, so the range check refuses that too.
        const int size = QByteArray(argv[i]).toInt();
        if (size < 1 || size > 1024) {
            std::fprintf(stderr, "render-icons: bad size %s\n", argv[i]);
            return 2;
        }
        sizes.push_back(size);
    }
    const QString outPath = QString::fromLocal8Bit(argv[2]);
    const bool ico = outPath.endsWith(QLatin1String(".ico"), Qt::CaseInsensitive);
    if (!ico && sizes.size() != 1) {
        std::fprintf(stderr, "render-icons: a PNG has exactly one size\n");
        return 2;
    }
    const QByteArray bytes = ico ? icoBytes(svg, sizes) : pngBytes(render(svg, sizes[0]));
    QFile out(outPath);
    // Empty output is caught before open, which would truncate an existing file. A short write
    // counts as a failure.
    if (bytes.isEmpty() || !out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "render-icons: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
