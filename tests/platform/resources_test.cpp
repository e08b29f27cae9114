/*
 * Compares the packed resources with the source files they were made from, checks the paths, sizes
 * and content types they are served with, and loads the packed fonts through Qt. RESOURCE_ENTRIES
 * supplies the expected list as path=file pairs joined by "|". bytesOf feeds the image and font
 * tests from loadResource, with empty bytes standing for an unknown path.
 */
#include "hollmar/resources/resources.h"

#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QImage>
#include <QStringList>
#include <fstream>
#include <iterator>

#include "hollmar/platform/fonts.h"

namespace hollmar {
namespace {

struct Entry {
    std::string path;
    std::string file;
};

// "/a.svg=x/a.svg|/b.svg=x/b.svg" gives two entries. Only the first "=" of an entry splits it, so
// a file name may contain more of them.
std::vector<Entry> sourceEntries() {
    std::vector<Entry> out;
    std::string all = RESOURCE_ENTRIES;
    std::size_t start = 0;
    while (start <= all.size()) {
        // find gives npos for the last entry, and min turns that into the end of the string. start
        // then becomes size + 1, which ends the loop.
        const std::size_t end = std::min(all.find('|', start), all.size());
        const std::string entry = all.substr(start, end - start);
        const std::size_t eq = entry.find('=');
        out.push_back({entry.substr(0, eq), entry.substr(eq + 1)});
        start = end + 1;
    }
    return out;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

QByteArray bytesOf(const std::string& path) {
    const auto r = loadResource(path);
    // QByteArray copies the bytes here, so the result stays valid after r is gone.
    return r ? QByteArray(r->bytes.data(), qsizetype(r->bytes.size())) : QByteArray();
}

const char* const WOFF2_600 = "/assets/fredoka-latin-600-normal-C4zohCW5.woff2";
const char* const WOFF_600 = "/assets/fredoka-latin-600-normal-CcrEjrB4.woff";

TEST(Resources, EveryEntryUnpacksToItsSourceBytes) {
    const auto entries = sourceEntries();
    // Equal counts catch a resource that was packed without being listed; the loop alone would
    // only find listed ones that are missing.
    ASSERT_EQ(entries.size(), packedResources().size());
    for (const Entry& e : entries) {
        SCOPED_TRACE(e.path);
        const std::string original = readFile(e.file);
        // readFile gives an empty string for a file it cannot open, so this also catches a wrong
        // source path.
        ASSERT_FALSE(original.empty());
        const auto r = loadResource(e.path);
        ASSERT_TRUE(r.has_value());
        EXPECT_EQ(r->bytes, original);
    }
}

TEST(Resources, ServesTheTableOfTheProgram) {
    const struct {
        const char* path;
        std::size_t size;  // 0: any
        const char* type;
    } table[] = {
        {WOFF2_600, 16468, "font/woff2"},
        {WOFF_600, 20380, "font/woff"},
        {"/assets/fredoka-latin-700-normal-BOIZVyIN.woff2", 15900, "font/woff2"},
        {"/assets/fredoka-latin-700-normal-C8FeHd3X.woff", 19812, "font/woff"},
        {"/orvane-logo.svg", 0, "image/svg+xml"},
        {"/orvane-mark.svg", 0, "image/svg+xml"},
        {"/favicon.svg", 0, "image/svg+xml"},
        {"/icon-192.png", 0, "image/png"},
        {"/icon-512.png", 0, "image/png"},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.path);
        const auto r = loadResource(row.path);
        ASSERT_TRUE(r.has_value());
        if (row.size) {
            EXPECT_EQ(r->bytes.size(), row.size);
        }
        EXPECT_EQ(r->contentType, row.type);
    }
    for (int size : {192, 512}) {
        // Data that does not decode gives a null image of size 0 x 0, which fails the size check
        // below.
        const QImage icon = QImage::fromData(bytesOf("/icon-" + std::to_string(size) + ".png"));
        EXPECT_EQ(icon.size(), QSize(size, size));
        EXPECT_EQ(qAlpha(icon.pixel(0, 0)), 0);                  // rounded corner
        EXPECT_EQ(qAlpha(icon.pixel(size / 2, size / 2)), 255);  // the art
    }
    // The dot belongs to a folder, so it must not be taken for the start of an extension.
    EXPECT_EQ(contentTypeFor("/a.dir/file"), "application/octet-stream");
    EXPECT_EQ(contentTypeFor("/LOGO.SVG"), "image/svg+xml");
}

TEST(Resources, UnknownPathsAndCutStreamsGiveNothing) {
    EXPECT_FALSE(loadResource("/missing.svg"));
    EXPECT_FALSE(loadResource("favicon.svg"));
    const PackedResource& entry = packedResources().front();
    // One byte too little room, then half of the input, must both be refused. The last call uses
    // the same data with its true sizes, which shows that the cuts caused the refusals.
    EXPECT_FALSE(brotliDecompress(entry.data, entry.packedSize, entry.size - 1));
    EXPECT_FALSE(brotliDecompress(entry.data, entry.packedSize / 2, entry.size));
    EXPECT_TRUE(brotliDecompress(entry.data, entry.packedSize, entry.size));
}

TEST(Fonts, PackagedFacesRegisterUnderTheirOwnFamilies) {
    const AppFonts fonts = loadAppFonts();
    // Qt gives -1 for a font it could not load. The test stops here in that case, since the family
    // lookups need valid ids.
    ASSERT_GE(fonts.id600, 0);
    ASSERT_GE(fonts.id700, 0);
    EXPECT_TRUE(QFontDatabase::applicationFontFamilies(fonts.id600).contains(fonts.family600));
    EXPECT_TRUE(QFontDatabase::applicationFontFamilies(fonts.id700).contains(fonts.family700));
    EXPECT_TRUE(fonts.family600.contains(QLatin1String("Fredoka")));
    EXPECT_TRUE(QFontDatabase::families().contains(fonts.family700));
}

TEST(Fonts, WoffIsTheFallbackOfWoff2) {
    // Starts with the WOFF2 signature, so looking at the first four bytes is not enough to reject
    // it.
    const QByteArray garbage("wOF2 but not really a font");
    EXPECT_GE(registerFirstFont({bytesOf(WOFF2_600)}), 0);  // WOFF2 loads by itself
    EXPECT_GE(registerFirstFont({garbage, bytesOf(WOFF_600)}), 0);
    EXPECT_EQ(registerFirstFont({garbage, QByteArray()}), -1);
}

}  // namespace
}  // namespace hollmar
