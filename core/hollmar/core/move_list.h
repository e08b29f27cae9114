#pragma once
// A fixed-capacity list of move words, filled by Position::gen without allocating.
#include <cstddef>

#include "hollmar/core/board.h"

namespace hollmar {

class MoveList {
  public:
    // Far more than any position reachable in play needs (at most 218 legal moves). The
    // generator stops adding pieces' moves before the list could overflow, so boards loaded
    // from arbitrary text can never write past the end.
    static constexpr int CAPACITY = 384;

    void push_back(Move m) { moves_[size_++] = m; }
    void clear() { size_ = 0; }
    void resize(int n) { size_ = n; }  // only to shrink
    int size() const { return size_; }
    bool empty() const { return size_ == 0; }
    Move operator[](int i) const { return moves_[i]; }
    Move& operator[](int i) { return moves_[i]; }
    Move* begin() { return moves_; }
    Move* end() { return moves_ + size_; }
    const Move* begin() const { return moves_; }
    const Move* end() const { return moves_ + size_; }
    bool contains(Move m) const {
        for (int i = 0; i < size_; ++i)
            if (moves_[i] == m) return true;
        return false;
    }

  private:
    Move moves_[CAPACITY];  // left uninitialised on purpose: lists live on hot stack frames
    int size_ = 0;
};

}  // namespace hollmar
