#pragma once
#include <functional>

namespace hollmar {

// A uniform random source giving values in [0, 1). Injected so tests can fix it.
using RandomSource = std::function<double()>;

}  // namespace hollmar
