#include "hollmar/core/board.h"

namespace hollmar {

std::string squareName(int square) {
    std::string name(2, ' ');
    name[0] = "abcdefgh"[square & 7];
    name[1] = static_cast<char>('1' + (square >> 4));
    return name;
}

int squareIndex(std::string_view text) {
    if (text.size() < 2) return -1;
    return (text[0] - 'a') + (text[1] - '1') * 16;
}

}  // namespace hollmar
