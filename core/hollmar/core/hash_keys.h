#pragma once
// The position hash's key tables. They come from one xorshift generator and are built
// at compile time, so every thread reads the same constant data without any set-up.
#include <array>
#include <cstdint>

namespace hollmar {

struct HashKeyTables {
    std::array<std::uint32_t, 2048> pieceH1{};  // index: piece code * 128 + square
    std::array<std::uint32_t, 2048> pieceH2{};
    std::uint32_t sideH1 = 0;  // black to move
    std::uint32_t sideH2 = 0;
    std::array<std::uint32_t, 16> castleH1{};  // index: castling-rights value
    std::array<std::uint32_t, 16> castleH2{};
    std::array<std::uint32_t, 8> epH1{};  // index: file of the en passant square
    std::array<std::uint32_t, 8> epH2{};
};

constexpr HashKeyTables makeHashKeyTables() {
    HashKeyTables t;
    std::uint32_t state = 0x9E3779B9u;
    auto draw = [&state] {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    };
    // The draw order fixes the values; changing it changes every stored hash.
    for (int i = 0; i < 2048; ++i) {
        t.pieceH1[i] = draw();
        t.pieceH2[i] = draw();
    }
    t.sideH1 = draw();
    t.sideH2 = draw();
    for (auto& k : t.castleH1) k = draw();
    for (auto& k : t.castleH2) k = draw();
    for (auto& k : t.epH1) k = draw();
    for (auto& k : t.epH2) k = draw();
    return t;
}

inline constexpr HashKeyTables HASH_KEYS = makeHashKeyTables();

inline constexpr const std::array<std::uint32_t, 2048>& PIECE_KEYS_H1 = HASH_KEYS.pieceH1;
inline constexpr const std::array<std::uint32_t, 2048>& PIECE_KEYS_H2 = HASH_KEYS.pieceH2;
inline constexpr std::uint32_t SIDE_KEY_H1 = HASH_KEYS.sideH1;
inline constexpr std::uint32_t SIDE_KEY_H2 = HASH_KEYS.sideH2;
inline constexpr const std::array<std::uint32_t, 16>& CASTLE_KEYS_H1 = HASH_KEYS.castleH1;
inline constexpr const std::array<std::uint32_t, 16>& CASTLE_KEYS_H2 = HASH_KEYS.castleH2;
inline constexpr const std::array<std::uint32_t, 8>& EP_KEYS_H1 = HASH_KEYS.epH1;
inline constexpr const std::array<std::uint32_t, 8>& EP_KEYS_H2 = HASH_KEYS.epH2;

static_assert(PIECE_KEYS_H1[0] == 0x510C4619u && PIECE_KEYS_H2[0] == 0xE02E553Eu);

}  // namespace hollmar
