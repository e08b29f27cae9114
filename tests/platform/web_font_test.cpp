/*
 * Runs unpackWebFont over the packaged font files and over broken copies of them. Good files go
 * from packaged() through unpackWebFont into sfntTables, which reads the result again on its own
 * terms, and then into Qt's font database. Several refusal cases patch one good WOFF file at
 * positions fixed by its header and table directory, so set32 must write the same byte order that
 * get32 reads.
 */
#include "hollmar/platform/web_font.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFontDatabase>
#include <QStringList>
#include <cstdint>
#include <map>

#include "hollmar/resources/resources.h"

namespace hollmar {
namespace {

// Each row is one weight, with WOFF2 at index 0 and WOFF at index 1. The damage test relies on
// that order when it patches WOFF header bytes.
const char* const FACES[][2] = {
    {"/assets/fredoka-latin-600-normal-C4zohCW5.woff2",
     "/assets/fredoka-latin-600-normal-CcrEjrB4.woff"},
    {"/assets/fredoka-latin-700-normal-BOIZVyIN.woff2",
     "/assets/fredoka-latin-700-normal-C8FeHd3X.woff"},
};

// A missing resource fails the test but still returns, with an empty string. The length is passed
// explicitly because font data contains NUL bytes.
std::string packaged(const char* path) {
    const auto r = loadResource(path);
    EXPECT_TRUE(r) << path;
    return r ? std::string(r->bytes.data(), r->bytes.size()) : std::string();
}

// Big-endian read: bytes 00 01 00 00 give 0x00010000. The uint8_t casts stop a signed char such as
// 0xF0 from spreading its sign into the higher bits. The caller must ensure that four bytes exist
// at `at`.
std::uint32_t get32(std::string_view d, std::size_t at) {
    return std::uint32_t(std::uint8_t(d[at])) << 24 | std::uint32_t(std::uint8_t(d[at + 1])) << 16 |
           std::uint32_t(std::uint8_t(d[at + 2])) << 8 | std::uint8_t(d[at + 3]);
}

void set32(std::string& d, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) d[at + i] = char(v >> (24 - 8 * i));
}

// The tables of an sfnt file, checked as a font loader reads them: records in bounds and
// aligned, and each table's content matching the checksum its record carries.
std::map<std::string, std::string_view> sfntTables(std::string_view font) {
    // The views point into the caller's bytes, which must outlive the map.
    std::map<std::string, std::string_view> tables;
    EXPECT_GE(font.size(), 12u);
    EXPECT_EQ(get32(font, 0), 0x00010000u) << "not a TrueType file";
    const std::size_t count = std::uint8_t(font[4]) << 8 | std::uint8_t(font[5]);
    for (std::size_t i = 0; i < count; ++i) {
        // A 12-byte header comes first, then 16-byte records: tag, checksum at 4, offset at 8,
        // length at 12.
        const std::size_t record = 12 + 16 * i;
        const std::string tag(font.substr(record, 4));
        const std::uint32_t offset = get32(font, record + 8), length = get32(font, record + 12);
        EXPECT_EQ(offset % 4, 0u) << tag;
        EXPECT_LE(std::size_t(offset) + length, font.size()) << tag;
        // EXPECT_LE does not stop the function, so this skip keeps the checksum loop inside the
        // font.
        if (std::size_t(offset) + length > font.size()) continue;
        std::uint32_t sum = 0;
        for (std::size_t at = 0; at < length; at += 4) {
            if (tag == "head" && at == 8) continue;  // checksumAdjustment counts as zero
            std::uint32_t word = 0;
            // A short last word is padded with zeros: with length 6, the second word holds two
            // table bytes and two zeros.
            for (std::size_t b = 0; b < 4; ++b)
                word = word << 8 | (at + b < length ? std::uint8_t(font[offset + at + b]) : 0);
            sum += word;
        }
        EXPECT_EQ(sum, get32(font, record + 4)) << "checksum of " << tag;
        tables[tag] = font.substr(offset, length);
    }
    return tables;
}

TEST(WebFont, PackagedFilesUnpackToTrueTypeThatRegistersAsFredoka) {
    for (const auto& face : FACES) {
        std::map<std::string, std::string_view> unpacked[2];
        std::string fonts[2];
        for (int i = 0; i < 2; ++i) {
            const auto font = unpackWebFont(packaged(face[i]));
            ASSERT_TRUE(font.has_value()) << face[i];
            fonts[i] = *font;
            // Views are taken from fonts[i], not from `font`, which dies with this iteration while
            // the tables are compared after the loop.
            unpacked[i] = sfntTables(fonts[i]);
            for (const char* tag : {"cmap", "glyf", "head", "hhea", "hmtx", "loca", "maxp", "name"})
                EXPECT_TRUE(unpacked[i].count(tag)) << face[i] << " has no " << tag;

            // Registered from plain TrueType, so nothing rests on a back-end reading WOFF.
            const int id = QFontDatabase::addApplicationFontFromData(
                QByteArray(fonts[i].data(), qsizetype(fonts[i].size())));
            // Qt returns -1 when it cannot load the data.
            ASSERT_GE(id, 0) << face[i];
            const QStringList families = QFontDatabase::applicationFontFamilies(id);
            ASSERT_FALSE(families.isEmpty());
            EXPECT_TRUE(families.first().startsWith(QLatin1String("Fredoka")))
                << families.first().toStdString();
        }
        // WOFF2 and its WOFF fallback carry the same glyphs (their name tables differ).
        EXPECT_EQ(unpacked[0]["maxp"].substr(4, 2), unpacked[1]["maxp"].substr(4, 2))
            << "glyph count";
        EXPECT_EQ(unpacked[0]["cmap"], unpacked[1]["cmap"]) << face[0];
    }
}

TEST(WebFont, PlainFontsPassAndDamagedOnesAreRefused) {
    const std::string woff2 = packaged(FACES[0][0]);
    const std::string woff = packaged(FACES[0][1]);
    const std::string ttf = *unpackWebFont(woff);
    EXPECT_EQ(unpackWebFont(ttf), ttf);  // already plain

    // The first zlib-compressed table of the WOFF file, to damage its stream.
    std::size_t packedEntry = 0;
    // The WOFF directory starts at byte 44 with 20-byte entries: stored length at 8, unpacked
    // length at 12. A smaller stored length marks a compressed table. The loop runs on after a
    // match, so the last such entry is kept; 0 can mean none because no entry starts there.
    for (std::size_t e = 44; e < 44 + 20 * std::size_t(std::uint8_t(woff[13])); e += 20)
        if (get32(woff, e + 8) < get32(woff, e + 12)) packedEntry = e;
    ASSERT_NE(packedEntry, 0u);

    std::string badStream = woff, farOffset = woff, bomb = woff, noTables = woff, longer = woff;
    // Starts at 2 to leave the two-byte zlib header intact, so the damage lands in the deflate
    // data.
    for (std::size_t i = 2; i < 12; ++i) badStream[get32(woff, packedEntry + 4) + i] ^= 0x5a;
    // The first table now starts two bytes before the end, so its stored length runs past the
    // file.
    set32(farOffset, 44 + 4, std::uint32_t(woff.size() - 2));
    // Only the claimed unpacked size grows; the entry still counts as compressed.
    set32(bomb, packedEntry + 12, 0x7fffffff);
    noTables[12] = noTables[13] = 0;
    set32(longer, 8, std::uint32_t(woff.size() + 1));

    const std::pair<const char*, std::string> cases[] = {
        {"not a font", "wOF2 but not really a font"},
        {"empty", ""},
        {"WOFF2 cut in half", woff2.substr(0, woff2.size() / 2)},
        {"WOFF cut short", woff.substr(0, woff.size() - 100)},
        {"WOFF header longer than the file", longer},
        {"damaged zlib stream", badStream},
        {"table beyond the end", farOffset},
        {"table unpacking to 2 GiB", bomb},
        {"no tables", noTables},
    };
    for (const auto& [what, data] : cases) EXPECT_EQ(unpackWebFont(data), std::nullopt) << what;
}

}  // namespace
}  // namespace hollmar
