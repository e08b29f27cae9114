/*
 * Checks the SVG text of the pieces by searching it as strings, without drawing it. One gradient
 * is cut out by its id with `between`, `stopColors` lists its colours, and these are compared with
 * fixed values or with what mixHex gives. The tests go from mixing two colours to the gradients
 * and layers of single pieces, then to other colour sets and the full list of documents. The
 * locale test changes a setting of the whole process and puts it back to "C" before it compares.
 */
#include "hollmar/art/piece_svg.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "hollmar/game/piece_colors.h"
#include "hollmar/art/piece_shapes.h"

namespace hollmar {
namespace {

// The text between the first occurrence of `open` and the following `close`.
std::string between(const std::string& text, const std::string& open, const std::string& close) {
    // The result begins with `open` itself and stops before `close`. A missing `open` gives an
    // empty string, which fails the callers' checks; a missing `close` gives everything up to the
    // end.
    const auto start = text.find(open);
    if (start == std::string::npos) return {};
    const auto end = text.find(close, start + open.size());
    return text.substr(start, end - start);
}

// Lists the colours in document order. Seven characters are taken for each, a "#" and six hex
// digits, so a shorter form would pull in the text after it.
std::vector<std::string> stopColors(const std::string& gradient) {
    std::vector<std::string> colors;
    const std::string attr = "stop-color=\"";
    for (auto at = gradient.find(attr); at != std::string::npos; at = gradient.find(attr, at + 1)) {
        colors.push_back(gradient.substr(at + attr.size(), 7));
    }
    return colors;
}

TEST(MixHex, ChannelsBlendAndRoundHalfUp) {
    struct Row {
        const char* a;
        const char* b;
        double t;
        const char* expected;
    };
    // `t` is the share of `b`, per channel. For #fbf6ec with 0.22 of black, red is 251 * 0.78 =
    // 195.78, rounded to 196, which is c4.
    const Row rows[] = {
        {"#fbf6ec", "#ffffff", 0.5, "#fdfbf6"},  // 250.5 and 245.5 round up
        {"#fbf6ec", "#000000", 0.22, "#c4c0b8"}, {"#3a352f", "#ffffff", 0.22, "#65615d"},
        {"#3a352f", "#000000", 0.45, "#201d1a"}, {"#000000", "#010101", 0.5, "#010101"},
        {"#ABCDEF", "#abcdef", 0.3, "#abcdef"},  // either case in, lower case out
        {"#102030", "#ffffff", 0, "#102030"},    {"#102030", "#ffffff", 1, "#ffffff"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(mixHex(row.a, row.b, row.t), row.expected) << row.a << " " << row.b;
    }
}

TEST(PieceSvg, StandardSetGradientStops) {
    struct Row {
        bool black;
        std::vector<std::string> body;
        const char* sheen;
    };
    // The three stops are a lighter mix, the plain fill and a darker mix. White takes 0.5 of white
    // and 0.22 of black, black takes 0.22 and 0.45; the same mixes are worked out in the MixHex
    // rows.
    const Row rows[] = {
        {false, {"#fdfbf6", "#fbf6ec", "#c4c0b8"}, "0.75"},
        {true, {"#65615d", "#3a352f", "#201d1a"}, "0.28"},
    };
    for (const Row& row : rows) {
        for (char letter : std::string("pnbrqk")) {
            const std::string svg = pieceSvg(letter, row.black);
            // The id is "g", the side and the letter, such as "gwn"; the sheen's id adds an "h".
            const std::string id = std::string("g") + (row.black ? "b" : "w") + letter;
            // The closing quote belongs to the search: without it "gwn" would also match "gwnh".
            const std::string body = between(svg, "id=\"" + id + "\"", "</linearGradient>");
            EXPECT_EQ(stopColors(body), row.body) << id;
            // The body gradient runs corner to corner of each shape's own box.
            EXPECT_NE(body.find("x1=\"0\" y1=\"0\" x2=\"1\" y2=\"1\""), std::string::npos);
            const std::string sheen = between(svg, "id=\"" + id + "h\"", "</linearGradient>");
            EXPECT_NE(sheen.find(std::string("stop-opacity=\"") + row.sheen + "\""),
                      std::string::npos)
                << id;
            EXPECT_NE(sheen.find("offset=\"0.35\""), std::string::npos);
            // Without this attribute value SVG measures gradient coordinates in the box of the
            // shape being filled, so 0 to 1 spans each shape.
            EXPECT_EQ(svg.find("userSpaceOnUse"), std::string::npos);
        }
    }
}

TEST(PieceSvg, HighlightLayerLeavesDetailMarksOut) {
    for (const PieceDesign& design : PIECE_SHAPES) {
        for (bool black : {false, true}) {
            const std::string svg = pieceSvg(design.letter, black);
            // The highlight is the first gradient-filled group that opens after a group has
            // closed. If no group closes, the inner search gives npos, the outer one finds
            // nothing, and the assertion stops the test.
            const auto split = svg.find("<g fill=\"url(#g", svg.find("</g>"));
            ASSERT_NE(split, std::string::npos);
            const std::string shading = svg.substr(0, split);
            const std::string highlight = svg.substr(split);
            const std::string detail = black ? "#b9ada0" : "#2f2820";
            for (const PieceElement& e : design.elements) {
                if (e.kind != ElementKind::DetailLine) continue;
                // The path data serves as the mark's fingerprint: it must be in the first layer
                // and missing from the second.
                EXPECT_NE(shading.find(e.d), std::string::npos) << design.letter;
                EXPECT_EQ(highlight.find(e.d), std::string::npos) << design.letter;
            }
            // Nothing in the highlight group is painted in the detail colour or outlined.
            EXPECT_EQ(highlight.find(detail), std::string::npos) << design.letter;
            // Only a stroke with a hex colour is ruled out; stroke="none" would pass.
            EXPECT_EQ(highlight.find("stroke=\"#"), std::string::npos) << design.letter;
        }
    }
    // The knight keeps its eye and nostril in the highlight group, but unpainted.
    const std::string knight = pieceSvg('n', false);
    const std::string highlight = knight.substr(knight.find("<g fill=\"url(#gwnh)\""));
    EXPECT_NE(highlight.find("<circle cx=\"55\" cy=\"31\" r=\"3.2\" fill=\"none\"/>"),
              std::string::npos);
    EXPECT_NE(highlight.find("<circle cx=\"71\" cy=\"47\" r=\"1.8\" fill=\"none\"/>"),
              std::string::npos);
}

TEST(PieceSvg, LookColourSetReachesTheDocuments) {
    // The first colour fills White and the second fills Black. The second is also White's detail
    // colour, and the third is Black's. The middle value of each side comes from none of the three
    // and is expected below as the stroke.
    const PieceColorSet set = pieceColorsFromLook("#e8f4ff", "#1c2f5c", "#9fd8ff");
    EXPECT_EQ(set.white, (PieceColor{"#e8f4ff", "#1d1a17", "#1c2f5c"}));
    EXPECT_EQ(set.black, (PieceColor{"#1c2f5c", "#07060a", "#9fd8ff"}));

    const std::string white = pieceSvg('n', false, set);
    // The stops use the same shares as the standard white set, 0.5 and 0.22, but start from the
    // new fill.
    EXPECT_EQ(stopColors(between(white, "id=\"gwn\"", "</linearGradient>")),
              (std::vector<std::string>{mixHex("#e8f4ff", "#ffffff", 0.5), "#e8f4ff",
                                        mixHex("#e8f4ff", "#000000", 0.22)}));
    EXPECT_NE(white.find("stroke=\"#1d1a17\""), std::string::npos);
    const std::string black = pieceSvg('n', true, set);
    EXPECT_NE(black.find("<circle cx=\"55\" cy=\"31\" r=\"3.2\" fill=\"#9fd8ff\""),
              std::string::npos);
    EXPECT_NE(black.find("stroke=\"#07060a\""), std::string::npos);
}

TEST(PieceSvg, ForeignTextNeverReachesTheDocument) {
    PieceColorSet set = PIECE_COLORS;
    // The quote would end the attribute and let the rest become markup if the value were copied as
    // it is.
    set.white.fill = "#fff\"/><script>x</script><x a=\"";
    set.white.detail = "red";
    const std::string svg = pieceSvg('p', false, set);
    EXPECT_EQ(svg.find("script"), std::string::npos);
    EXPECT_EQ(svg, pieceSvg('p', false));  // both replaced by the standard colours
    // A letter that names no piece gives an empty document.
    EXPECT_EQ(pieceSvg('x', false), "");
    EXPECT_EQ(pieceSvg(' ', true), "");
}

// Numbers come out with a decimal point whatever the process's locale (the interface sets
// the user's at start), e.g. the knight's eye at 3.2 units, never "3,2".
TEST(PieceSvg, DocumentsDoNotDependOnTheLocale) {
    // Taken before the locale changes, as the reference for the comparison at the end.
    const auto plain = pieceDocuments();
    std::string written = plain[2].second;  // "wn"
    // Makes sure the document holds a fraction at all, or the comparison would prove nothing about
    // decimal points.
    ASSERT_NE(written.find("3.2"), std::string::npos);

    // A decimal-comma locale: the system's German one, or a minimal one made here.
    bool comma = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
#ifndef _WIN32
    const std::string folder = testing::TempDir() + "hollmar-comma-locale";
    if (!comma) {
        std::filesystem::create_directories(folder);
        std::ofstream(folder + "/comma.src") << "LC_NUMERIC\ndecimal_point \"<U002C>\"\n"
                                                "thousands_sep \"<U002E>\"\ngrouping 3;3\n"
                                                "END LC_NUMERIC\n";
        const std::string make = "localedef -c -i '" + folder + "/comma.src' -f UTF-8 '" + folder +
                                 "/comma' >/dev/null 2>&1";
        (void)std::system(make.c_str());
        ::setenv("LOCPATH", folder.c_str(), 1);
        // LOCPATH tells the C library where to look for compiled locales and is needed for this
        // call only. Its result also covers a failed localedef, whose exit status is ignored.
        comma = std::setlocale(LC_NUMERIC, "comma") != nullptr;
        ::unsetenv("LOCPATH");
    }
#endif
    // A failed setlocale leaves the locale as it was, so there is nothing to restore before
    // skipping.
    if (!comma) GTEST_SKIP() << "no decimal-comma locale can be made here";
    char probe[16];
    // Proves that printf-style output really uses the comma now; otherwise equal documents could
    // just mean that nothing had changed.
    std::snprintf(probe, sizeof probe, "%g", 3.2);
    EXPECT_STREQ(probe, "3,2") << "the locale is in force";
    const auto localised = pieceDocuments();
    // The locale belongs to the whole process, so it is reset before the check and later tests
    // don't inherit the comma.
    std::setlocale(LC_NUMERIC, "C");
    EXPECT_EQ(localised, plain);
}

TEST(PieceSvg, TwelveDocumentsWhiteThenBlackPerLetter) {
    const auto docs = pieceDocuments();
    std::vector<std::string> keys;
    for (const auto& [key, text] : docs) {
        keys.push_back(key);
        EXPECT_FALSE(text.empty());
    }
    // The order is part of the contract: the locale test takes "wn" by its index 2.
    EXPECT_EQ(keys, (std::vector<std::string>{"wp", "bp", "wn", "bn", "wb", "bb", "wr", "br", "wq",
                                              "bq", "wk", "bk"}));
}

}  // namespace
}  // namespace hollmar
