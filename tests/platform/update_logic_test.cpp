/*
 * Exercises the decisions an updater makes about a release: how versions are read and ordered,
 * which manifests and date-times are accepted, which download fits a platform, and whether a
 * minisign signature holds. The version, date and manifest tests feed literal strings to functions
 * and touch no files. The signature tests share a fixture that makes two keys and a file in a
 * scratch folder, signs there, then passes the base64 text through parsing and on to the file or
 * release check. Refusals come back as error text, and the tables match fragments of it, so
 * rewording a message can break a test.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "hollmar/update/date_time.h"
#include "hollmar/update/manifest.h"
#include "hollmar/update/minisign.h"
#include "hollmar/update/semver.h"
#include "minisign_tool.h"

namespace hollmar {
namespace {

TEST(SemVer, ParsesOnlyExactSemanticVersions) {
    // Leading zeros are fine in build metadata ("+001") though not in a pre-release number ("-01"
    // below). The last entry exceeds the 64-bit maximum of 18446744073709551615, so a parser that
    // fails on integer overflow would wrongly refuse it.
    for (const char* good : {"0.3.0", "1.2.3", "10.20.30", "1.0.0-alpha", "1.0.0-0.3.7",
                             "1.0.0-x.7.z.92", "1.0.0-x-y-z.--", "1.0.0+20130313144700",
                             "1.0.0-beta+exp.sha.5114f85", "1.0.0+001", "99999999999999999999.0.0"})
        EXPECT_TRUE(parseSemVer(good)) << good;
    // The whole string must match: a "v" prefix, surrounding spaces or a fourth number is refused,
    // not trimmed. Empty identifiers ("a..b", a bare "-" or "+") and non-ASCII letters fail too.
    for (const char* bad :
         {"",           "1",         "1.2",    "1.2.3.4", "v1.2.3",   " 1.2.3",     "1.2.3 ",
          "01.2.3",     "1.02.3",    "1.2.03", "1.2.3-",  "1.2.3-01", "1.2.3-a..b", "1.2.3+",
          "1.2.3+a..b", "1.2.3-a_b", "-1.2.3", "1.2.-3",  "1.2.3-é",  "latest"})
        EXPECT_FALSE(parseSemVer(bad)) << bad;
}

// The neighbours are picked to catch plain text comparison: "beta.2" must come before "beta.11",
// and 0.3.1 before 0.10.0. A numeric identifier ranks below a word ("alpha.1" before
// "alpha.beta"), and a pre-release below its release. The last major number is 2^64, which would
// wrap to 0 in 64 bits and sort first.
TEST(SemVer, OrdersAsSemverSays) {
    // Each is lower than the next.
    const std::vector<std::string> ascending = {"0.2.9",
                                                "0.3.0-alpha",
                                                "0.3.0-alpha.1",
                                                "0.3.0-alpha.beta",
                                                "0.3.0-beta",
                                                "0.3.0-beta.2",
                                                "0.3.0-beta.11",
                                                "0.3.0-rc.1",
                                                "0.3.0",
                                                "0.3.1",
                                                "0.10.0",
                                                "1.0.0",
                                                "2.0.0",
                                                "10.0.0",
                                                "18446744073709551616.0.0"};
    // Only adjacent pairs are compared, so a new version must be inserted at its exact rank.
    // Writing i + 1 < size() avoids the unsigned wrap that size() - 1 gives for an empty list.
    for (std::size_t i = 0; i + 1 < ascending.size(); ++i) {
        const auto a = parseSemVer(ascending[i]), b = parseSemVer(ascending[i + 1]);
        // Stops before the dereferences below if either string did not parse.
        ASSERT_TRUE(a && b) << ascending[i];
        EXPECT_LT(compareSemVer(*a, *b), 0) << ascending[i] << " < " << ascending[i + 1];
        // The swapped call catches a comparison that is right in one direction only. Just the sign
        // is checked, so the result need not be -1 or 1.
        EXPECT_GT(compareSemVer(*b, *a), 0) << ascending[i + 1] << " > " << ascending[i];
    }
    // Build metadata never counts.
    EXPECT_EQ(compareSemVer(*parseSemVer("0.3.0+win.7"), *parseSemVer("0.3.0")), 0);
    EXPECT_EQ(compareSemVer(*parseSemVer("0.3.0-rc.1+a"), *parseSemVer("0.3.0-rc.1+b")), 0);
}

TEST(DateTime, AcceptsRfc3339DateTimesOnly) {
    // Lower-case "t" and "z" count, as do a leap second (:60) and fractional seconds of several
    // digits.
    for (const char* good :
         {"2026-12-16T00:20:57Z", "2026-12-16t00:20:57z", "2024-02-29T23:59:59+01:00",
          "2026-06-30T23:59:60Z", "2026-01-01T00:00:00.123456-05:30", "0001-01-01T00:00:00Z"})
        EXPECT_TRUE(isRfc3339DateTime(good)) << good;
    // Days are checked against the calendar: 1900 divides by 100 but not by 400, so it has no 29
    // February, while 2024 above does. A zone is required, its offset needs a colon and an hour
    // below 24, and a decimal point needs digits after it.
    for (const char* bad :
         {"yesterday", "", "2026-12-16", "2026-12-16 00:20:57Z", "2026-12-16T00:20:57",
          "2026-13-01T00:00:00Z", "2026-00-01T00:00:00Z", "2026-02-29T00:00:00Z",
          "1900-02-29T00:00:00Z", "2026-04-31T00:00:00Z", "2026-12-16T24:00:00Z",
          "2026-12-16T00:60:00Z", "2026-12-16T00:00:61Z", "2026-12-16T00:00:00.Z",
          "2026-12-16T00:00:00+0100", "2026-12-16T00:00:00+24:00", "2026-12-16T00:00:00Zjunk",
          "26-12-16T00:00:00Z", "2026-12-16T00:00:00 Z"})
        EXPECT_FALSE(isRfc3339DateTime(bad)) << bad;
}

TEST(UpdateManifest, RefusesWhatCannotBeRead) {
    // The brackets balance, so the JSON is well formed and only its depth of 200 can be the reason
    // for refusal.
    const std::string deep = std::string(200, '[') + std::string(200, ']');
    struct Case {
        std::string text;
        std::string error;
    };
    // The notes of 1 << 20 (1048576) characters are also valid JSON, refused for size under the
    // same message as a syntax error. A wrong type counts as missing for version (4 gives "has no
    // version", "4" gives "not a semantic version"), but a numeric pub_date gets the same error as
    // a malformed one.
    const std::vector<Case> cases = {
        {"not json", "not readable JSON"},
        {R"({"version": "0.4.0")", "not readable JSON"},
        {R"({"version": "0.4.0", "notes": )" + deep + "}", "not readable JSON"},
        {std::string(R"({"version": "0.4.0", "notes": ")") + std::string(1 << 20, 'x') + "\"}",
         "not readable JSON"},
        {R"(["0.4.0"])", "not a JSON object"},
        {R"({"notes": "no version"})", "has no version"},
        {R"({"version": 4})", "has no version"},
        {R"({"version": "4"})", "not a semantic version"},
        {R"({"version": "v0.4.0"})", "not a semantic version"},
        {R"({"version": "0.4.0", "pub_date": "yesterday"})", "pub_date is not an RFC 3339"},
        {R"({"version": "0.4.0", "pub_date": 1765843200})", "pub_date is not an RFC 3339"},
        {R"({"version": "0.4.0", "platforms": []})", "platforms is not an object"},
    };
    for (const Case& c : cases) {
        const auto m = parseUpdateManifest(c.text);
        // The text is cut to 80 characters because one case is over a megabyte long.
        EXPECT_FALSE(m.ok()) << c.text.substr(0, 80);
        EXPECT_NE(m.error.find(c.error), std::string::npos) << m.error;
    }
    const auto m = parseUpdateManifest(
        R"({"version": "0.4.0-rc.1+b7", "notes": "n", "pub_date": "2026-12-16T00:20:57Z"})");
    ASSERT_TRUE(m.ok()) << m.error;
    // The version is kept as written, build metadata included, although ordering ignores that
    // part.
    EXPECT_EQ(m.value->version, "0.4.0-rc.1+b7");
    EXPECT_EQ(m.value->notes, "n");
    EXPECT_EQ(m.value->pubDate, "2026-12-16T00:20:57Z");
}

TEST(UpdateManifest, FindsTheDownloadByPlatformKeyThenTopLevel) {
    // Keys run from most to least specific, and the lookup follows this order, so swapping them
    // would change which entry wins.
    const auto windows = updatePlatformKeys("windows", "x86_64", "nsis");
    EXPECT_EQ(windows, (std::vector<std::string>{"windows-x86_64-nsis", "windows-x86_64"}));
    struct Case {
        std::string fields;  // after "version"
        std::string url;     // expected, or empty with `error`
        std::string error;
    };
    // The two entries have different URLs so that the result shows which one was chosen.
    const std::string e = R"({"url": "https://a/nsis", "signature": "s1"})";
    const std::string s = R"({"url": "https://a/short", "signature": "s2"})";
    const std::vector<Case> cases = {
        {R"("platforms": {"windows-x86_64-nsis": )" + e + R"(, "windows-x86_64": )" + s + "}",
         "https://a/nsis", ""},
        {R"("platforms": {"windows-x86_64": )" + s + "}", "https://a/short", ""},
        {R"("platforms": {"windows-x86_64": )" + s +
             R"(}, "url": "https://a/top", "signature": "t")",
         "https://a/short", ""},
        {R"("platforms": {"linux-x86_64": )" + s + R"(}, "url": "https://a/top", "signature": "t")",
         "https://a/top", ""},
        {R"("url": "https://a/top", "signature": "t")", "https://a/top", ""},
        {R"("platforms": {"darwin-aarch64": )" + s + "}", "",
         "no download for windows-x86_64-nsis"},
        {R"("platforms": {"windows-x86_64-nsis": {"signature": "s"}})", "", "has no url"},
        {R"("platforms": {"windows-x86_64-nsis": {"url": "https://a"}})", "", "has no signature"},
        {R"("platforms": {"windows-x86_64": {"url": 7, "signature": "s"}})", "", "has no url"},
        {R"("platforms": {"windows-x86_64": "https://a"})", "", "is not an object"},
        {R"("url": "https://a/top")", "", "has no signature"},
        {R"("signature": "t")", "", "has no url"},
    };
    for (const Case& c : cases) {
        const auto m = parseUpdateManifest(R"({"version": "0.4.0", )" + c.fields + "}");
        // Parsing must succeed even for the broken entries: faults inside a download are reported
        // by findUpdateDownload, not by parseUpdateManifest.
        ASSERT_TRUE(m.ok()) << c.fields << ": " << m.error;
        const auto d = findUpdateDownload(*m.value, windows);
        if (c.url.empty()) {
            EXPECT_FALSE(d.ok()) << c.fields;
            EXPECT_NE(d.error.find(c.error), std::string::npos) << c.fields << ": " << d.error;
        } else {
            ASSERT_TRUE(d.ok()) << c.fields << ": " << d.error;
            EXPECT_EQ(d.value->url, c.url);
        }
    }
}

// GoogleTest builds a new fixture for each test, and SetUp writes the file again, so a test may
// damage it without affecting the next.
class Minisign : public ::testing::Test {
  protected:
    void SetUp() override {
        key = test::MinisignKey::make(scratch.path(), "maker");
        other = test::MinisignKey::make(scratch.path(), "other");
        file = scratch.path() / "installer.exe";
        // Bigger than the reading chunk, so the prehash runs over several pieces.
        std::string bytes(200000, '\0');
        // The i / 7 term keeps the pattern from repeating every 256 bytes: byte 256 is 7936 + 36,
        // or 36 modulo 256, while byte 0 is 0. A piece hashed twice or out of place is then
        // likelier to show.
        for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = char(i * 31 + i / 7);
        test::writeFile(file, bytes);
    }

    // Empty when the signature text verifies the file under `setting`.
    std::string verify(const std::string& sigText, const std::string& setting) const {
        // The first failure wins, in the order key, signature text, file. A bad setting is
        // therefore reported even when the signature is good.
        auto k = parseMinisignPublicKey(setting);
        if (!k.ok()) return k.error;
        // Takes the plain signature text and encodes it here, since the parser expects the base64
        // form carried in the manifest.
        auto s = parseMinisignSignature(test::base64(sigText));
        if (!s.ok()) return s.error;
        return verifyMinisignFile(file, *s.value, *k.value);
    }

    test::ScratchFolder scratch;
    test::MinisignKey key, other;
    std::filesystem::path file;
};

TEST_F(Minisign, VerifiesTheRealToolsSignaturesAndRefusesTheLegacyAlgorithm) {
    // 152 base64 characters carry 112 to 114 bytes, more than a bare 42-byte minisign key, which
    // would take 56 characters.
    EXPECT_EQ(key.setting.size(), 152u);
    const std::string prehashed = key.sign(file);
    EXPECT_EQ(verify(prehashed, key.setting), "");
    // "Ed" signs the bytes themselves: refused however genuine, before any file is read.
    const auto legacy = parseMinisignSignature(test::base64(key.sign(file, true)));
    EXPECT_FALSE(legacy.ok());
    EXPECT_NE(legacy.error.find("legacy algorithm"), std::string::npos) << legacy.error;
    // CRLF line ends (a file that passed through a Windows editor) read the same.
    std::string crlf;
    // The trusted comment is itself signed, so a "\r" left at its end would make verification
    // fail.
    for (char c : prehashed) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    EXPECT_EQ(verify(crlf, key.setting), "");
}

TEST_F(Minisign, RefusesEveryTamperedPart) {
    const std::string good = key.sign(file);
    // Indexes start at 0: untrusted comment, signature, trusted comment, then the signature over
    // that comment. An index past the end throws from at().
    auto replaceLine = [](const std::string& sig, int index, const std::string& line) {
        std::vector<std::string> ls;
        std::istringstream in(sig);
        for (std::string l; std::getline(in, l);) ls.push_back(l);
        ls.at(index) = line;
        std::string out;
        for (const auto& l : ls) out += l + "\n";
        return out;
    };
    auto lineOf = [&](const std::string& sig, int index) {
        std::istringstream in(sig);
        std::string l;
        for (int i = 0; i <= index; ++i) std::getline(in, l);
        return l;
    };
    // The algorithm tag is the first two bytes of the signature line.
    auto retag = [&](const std::string& sig, const char* tag) {
        // The tag sits inside the base64, so the line is decoded, changed and encoded again; its
        // length stays the same and only the tag differs.
        std::string bytes = test::unbase64(lineOf(sig, 1));
        bytes.replace(0, 2, tag);
        return replaceLine(sig, 1, test::base64(bytes));
    };
    struct Case {
        std::string name;
        std::string sig;
        std::string setting;
        std::string error;
    };
    // The file's signature line is untouched, so only the check of the comment's own signature can
    // catch this.
    const std::string edited = replaceLine(good, 2, "trusted comment: hollmar 9.9.9");
    // Cut lengths are deliberate. 100 characters of the key are whole base64 groups and decode to
    // 75 bytes, too few for a key; 101 leave a stray character and fail as base64. Likewise 60
    // characters of the signature line decode to 45 bytes, short of a signature. An "ED" tag on a
    // legacy signature passes the tag check but fails verification, because the prehashed form
    // signs a hash instead of the bytes.
    const std::vector<Case> cases = {
        {"signed with another key", other.sign(file), key.setting, "signed with another key"},
        {"edited trusted comment", edited, key.setting, "trusted comment does not verify"},
        {"trusted comment removed", replaceLine(good, 2, "trusted comment: "), key.setting,
         "trusted comment does not verify"},
        {"wrong algorithm tag", retag(good, "EE"), key.setting, "unknown algorithm"},
        {"legacy tag on a prehashed signature", retag(good, "Ed"), key.setting,
         "legacy algorithm"},
        {"prehashed tag on a legacy signature", retag(key.sign(file, true), "ED"), key.setting,
         "signature does not verify"},
        {"truncated", good.substr(0, good.size() / 2), key.setting, "not a minisign signature"},
        {"short signature line", replaceLine(good, 1, lineOf(good, 1).substr(0, 60)), key.setting,
         "not a minisign signature"},
        {"no comment lines", lineOf(good, 1) + "\n", key.setting, "not a minisign signature"},
        {"empty public key", good, "", "no update public key"},
        {"public key not base64", good, "not*base64", "not base64"},
        {"public key of another format", good, test::base64("hello\nworld\n"),
         "not a minisign public key"},
        {"truncated public key", good, key.setting.substr(0, 100), "not a minisign public key"},
        {"public key cut mid-character", good, key.setting.substr(0, 101), "not base64"},
    };
    for (const Case& c : cases) {
        const std::string error = verify(c.sig, c.setting);
        // An accepted forgery returns an empty error, which contains none of the expected
        // fragments, so it fails here too.
        EXPECT_NE(error.find(c.error), std::string::npos) << c.name << ": " << error;
    }
    // The signature text in the manifest must itself be base64.
    EXPECT_FALSE(parseMinisignSignature("this is not base64!").ok());
    // 100 characters decode cleanly, so the refusal has to come from the incomplete text inside.
    EXPECT_FALSE(parseMinisignSignature(test::base64(good).substr(0, 100)).ok());

    // A flipped byte anywhere in the file.
    std::string bytes = test::readFile(file);
    bytes[bytes.size() / 2] ^= 0x01;
    // Must stay after the table, whose cases need the file as it was signed.
    test::writeFile(file, bytes);
    EXPECT_EQ(verify(good, key.setting), "the update's signature does not verify");
}

// The signed trusted comment must name this program and exactly the offered version; the
// check needs no download.
TEST_F(Minisign, TheTrustedCommentMustNameThisReleaseExactly) {
    struct Case {
        std::string comment;
        std::string error;  // a part of it; empty: accepted
    };
    // The version is compared as text, not by precedence: "0.4.0+build.7" is refused although
    // compareSemVer ignores build metadata. One space separates name and version, so a second
    // space fails, and the name is case-sensitive.
    const std::vector<Case> cases = {
        {"hollmar 0.4.0 hollmar-0.4.0-setup.exe timestamp:1797000000", ""},
        {"hollmar 0.4.0", ""},
        {"hollmar 0.3.1 hollmar-0.3.1-setup.exe timestamp:1797000000",
         "of version \"0.3.1\", not of the offered 0.4.0"},
        {"hollmar 0.4.0-rc.1 setup", "of version"},
        {"hollmar 0.4.0+build.7 setup", "of version"},
        {"hollmar 0.4.00 setup", "of version"},
        {"hollmar  0.4.0 setup", "of version"},
        {"hollmar v0.4.0 setup", "of version"},
        {"hollmar", "not of a release of this program"},
        {"hollmar0.4.0 setup", "not of a release of this program"},
        {"Hollmar 0.4.0 setup", "not of a release of this program"},
        {"othergame 0.4.0 setup", "not of a release of this program"},
        {"timestamp:1797000000\tfile:setup", "not of a release of this program"},  // minisign's own
    };
    const auto k = parseMinisignPublicKey(key.setting);
    ASSERT_TRUE(k.ok());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.comment);
        // The second argument selects the legacy algorithm, which the parser refuses, so it stays
        // false here.
        const auto s = parseMinisignSignature(test::base64(key.sign(file, false, c.comment)));
        ASSERT_TRUE(s.ok()) << s.error;
        const std::string error = checkMinisignRelease(*s.value, *k.value, "hollmar", "0.4.0");
        if (c.error.empty())
            EXPECT_EQ(error, "");
        else
            EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
    // A genuine comment cannot be moved onto another signature, nor signed by another key.
    const std::string right = key.sign(file, false, "hollmar 0.4.0 setup");
    const std::string wrong = key.sign(file, false, "hollmar 0.3.9 setup");
    std::istringstream in(right);
    std::vector<std::string> ls;
    for (std::string l; std::getline(in, l);) ls.push_back(l);
    std::istringstream in2(wrong);
    std::vector<std::string> ws;
    for (std::string l; std::getline(in2, l);) ws.push_back(l);
    // Takes the 0.4.0 comment but keeps the last line, which signs the 0.3.9 comment. The layout
    // is complete, so parsing succeeds and only the release check can refuse it.
    const std::string moved = ws[0] + "\n" + ws[1] + "\n" + ls[2] + "\n" + ws[3] + "\n";
    const auto m = parseMinisignSignature(test::base64(moved));
    ASSERT_TRUE(m.ok());
    EXPECT_NE(checkMinisignRelease(*m.value, *k.value, "hollmar", "0.4.0")
                  .find("trusted comment does not verify"),
              std::string::npos);
    const auto o = parseMinisignSignature(
        test::base64(other.sign(file, false, "hollmar 0.4.0 setup")));
    // Parsing knows no key, so a signature by the other key gets this far; the mismatch appears
    // once the release check is given the public key.
    ASSERT_TRUE(o.ok());
    EXPECT_NE(checkMinisignRelease(*o.value, *k.value, "hollmar", "0.4.0").find("another key"),
              std::string::npos);
}

}  // namespace
}  // namespace hollmar
