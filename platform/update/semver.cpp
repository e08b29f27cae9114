/*
 * Parses semantic versions into text parts and orders them without converting a number.
 * parseSemVer cuts from the back: build metadata, then pre-release, then the three core numbers.
 * compareSemVer relies on the parser having refused leading zeros, since it judges numbers by
 * their length first.
 */
#include "hollmar/update/semver.h"

#include <algorithm>

namespace hollmar {

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

bool isIdentifierChar(char c) {
    return isDigit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-';
}

// An empty text is not a number, although the loop finds nothing wrong with it.
bool allDigits(std::string_view s) {
    for (char c : s)
        if (!isDigit(c)) return false;
    return !s.empty();
}

// Accepts "0" and "10" but not "01".
bool isNumber(std::string_view s) {
    return allDigits(s) && (s.size() == 1 || s[0] != '0');
}

// Splits at '.', keeping empty parts so that "1..2" is refused.
std::vector<std::string> split(std::string_view s) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t dot = s.find('.', start);
        // Without a further dot the count is huge and substr clamps it to the rest. For "1." start
        // equals the size, which is still valid and gives an empty last part.
        parts.emplace_back(s.substr(start, dot - start));
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    return parts;
}

// Leading zeros are refused only when numbersStrict is set: "1.0.0-01" fails, while "1.0.0+01"
// passes.
bool validIdentifiers(const std::vector<std::string>& ids, bool numbersStrict) {
    for (const std::string& id : ids) {
        if (id.empty()) return false;
        for (char c : id)
            if (!isIdentifierChar(c)) return false;
        if (numbersStrict && allDigits(id) && !isNumber(id)) return false;
    }
    return true;
}

// Both are numbers without leading zeros: the longer is larger, else compare as text.
int compareNumbers(const std::string& a, const std::string& b) {
    // "10" beats "9" by length alone; with equal lengths, text order is number order.
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1);
}

}  // namespace

std::optional<SemVer> parseSemVer(std::string_view text) {
    SemVer v;
    // Build metadata must go first because it may contain "-": "1.0.0+a-b" has no pre-release.
    const std::size_t plus = text.find('+');
    if (plus != std::string_view::npos) {
        const std::string_view build = text.substr(plus + 1);
        if (!validIdentifiers(split(build), false)) return std::nullopt;
        v.build = std::string(build);
        text = text.substr(0, plus);
    }
    // Only the first "-" separates, so "1.0.0-x-y" has the pre-release "x-y". A bare "1.0.0-"
    // yields one empty identifier and is refused.
    const std::size_t dash = text.find('-');
    if (dash != std::string_view::npos) {
        v.prerelease = split(text.substr(dash + 1));
        if (!validIdentifiers(v.prerelease, true)) return std::nullopt;
        text = text.substr(0, dash);
    }
    const std::vector<std::string> core = split(text);
    if (core.size() != 3) return std::nullopt;
    for (const std::string& n : core)
        if (!isNumber(n)) return std::nullopt;
    v.major = core[0];
    v.minor = core[1];
    v.patch = core[2];
    return v;
}

int compareSemVer(const SemVer& a, const SemVer& b) {
    if (int c = compareNumbers(a.major, b.major)) return c;
    if (int c = compareNumbers(a.minor, b.minor)) return c;
    if (int c = compareNumbers(a.patch, b.patch)) return c;
    // With equal core numbers, 1.0.0 ranks above 1.0.0-rc.1, and two releases are equal.
    if (a.prerelease.empty() || b.prerelease.empty()) {
        if (a.prerelease.empty() == b.prerelease.empty()) return 0;
        return a.prerelease.empty() ? 1 : -1;
    }
    const std::size_t n = std::min(a.prerelease.size(), b.prerelease.size());
    for (std::size_t i = 0; i < n; ++i) {
        const std::string& x = a.prerelease[i];
        const std::string& y = b.prerelease[i];
        // So alpha.2 < alpha.10 as numbers, and alpha.1 < alpha.beta because a number ranks below
        // text.
        const bool xNum = allDigits(x), yNum = allDigits(y);
        int c = 0;
        if (xNum && yNum)
            c = compareNumbers(x, y);
        else if (xNum != yNum)
            c = xNum ? -1 : 1;
        else
            c = x < y ? -1 : (x == y ? 0 : 1);
        if (c) return c;
    }
    // All shared identifiers are equal here, so the longer list wins: alpha < alpha.1.
    if (a.prerelease.size() == b.prerelease.size()) return 0;
    return a.prerelease.size() < b.prerelease.size() ? -1 : 1;
}

}  // namespace hollmar
