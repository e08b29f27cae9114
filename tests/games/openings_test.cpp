// Opening names from the table made at build time: by position, the last named position of
// a game, transpositions found.
#include "hollmar/games/openings.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>

#include "hollmar/games/san.h"

namespace hollmar::games {
namespace {

// UCI moves of a line written in SAN ("1. e4 e5 2. Nf3").
std::vector<std::string> line(const std::string& san) {
    Position pos;
    std::vector<std::string> out;
    std::istringstream in(san);
    std::string token;
    while (in >> token) {
        if (token.back() == '.') continue;
        const SanMove m = readSan(pos, token);
        EXPECT_TRUE(m.move) << token;
        if (!m.move) break;
        out.push_back(Position::uci(m.move));
        pos.make(m.move);
    }
    return out;
}

std::string named(const std::string& san) {
    const auto o = openingOf(START_FEN, line(san));
    return o ? std::string(o->eco) + " " + std::string(o->name) : "";
}

TEST(OpeningsTest, NamesAGameByItsLastNamedPosition) {
    const std::pair<const char*, const char*> cases[] = {
        {"", ""},
        {"1. e4", "B00 King's Pawn Game"},
        {"1. e4 c5", "B20 Sicilian Defense"},
        {"1. e4 e5 2. Nf3 Nc6 3. Bc4", "C50 Italian Game"},
        {"1. e4 e5 2. Nf3 Nc6 3. Bc4 Bc5", "C50 Italian Game: Giuoco Piano"},
        {"1. e4 e5 2. Nf3 Nc6 3. Bb5 a6", "C70 Ruy Lopez: Morphy Defense"},
        // Moves past the book keep the last name found.
        {"1. e4 e6 2. d4 d5 3. Ke2 Ke7 4. Ke1 Ke8 5. Ke2", "C00 French Defense"},
        // Other move orders into the same positions.
        {"1. Nf3 Nc6 2. e4 e5 3. Bc4", "C50 Italian Game"},
        {"1. c4 e6 2. g3 Nf6 3. d4", "E00 Catalan Opening"},  // ends on a double step
        {"1. d4 d5 2. c4", "D06 Queen's Gambit"},
        {"1. f3 e5 2. g4 Qh4#", "A00 Barnes Opening: Fool's Mate"},
        {"1. h4",
         "A00 K\xC3\xA1"
         "das Opening"},
    };
    for (const auto& [san, name] : cases) EXPECT_EQ(named(san), name) << san;
}

TEST(OpeningsTest, TheTableHoldsTheWholeDataSet) {
    // Every line of the data set is a position of the table (no two reach the same one).
    std::size_t lines = 0;
    std::set<std::string> names;
    for (const char* volume : {"a", "b", "c", "d", "e"}) {
        std::ifstream in(std::string(HOLLMAR_OPENINGS_DIR) + "/" + volume + ".tsv");
        ASSERT_TRUE(in) << volume;
        std::string line;
        std::getline(in, line);  // the header
        while (std::getline(in, line)) {
            if (line.empty()) continue;
            ++lines;
            names.insert(line.substr(0, line.rfind('\t')));
        }
    }
    EXPECT_GT(lines, 3800u);
    EXPECT_EQ(openingPositions(), lines);
    EXPECT_EQ(openingNames(), names.size());
}

TEST(OpeningsTest, ASetUpStartAndUnplayableMovesAreHandled) {
    // A start that is already a named position keeps that name without moves.
    const std::string italian = "r1bqkbnr/pppp1ppp/2n5/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R b KQkq - 3 3";
    const auto o = openingOf(italian, {});
    ASSERT_TRUE(o);
    EXPECT_EQ(o->name, "Italian Game");
    // Moves that do not replay end the search where they stop.
    EXPECT_EQ(openingOf(START_FEN, {"e2e4", "e2e4", "c7c5"})->name, "King's Pawn Game");
    EXPECT_FALSE(openingOf("8/8/8/8/8/8/8/8 w - - 0 1", {"e2e4"}));
}

}  // namespace
}  // namespace hollmar::games
