/*
 * Pins down what the JSON helpers accept and return: which text is valid, how deep and how large
 * it may be, that field order survives a round trip, and which numbers count as whole within
 * bounds. The tests share no state. Tables pair inputs with expected answers, and their loops set
 * a trace so that a failure names its row.
 */
#include "hollmar/json/json_io.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>

namespace hollmar {
namespace {

// nested(3) gives "[[[]]]", which is valid JSON of exactly that depth in 2 * depth bytes.
std::string nested(int depth) {
    return std::string(depth, '[') + std::string(depth, ']');
}

TEST(JsonIo, ReadsJsonAndRejectsWhatIsNot) {
    const struct {
        std::string text;
        bool valid;
    } cases[] = {
        {R"({"a":[1,2.5,{"b":null,"c":"\u00e9"}],"d":true})", true},
        {"  42 ", true},
        {"", false},
        {"{", false},
        {"[1,]", false},
        {"{\"a\":1} trailing", false},
        {"\"\xff\xfe\"", false},  // not UTF-8
        {"NaN", false},
        {std::string("{\"a\":\0}", 7), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parseJson(c.text).has_value(), c.valid);
        EXPECT_EQ(parseOrderedJson(c.text).has_value(), c.valid);
    }
    EXPECT_EQ((*parseJson(R"({"a":[1,{"b":"x"}]})"))["a"][1]["b"], "x");
}

TEST(JsonIo, DepthIsBounded) {
    EXPECT_TRUE(parseJson(nested(JSON_MAX_DEPTH)));
    EXPECT_FALSE(parseJson(nested(JSON_MAX_DEPTH + 1)));
    // The object is a level of its own, so with JSON_MAX_DEPTH arrays inside it the text is one
    // level too deep.
    EXPECT_FALSE(parseJson(R"({"a":)" + nested(JSON_MAX_DEPTH) + "}"));
    EXPECT_FALSE(parseOrderedJson(nested(JSON_MAX_DEPTH + 1)));
    // Deep enough to overflow the stack in copy or dump if it were ever built.
    const std::string deep = nested(400000);
    // The byte limit is raised to the text's own size, so only the depth can be the reason for the
    // refusal.
    EXPECT_FALSE(parseJson(deep, {deep.size(), JSON_MAX_DEPTH}));
    EXPECT_FALSE(parseJson(std::string(JSON_MAX_BYTES, '[')));
    EXPECT_TRUE(parseJson(nested(3), {JSON_MAX_BYTES, 3}));
    EXPECT_FALSE(parseJson(nested(4), {JSON_MAX_BYTES, 3}));
}

TEST(JsonIo, SizeIsBounded) {
    // The two quotes count towards size, so size must be at least 2: text(101) is 99 letters in
    // quotes.
    const auto text = [](std::size_t size) { return '"' + std::string(size - 2, 'x') + '"'; };
    EXPECT_TRUE(parseJson(text(JSON_MAX_BYTES)));
    EXPECT_FALSE(parseJson(text(JSON_MAX_BYTES + 1)));
    EXPECT_FALSE(parseJson(text(101), {100, JSON_MAX_DEPTH}));
}

TEST(JsonIo, OrderedReadKeepsFieldOrderAndDumpNeverThrows) {
    // The keys are out of alphabetical order because nlohmann::json sorts its fields and would
    // write a before z. There are no spaces, since the dump is compared byte for byte.
    const std::string text = R"({"z":1,"a":{"y":2,"b":3}})";
    EXPECT_EQ(dumpJson(*parseOrderedJson(text)), text);
    // A string with invalid UTF-8 (built in code, never parsed) is written with U+FFFD.
    EXPECT_EQ(dumpJson(nlohmann::json(std::string("a\xff"))), "\"a\xef\xbf\xbd\"");
}

TEST(JsonIo, WholeNumbersWithinBounds) {
    using nlohmann::json;
    constexpr std::int64_t MAX = std::numeric_limits<std::int64_t>::max();
    constexpr std::int64_t MIN = std::numeric_limits<std::int64_t>::min();
    // The double 2 to the 63 is one more than MAX, yet MAX converted to double rounds up to that
    // same value, so a plain comparison of doubles would let it through.
    const struct {
        const char* what;
        json value;
        std::int64_t lo, hi;
        std::optional<std::int64_t> expected;
    } cases[] = {
        {"integer", json(-5), -10, 10, -5},
        {"both bounds count", json(10), 0, 10, 10},
        {"above", json(11), 0, 10, std::nullopt},
        {"below", json(-1), 0, 10, std::nullopt},
        {"float without a fraction", json(7.0), 0, 10, 7},
        {"fraction", json(2.5), 0, 10, std::nullopt},
        {"float out of range", json(1e300), 0, MAX, std::nullopt},
        {"two to the 63", json(9223372036854775808.0), 0, MAX, std::nullopt},
        {"least integer", json(MIN), MIN, 0, MIN},
        {"unsigned above", json(std::uint64_t(1) << 63), 0, MAX, std::nullopt},
        {"text", json("5"), 0, 10, std::nullopt},
        {"null", json(), 0, 10, std::nullopt},
        {"bool", json(true), 0, 10, std::nullopt},
        // Parsed text gives non-negative integers as unsigned: the lower bound holds there too.
        {"parsed zero below one", *parseJson("0"), 1, 10, std::nullopt},
        {"parsed within", *parseJson("3"), 1, 10, 3},
        {"parsed above", *parseJson("11"), 1, 10, std::nullopt},
        {"parsed negative", *parseJson("-3"), -5, 5, -3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(wholeIn(c.value, c.lo, c.hi), c.expected);
    }
}

}  // namespace
}  // namespace hollmar
