// Seeded random and mangled PGN through the importer. Meant for the sanitizer build, where a
// read or write out of bounds aborts the run; everywhere it checks that whatever is read is
// a game the rules can replay. Deterministic: a failure names its seed and case.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "hollmar/games/pgn_reader.h"
#include "hollmar/games/pgn_writer.h"

namespace hollmar::games {
namespace {

// Each test seeds its own generator from this, with SEED, SEED + 1 and SEED + 2, so adding draws
// to one test leaves the cases of the others unchanged.
constexpr std::uint32_t SEED = 20261218;

// Between them the samples cover escaped quotes, nested variations, comments, castling, en
// passant, promotion, CRLF and several games in one text. The byte order mark stands in a literal
// of its own because a hex escape takes in every hex digit after it, and the text goes on with
// "1.d4".
const char* const SAMPLES[] = {
    "[Event \"F\"]\n[White \"A \\\"q\\\"\"]\n[Black \"B\"]\n[Result \"1-0\"]\n\n"
    "1. e4 e5 2. Nf3 Nc6 3. Bb5 {Ruy} a6 (3... Nf6 4. O-O (4. d3)) 4. Ba4 Nf6 5. O-O Be7 $1 "
    "6. Re1 b5 7. Bb3 d6 8. c3 O-O 9. h3 1-0\n",
    "[SetUp \"1\"]\n[FEN \"r3k2r/8/8/3pP3/8/8/8/R3K2R w KQkq d6 0 1\"]\n1. exd6 O-O-O 2. O-O Rxd6 "
    "3. Ra7 Rd1 4. Rxd1 *\n",
    "\xEF\xBB\xBF"
    "1.d4 d5 2.c4 dxc4 3.e3 b5 4.a4 c6 5.axb5 cxb5 6.Qf3 1-0\r\n\r\n"
    "% escape\r\n1. e4 c5; a comment\r\n2. Nf3 d6 3. d4 cxd4 4. Nxd4 Nf6 5. Nc3 a6 1/2-1/2\r\n",
    "1. f4 e5 2. fxe5 d6 3. exd6 Bxd6 4. Nf3 g5 5. h3 Bg3# 0-1\n1. e4 e5 2. Qh5 Nc6 3. Bc4 Nf6 "
    "4. Qxf7# 1-0\n[Variant \"Chess960\"]\n1. e4 *\n",
    "[FEN \"8/P7/8/8/8/8/6k1/4K3 w - - 0 1\"]\n1. a8=Q Kf3 2. Qa3+ Kg2 3. Qb2+ Kg1 *\n",
};

std::string mangle(std::mt19937& rng, std::string text) {
    static const std::string PIECES = "{}()[]\";%$!?.-=+#0123456789 \n\r\tNBRQKabcdefghxO*/\\";
    const int edits = 1 + static_cast<int>(rng() % 12);
    // An erase can empty the text, and the next edit would then take a remainder by zero, so the
    // loop stops early.
    for (int i = 0; i < edits && !text.empty(); ++i) {
        const std::size_t at = rng() % text.size();
        switch (rng() % 5) {
            case 0:
                text[at] = static_cast<char>(rng() & 0xFF);
                break;
            case 1:
                text[at] = PIECES[rng() % PIECES.size()];
                break;
            case 2:
                // The count may run past the end; erase then removes only what is left.
                text.erase(at, 1 + rng() % 20);
                break;
            case 3:
                // One character repeated 1 to 40 times, so a drawn "(" can open dozens of
                // variations at once.
                text.insert(at, std::string(1 + rng() % 40, PIECES[rng() % PIECES.size()]));
                break;
            default:
                // substr returns a separate string, so the insertion doesn't read from the text it
                // is shifting.
                text.insert(at, text.substr(rng() % text.size(), rng() % 60));
                break;
        }
    }
    return text;
}

std::string randomBytes(std::mt19937& rng) {
    std::string text(rng() % 400, '\0');
    for (char& c : text) c = static_cast<char>(rng() & 0xFF);
    return text;
}

// A failed ASSERT leaves only this function; the calling loop goes on with its next case.
void checkRead(const PgnRead& read, const std::string& text) {
    for (const PgnGame& g : read.games) {
        ASSERT_EQ(g.notes.size(), g.moves.size()) << text;
        ASSERT_EQ(g.san.size(), g.moves.size()) << text;
        // Every game kept replays from its start, and writes and reads back the same.
        const GameRecord r = importedRecord(g);
        // The SAN worked out from the record must match what the importer stored.
        ASSERT_EQ(sanMoves(r), g.san) << text;
        const PgnRead again = readPgn(writePgn(r));
        ASSERT_EQ(again.games.size(), 1u) << text << "\n" << writePgn(r);
        ASSERT_EQ(again.games[0].moves, g.moves) << text;
    }
    for (const PgnProblem& p : read.problems) ASSERT_FALSE(p.text().empty());
}

TEST(PgnFuzzTest, MangledGames) {
    std::mt19937 rng(SEED);
    std::size_t kept = 0;
    std::size_t refused = 0;
    for (int i = 0; i < 3000; ++i) {
        const std::string text = mangle(rng, SAMPLES[rng() % std::size(SAMPLES)]);
        SCOPED_TRACE(i);
        const PgnRead read = readPgn(text);
        checkRead(read, text);
        kept += read.games.size();
        // One text can add to both counts or add several games, so they need not sum to 3000.
        refused += static_cast<std::size_t>(read.skipped);
    }
    // The mangling reaches both sides: games that still read and games that do not.
    EXPECT_GT(kept, 1000u);
    // Both totals depend on the seed, the samples and the edits in mangle; changing any of these
    // can move them across the bounds.
    EXPECT_GT(refused, 1000u);
}

TEST(PgnFuzzTest, RandomBytes) {
    std::mt19937 rng(SEED + 1);
    for (int i = 0; i < 3000; ++i) {
        const std::string text = randomBytes(rng);
        SCOPED_TRACE(i);
        checkRead(readPgn(text), text);
    }
}

TEST(PgnFuzzTest, TightLimitsStillHold) {
    // The samples exceed these limits even before mangling: the first has 17 plies and four tags,
    // the fourth three games.
    PgnLimits tight;
    tight.maxLine = 40;
    tight.maxDepth = 2;
    tight.maxComment = 5;
    tight.maxGames = 2;
    tight.maxTags = 2;
    tight.maxTagValue = 3;
    tight.maxPlies = 6;
    std::mt19937 rng(SEED + 2);
    for (int i = 0; i < 2000; ++i) {
        const std::string text = mangle(rng, SAMPLES[rng() % std::size(SAMPLES)]);
        const PgnRead read = readPgn(text, tight);
        ASSERT_LE(read.games.size(), 2u);
        for (const PgnGame& g : read.games) {
            ASSERT_LE(g.moves.size(), 6u);
            ASSERT_LE(g.tags.size(), 2u);
            for (const Tag& t : g.tags) ASSERT_LE(t.value.size(), 3u);
            for (const MoveNote& n : g.notes) ASSERT_LE(n.comment.size(), 5u);
            // The intro is held to the same bound as a move's comment, maxComment.
            ASSERT_LE(g.intro.size(), 5u);
        }
    }
}

}  // namespace
}  // namespace hollmar::games
