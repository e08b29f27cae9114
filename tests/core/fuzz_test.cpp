// Seeded random input for the three entry points that read outside data: load, fromUci and
// san. Meant for the sanitizer build, where any read or write outside the board, the move
// lists or the history aborts the run. Deterministic: a failure names its seed and case.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

#include "hollmar/core/perft.h"
#include "hollmar/core/position.h"

namespace hollmar {
namespace {

constexpr std::uint32_t SEED = 20240611;

// Mostly FEN-like material, so that many texts get past the placement into the later fields,
// mixed with arbitrary bytes.
std::string randomText(std::mt19937& rng) {
    static const std::string ALPHABET = "pnbrqkPNBRQK12345678/ /wb-KQkqabcdefgh0123456789 \t";
    const int length = std::uniform_int_distribution<int>(0, 120)(rng);
    std::string text;
    for (int i = 0; i < length; ++i) {
        if (rng() % 8 == 0) {
            text += static_cast<char>(rng() & 0xFF);
        } else {
            text += ALPHABET[rng() % ALPHABET.size()];
        }
    }
    return text;
}

// A mangled copy of a real FEN: fields dropped, characters replaced or repeated.
std::string mutatedFen(std::mt19937& rng) {
    static const char* FENS[] = {
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
        "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
        "4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1",
    };
    std::string text = FENS[rng() % 5];
    const int edits = 1 + static_cast<int>(rng() % 6);
    for (int i = 0; i < edits && !text.empty(); ++i) {
        const std::size_t at = rng() % text.size();
        switch (rng() % 4) {
            case 0:
                text[at] = static_cast<char>(rng() & 0xFF);
                break;
            case 1:
                text.erase(at, 1 + rng() % 10);
                break;
            case 2:
                text.insert(at, std::string(1 + rng() % 20, text[at]));
                break;
            default:
                text.resize(at);
                break;
        }
    }
    return text;
}

void checkLoaded(const Position& pos, const std::string& text) {
    for (int sq = 0; sq < 128; ++sq) {
        if (!onBoard(sq)) {
            ASSERT_EQ(pos.b[sq], 0) << text;
        }
        ASSERT_GE(pos.b[sq], 0) << text;
        ASSERT_LE(pos.b[sq], 14) << text;
    }
    ASSERT_TRUE(onBoard(pos.kings[0]) && onBoard(pos.kings[1])) << text;
    ASSERT_TRUE(pos.ep == -1 || onBoard(pos.ep)) << text;
    // What fen() writes loads back to the same position.
    const Position again(pos.fen());
    ASSERT_EQ(again.fen(), pos.fen()) << text;
    ASSERT_EQ(again.h1, pos.h1) << text;
    ASSERT_EQ(again.h2, pos.h2) << text;
}

// Every entry point that reads moves, on a position that may break every invariant (no
// king, several kings, pawns on the back ranks, a stray en passant square).
void exercise(Position& pos, std::mt19937& rng, const std::string& text) {
    const Position before = pos;
    for (int i = 0; i < 4; ++i) pos.fromUci(randomText(rng).substr(0, 6));
    for (int i = 0; i < 4; ++i) pos.san(static_cast<Move>(rng() & 0x3FFFFF));
    for (Move m : pos.legal()) {
        ASSERT_EQ(pos.fromUci(Position::uci(m)), m) << text;
        ASSERT_FALSE(pos.san(m).empty()) << text;
    }
    pos.status();
    perftBulk(pos, 2);
    ASSERT_TRUE(pos == before) << text;
}

TEST(Fuzz, RandomTexts) {
    std::mt19937 rng(SEED);
    Position pos;
    for (int i = 0; i < 3000; ++i) {
        const std::string text = randomText(rng);
        pos.load(text);
        checkLoaded(pos, text);
        if (HasFatalFailure()) return;
        exercise(pos, rng, text);
        if (HasFatalFailure()) return;
    }
}

TEST(Fuzz, MutatedFens) {
    std::mt19937 rng(SEED + 1);
    Position pos;
    for (int i = 0; i < 3000; ++i) {
        const std::string text = mutatedFen(rng);
        pos.load(text);
        checkLoaded(pos, text);
        if (HasFatalFailure()) return;
        exercise(pos, rng, text);
        if (HasFatalFailure()) return;
    }
}

TEST(Fuzz, PlayedGamesWithRandomText) {
    // Random legal games, with random UCI text and move words thrown at each position.
    std::mt19937 rng(SEED + 2);
    for (int game = 0; game < 40; ++game) {
        Position pos;
        for (int ply = 0; ply < 200; ++ply) {
            const MoveList moves = pos.legal();
            if (moves.empty()) break;
            pos.fromUci(randomText(rng));
            pos.san(static_cast<Move>(rng()));
            const Move m = moves[static_cast<int>(rng() % moves.size())];
            ASSERT_FALSE(pos.san(m).empty());
            ASSERT_TRUE(pos.make(m));
        }
        while (!pos.hist.empty()) pos.undo();
        EXPECT_EQ(pos, Position());
    }
}

}  // namespace
}  // namespace hollmar
