#include "hollmar/art/piece_images.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <QTest>
#include <QThread>
#include <memory>
#include <optional>

#include "hollmar/art/piece_svg.h"

namespace hollmar {
namespace {

std::optional<PieceImages> waitForImages(std::optional<PieceImages>& slot) {
    (void)QTest::qWaitFor([&] { return slot.has_value(); }, 10000);
    return slot;
}

QImage rasterise(const PieceImage& image, int side) {
    QImage out(side, side, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    QPainter p(&out);
    image.draw(p, QRectF(0, 0, side, side));
    return out;
}

QImage rasterise(const std::string& svg, int side) {
    QImage out(side, side, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    QPainter p(&out);
    QSvgRenderer renderer(QByteArray::fromStdString(svg));
    renderer.render(&p, QRectF(0, 0, side, side));
    return out;
}

TEST(LoadPieceImages, DeliversTwelveImagesOnTheMainThread) {
    QObject receiver;
    std::optional<PieceImages> result;
    QThread* deliveredOn = nullptr;
    loadPieceImages(PIECE_COLORS, &receiver, [&](PieceImages images) {
        deliveredOn = QThread::currentThread();
        result = std::move(images);
    });
    ASSERT_TRUE(waitForImages(result));
    EXPECT_EQ(deliveredOn, QCoreApplication::instance()->thread());
    ASSERT_EQ(result->size(), 12u);
    for (const auto& [key, svg] : pieceDocuments()) {
        ASSERT_TRUE(result->count(key)) << key;
        EXPECT_FALSE(result->at(key).isNull()) << key;
    }
}

TEST(LoadPieceImages, OverlappingLoadsEachDeliverTheirOwnCompleteSet) {
    const PieceColorSet look = pieceColorsFromLook("#e8f4ff", "#1c2f5c", "#9fd8ff");
    QObject receiver;
    std::optional<PieceImages> first;
    std::optional<PieceImages> second;
    loadPieceImages(PIECE_COLORS, &receiver, [&](PieceImages images) { first = images; });
    loadPieceImages(look, &receiver, [&](PieceImages images) { second = images; });
    ASSERT_TRUE(waitForImages(first));
    ASSERT_TRUE(waitForImages(second));
    ASSERT_EQ(first->size(), 12u);
    ASSERT_EQ(second->size(), 12u);
    for (const auto& [key, svg] : pieceDocuments(look)) {
        const char letter = key[1];
        const bool black = key[0] == 'b';
        EXPECT_EQ(rasterise(first->at(key), 64), rasterise(pieceSvg(letter, black), 64)) << key;
        EXPECT_EQ(rasterise(second->at(key), 64), rasterise(svg, 64)) << key;
    }
    EXPECT_NE(rasterise(first->at("wq"), 64), rasterise(second->at("wq"), 64));
}

TEST(LoadPieceImages, BrokenDocumentIsDeliveredEmptyWithTheOthers) {
    auto docs = pieceDocuments();
    docs[3].second = "<svg xmlns=\"http://www.w3.org/2000/svg\"><path d=";  // "bn"
    QObject receiver;
    std::optional<PieceImages> result;
    loadPieceDocuments(docs, &receiver, [&](PieceImages images) { result = images; });
    ASSERT_TRUE(waitForImages(result));
    ASSERT_EQ(result->size(), 12u);
    for (const auto& [key, image] : *result) EXPECT_EQ(image.isNull(), key == "bn") << key;
    // An empty image draws nothing.
    const QImage blank = rasterise(result->at("bn"), 32);
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) ASSERT_EQ(qAlpha(blank.pixel(x, y)), 0);
    }
}

TEST(LoadPieceImages, GoneReceiverIsNotCalled) {
    auto receiver = std::make_unique<QObject>();
    bool called = false;
    loadPieceImages(PIECE_COLORS, receiver.get(), [&](PieceImages) { called = true; });
    receiver.reset();
    // A second load started after it shows when the first one has had its chance.
    QObject other;
    std::optional<PieceImages> later;
    loadPieceImages(PIECE_COLORS, &other, [&](PieceImages images) { later = images; });
    ASSERT_TRUE(waitForImages(later));
    QTest::qWait(50);
    EXPECT_FALSE(called);
}

// The sheen over the body must not wash out the detail marks: the knight's eye lies past the
// sheen of the head shape, so it keeps the exact detail colour on its left side too.
TEST(PieceImage, KnightEyeKeepsItsDetailColour) {
    for (bool black : {false, true}) {
        const QImage knight = rasterise(pieceSvg('n', black), 400);
        const QColor eye = knight.pixelColor(qRound(53.2 * 4), 31 * 4);
        const QColor detail(black ? "#b9ada0" : "#2f2820");
        EXPECT_NEAR(eye.red(), detail.red(), 2) << black;
        EXPECT_NEAR(eye.green(), detail.green(), 2) << black;
        EXPECT_NEAR(eye.blue(), detail.blue(), 2) << black;
    }
}

// Each shape is shaded in its own box: the king's narrow cross runs from light at its own
// top-left to dark at its own foot, which a gradient over the whole piece would not do.
TEST(PieceImage, EachShapeShadedInItsOwnBox) {
    const QImage king = rasterise(pieceSvg('k', true), 400);
    const auto lightness = [&](double x, double y) {
        return king.pixelColor(qRound(x * 4), qRound(y * 4)).lightness();
    };
    EXPECT_GT(lightness(48, 7), lightness(52, 29) + 20);
}

}  // namespace
}  // namespace hollmar
