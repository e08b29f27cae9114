// Reading SAN leniently, and the strict reading of a set-up position.
#include <gtest/gtest.h>

#include "hollmar/games/fen_check.h"
#include "hollmar/games/san.h"

namespace hollmar::games {
namespace {

struct SanCase {
    const char* fen;
    const char* san;
    const char* uci;  // "" with an error
    SanError error;
};

TEST(SanTest, ReadsTheWaysPeopleWriteMoves) {
    const char* START = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
    const char* KIWI = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";
    const char* ROOKS = "4k3/8/8/8/8/8/8/R3K2R w KQ - 0 1";
    const char* PROMO = "1n2k3/P7/8/8/8/8/8/4K3 w - - 0 1";
    const char* KNIGHTS = "4k3/8/8/2N5/6N1/8/8/2N1K3 w - - 0 1";
    const char* EP = "4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1";
    const SanCase cases[] = {
        {START, "e4", "e2e4", SanError::None},
        {START, "Nf3", "g1f3", SanError::None},
        {START, "Nf3+!?", "g1f3", SanError::None},
        {START, "g1f3", "g1f3", SanError::None},  // squares, as some programs write
        {START, "e2-e4", "e2e4", SanError::None},
        {START, "e5", "", SanError::Illegal},
        {START, "Ke2", "", SanError::Illegal},
        {START, "Nf9", "", SanError::Unreadable},
        {START, "hello", "", SanError::Unreadable},
        {START, "O-O", "", SanError::Illegal},
        {ROOKS, "O-O", "e1g1", SanError::None},
        {ROOKS, "0-0-0", "e1c1", SanError::None},
        {ROOKS, "Kg1", "", SanError::Illegal},  // castling is written as castling
        {ROOKS, "Rd1", "a1d1", SanError::None},
        {ROOKS, "Rf1", "h1f1", SanError::None},
        {KIWI, "Bxa6", "e2a6", SanError::None},
        {KIWI, "Nxd7", "e5d7", SanError::None},
        {KIWI, "dxe6", "d5e6", SanError::None},
        {KIWI, "de6", "d5e6", SanError::None},  // capture sign left out
        {KIWI, "Nb5", "c3b5", SanError::None},
        {KNIGHTS, "Nb3", "", SanError::Ambiguous},
        {KNIGHTS, "Ncb3", "", SanError::Ambiguous},  // both on the c-file
        {KNIGHTS, "N1b3", "c1b3", SanError::None},
        {KNIGHTS, "Nc5b3", "c5b3", SanError::None},
        {KNIGHTS, "Ne3", "g4e3", SanError::None},
        {PROMO, "a8=Q", "a7a8q", SanError::None},
        {PROMO, "a8N", "a7a8n", SanError::None},
        {PROMO, "axb8=R+", "a7b8r", SanError::None},
        {PROMO, "a8", "", SanError::Illegal},  // a promotion must say to what
        {EP, "exd6", "e5d6", SanError::None},
        {EP, "exd6e.p.", "e5d6", SanError::None},
        {START, "", "", SanError::Unreadable},
        {START, "e4e4e4e4e4e4e4e4e4e4", "", SanError::Unreadable},
    };
    for (const SanCase& c : cases) {
        Position pos(c.fen);
        const SanMove m = readSan(pos, c.san);
        EXPECT_EQ(m.error, c.error) << c.fen << " " << c.san;
        EXPECT_EQ(m.move ? Position::uci(m.move) : std::string(), c.uci) << c.fen << " " << c.san;
    }
}

struct FenCase {
    const char* text;
    const char* fen;  // "" when refused
    bool variant;
};

TEST(FenCheckTest, TakesPlayablePositionsAndExplainsTheRest) {
    const FenCase cases[] = {
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
         "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", false},
        // Clocks left out get their defaults; spaces around are fine.
        {"  4k3/8/8/8/8/8/8/4K3 b - - ", "4k3/8/8/8/8/8/8/4K3 b - - 0 1", false},
        // Rights without king or rook at home are dropped, and an en passant square no pawn
        // could have passed.
        {"4k3/8/8/8/8/8/8/4K3 w KQkq e6 0 1", "4k3/8/8/8/8/8/8/4K3 w - - 0 1", false},
        {"r3k2r/8/8/8/8/8/8/R3K2R w qkQK - 0 1", "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", false},
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", false},
        // Shuffled back ranks with castling rights: Chess960.
        {"bqnbrkrn/pppppppp/8/8/8/8/PPPPPPPP/BQNBRKRN w KQkq - 0 1", "", true},
        {"bqnbrkrn/pppppppp/8/8/8/8/PPPPPPPP/BQNBRKRN w GEge - 0 1", "", true},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBN w KQkq - 0 1", "", false},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNRR w KQkq - 0 1", "", false},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP w KQkq - 0 1", "", false},
        {"4k3/8/8/8/8/8/8/8 w - - 0 1", "", false},     // no white king
        {"4k3/8/8/8/8/8/8/3KK3 w - - 0 1", "", false},  // two
        {"P3k3/8/8/8/8/8/8/4K3 w - - 0 1", "", false},  // pawn on the last rank
        {"4k3/8/8/8/8/8/8/4K2R b - - 0 1", "4k3/8/8/8/8/8/8/4K2R b - - 0 1", false},
        {"4k2R/8/8/8/8/8/8/4K3 w - - 0 1", "", false},  // black in check, white to move
        {"4k3/8/8/8/8/8/8/4K3 x - - 0 1", "", false},
        {"hello world", "", false},
        {"", "", false},
    };
    for (const FenCase& c : cases) {
        const FenCheck check = checkFen(c.text);
        EXPECT_EQ(check.ok ? check.fen : std::string(), c.fen) << c.text;
        EXPECT_EQ(check.variant, c.variant) << c.text;
        if (!check.ok) {
            EXPECT_FALSE(check.error.empty()) << c.text;
        }
    }
}

}  // namespace
}  // namespace hollmar::games
