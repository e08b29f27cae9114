#pragma once
// Semantic versions (semver.org 2.0.0): MAJOR.MINOR.PATCH, an optional pre-release after
// "-" and optional build metadata after "+". Numbers may be of any length; they are
// compared as numbers without ever being converted, so a huge one cannot overflow.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hollmar {

struct SemVer {
    std::string major, minor, patch;      // digits, no leading zero (except "0")
    std::vector<std::string> prerelease;  // dot-separated identifiers; empty: a release
    std::string build;                    // kept, never compared
};

// nullopt for anything that is not exactly a semantic version (no "v" prefix, no spaces).
std::optional<SemVer> parseSemVer(std::string_view text);

// Precedence: negative, 0 or positive. Build metadata is ignored, a pre-release ranks
// below its release, and pre-release identifiers compare numerically when both are
// numbers, a number below text, otherwise as ASCII; a longer list wins a tie.
int compareSemVer(const SemVer& a, const SemVer& b);

}  // namespace hollmar
