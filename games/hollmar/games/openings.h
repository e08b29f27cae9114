#pragma once
// Opening names: a table made at build time from the opening data set (ECO code and name
// of 3,806 positions), looked up by position, so a line that transposes into a named
// position finds its name.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hollmar/core/position.h"

namespace hollmar::games {

struct Opening {
    std::string_view eco;   // "C50"
    std::string_view name;  // "Italian Game: Giuoco Piano"
};

// The name of this very position, if the table has one.
std::optional<Opening> openingAt(Position& pos);

// A game's opening: its moves played from the start, keeping the last position that has a
// name. Moves that do not replay end the search there.
std::optional<Opening> openingOf(std::string_view startFen, const std::vector<std::string>& moves);

// Number of positions and of distinct names in the table.
std::size_t openingPositions();
std::size_t openingNames();

}  // namespace hollmar::games
