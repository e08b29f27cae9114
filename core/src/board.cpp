#include "hollmar/core/board.h"

namespace hollmar {

std::string squareName(int square) {
    std::string name(2, ' ');
    name[0] = "abcdefgh"[square & 7];
    name[1] = static_cast<char>('1' + (square >> 4));
    return name;
}

int squareIndex(std::string_view text) {
    // Anything but a file letter and a rank digit is refused: the plain arithmetic would
    // alias "u1" onto e2 and turn text from outside into a real square.
    if (text.size() < 2 || text[0] < 'a' || text[0] > 'h' || text[1] < '1' || text[1] > '8')
        return -1;
    return (text[0] - 'a') + (text[1] - '1') * 16;
}

int pieceCount(std::string_view fen) {
    int count = 0;
    for (char c : fen.substr(0, fen.find(' '))) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) ++count;
    }
    return count;
}

}  // namespace hollmar
