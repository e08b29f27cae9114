#pragma once
// What a review under way can show before it ends: the first look searches the positions from
// the last to the first, so once it has reached position `from`, every move from there on has
// a score before and after it, a drop and a mark. The rest of the review (the better moves
// searched on their own, the deeper looks) may still change them; the words, the better moves
// and the accuracies come with the finished review alone.
#include "hollmar/review/reviewer.h"

namespace hollmar {

// The review so far, its moves before look.from unscored and unmarked (provisional is set,
// knownFrom is look.from). Empty moves when the look does not fit the input.
GameReview provisionalReview(const ReviewInput& input, const FirstLook& look,
                             const ReviewOptions& options);

}  // namespace hollmar
