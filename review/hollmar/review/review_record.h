#pragma once
// A finished review as it is kept beside its game: JSON text, read back without throwing.
// The scores of every position are kept, so the graph and the marks never need the engine
// again; the moves' texts come from the game itself.
#include <optional>
#include <string>
#include <string_view>

#include "hollmar/review/review.h"

namespace hollmar {

// Bumped when the review changes what it finds, so an old review can be told apart.
inline constexpr int REVIEW_RECORD_VERSION = 1;

std::string reviewToText(const GameReview& review, double winConstant);
// Nothing when the text is not a review (not JSON, fields missing or of the wrong kind,
// counts that do not match).
std::optional<GameReview> reviewFromText(std::string_view text);

}  // namespace hollmar
