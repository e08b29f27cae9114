// Build-time helper: turns the opening data set (TSV files of ECO code, name and the moves
// in SAN) into the table compiled into the games library: every named position's key (see
// opening_key.h) with its name, sorted for binary search.
//   hollmar-openings-table OUTPUT.inc a.tsv b.tsv ...
// A line whose moves do not replay stops the build: the data set is ours to keep right.
#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "hollmar/core/position.h"
#include "hollmar/games/opening_key.h"
#include "hollmar/games/san.h"

namespace {

using namespace hollmar;

// Replays every opening line from the starting position and writes the resulting keys and names as
// C++ arrays. Each input row is split into columns, its moves are played one by one, and the final
// position's key is stored with an index into the list of names. The maps remove duplicates and
// put the keys in order. Nothing is written until all the input has been read and checked, so a
// bad row leaves an earlier output file as it was.
std::string literal(const std::string& text) {
    std::string out = "\"";
    // Unsigned, so that a byte above 0x7f stays positive and gives a three-digit escape: 0xc3
    // becomes \303.
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c >= 0x7f) {
            char octal[8];
            // Always three digits, the most an octal escape can take, so a digit that follows in
            // the text is not read as part of it.
            std::snprintf(octal, sizeof octal, "\\%03o", c);
            out += octal;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

// Empty parts between separators are kept, but one after the last separator is not: a row with
// nothing in its third column yields two parts and is refused by main.
std::vector<std::string> split(const std::string& line, char sep) {
    std::vector<std::string> out;
    std::string part;
    std::istringstream in(line);
    while (std::getline(in, part, sep)) out.push_back(part);
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::cerr << "usage: hollmar-openings-table OUTPUT.inc FILE.tsv...\n";
        return 2;
    }
    std::vector<std::pair<std::string, std::string>> names;  // eco, name
    std::map<std::pair<std::string, std::string>, int> nameIndex;
    // Key to index in names. The map's ascending order is what sorts POSITIONS.
    std::map<std::uint64_t, int> positions;
    int minPieces = 32;
    int lines = 0;
    int transposed = 0;
    for (int a = 2; a < argc; ++a) {
        std::ifstream in(argv[a], std::ios::binary);
        if (!in) {
            std::cerr << "cannot read " << argv[a] << "\n";
            return 1;
        }
        std::string line;
        int number = 0;
        while (std::getline(in, line)) {
            ++number;
            if (!line.empty() && line.back() == '\r') line.pop_back();
            // Blank lines and the header are counted before being skipped, so the number in an
            // error message is the real line in that file.
            if (number == 1 || line.empty()) continue;  // the header
            const auto cols = split(line, '\t');
            if (cols.size() != 3) {
                std::cerr << argv[a] << ":" << number << ": not three columns\n";
                return 1;
            }
            Position pos;
            for (const std::string& token : split(cols[2], ' ')) {
                if (token.empty() || token.back() == '.') continue;  // move numbers
                const games::SanMove m = games::readSan(pos, token);
                // make also moves pos on, so the next token is read in the position after this
                // move.
                if (!m.move || !pos.make(m.move)) {
                    std::cerr << argv[a] << ":" << number << ": cannot play " << token << "\n";
                    return 1;
                }
            }
            const auto key = std::make_pair(cols[0], cols[1]);
            // If the pair is already known, emplace leaves it alone and returns the existing
            // entry, so it->second is the right index either way.
            auto [it, added] = nameIndex.emplace(key, static_cast<int>(names.size()));
            if (added) names.push_back(key);
            const std::uint64_t k = games::openingKey(pos);
            // Two lines reaching one position: the first (lower ECO code) names it.
            if (!positions.emplace(k, it->second).second) ++transposed;
            // Counts the pieces of the line's final position; the board array has 128 cells, and
            // onBoard picks out the real squares.
            int pieces = 0;
            for (int sq = 0; sq < 128; ++sq)
                if (onBoard(sq) && pos.b[sq]) ++pieces;
            minPieces = std::min(minPieces, pieces);
            ++lines;
        }
    }
    // Keeps every index within 16 bits.
    if (names.size() > 65535) {
        std::cerr << "too many names\n";
        return 1;
    }
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out << "// Made by hollmar-openings-table from the opening data set: " << lines << " lines, "
        << positions.size() << " positions, " << names.size() << " names.\n";
    out << "constexpr OpeningName NAMES[] = {\n";
    // Must follow the order of names, because POSITIONS refers to these entries by index.
    for (const auto& [eco, name] : names)
        out << "    {" << literal(eco) << ", " << literal(name) << "},\n";
    out << "};\nconstexpr OpeningPosition POSITIONS[] = {\n";
    // The stream stays in hex until told otherwise; without std::dec the index 26 would come out
    // as 1a.
    for (const auto& [key, name] : positions)
        out << "    {0x" << std::hex << key << std::dec << "ULL, " << name << "},\n";
    out << "};\nconstexpr int MIN_PIECES = " << minPieces << ";\n";
    // Closing flushes the buffer, so the test below also catches a write that fails only at the
    // end, as well as a file that never opened.
    out.close();
    if (!out) {
        std::cerr << "cannot write " << argv[1] << "\n";
        return 1;
    }
    std::cout << "opening table: " << lines << " lines, " << positions.size() << " positions ("
              << transposed << " reached by more than one line), " << names.size() << " names\n";
    return 0;
}
