#include "hollmar/games/openings.h"

#include <algorithm>
#include <cstdint>

#include "hollmar/games/opening_key.h"

namespace hollmar::games {
namespace {

struct OpeningName {
    const char* eco;
    const char* name;
};
struct OpeningPosition {
    std::uint64_t key;
    std::uint16_t name;
};

// Made at build time from the data set: NAMES, POSITIONS (sorted by key) and MIN_PIECES.
#include "opening_table.inc"

std::optional<Opening> find(std::uint64_t key) {
    const auto* end = POSITIONS + std::size(POSITIONS);
    const auto* it = std::lower_bound(
        POSITIONS, end, key, [](const OpeningPosition& p, std::uint64_t k) { return p.key < k; });
    if (it == end || it->key != key) return std::nullopt;
    const OpeningName& n = NAMES[it->name];
    return Opening{n.eco, n.name};
}

int pieces(const Position& pos) {
    int n = 0;
    for (int sq = 0; sq < 128; ++sq)
        if (onBoard(sq) && pos.b[sq]) ++n;
    return n;
}

}  // namespace

std::optional<Opening> openingAt(Position& pos) {
    return find(openingKey(pos));
}

std::optional<Opening> openingOf(std::string_view startFen, const std::vector<std::string>& moves) {
    Position pos(startFen);
    if (!pos.hasBothKings()) return std::nullopt;
    std::optional<Opening> last = openingAt(pos);
    int count = pieces(pos);
    for (const std::string& uci : moves) {
        const Move m = pos.fromUci(uci);
        if (!m || !pos.make(m)) break;
        if (moveFlags(m) & FLAG_CAPTURE) --count;
        // Captures are for good: once fewer pieces stand than in any named position, no
        // later position can have a name.
        if (count < MIN_PIECES) break;
        if (auto named = openingAt(pos)) last = named;
    }
    return last;
}

std::size_t openingPositions() {
    return std::size(POSITIONS);
}

std::size_t openingNames() {
    return std::size(NAMES);
}

}  // namespace hollmar::games
