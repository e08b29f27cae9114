#include "hollmar/json/json_io.h"

#include <gtest/gtest.h>

#include <string>

namespace hollmar {
namespace {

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
    EXPECT_FALSE(parseJson(R"({"a":)" + nested(JSON_MAX_DEPTH) + "}"));
    EXPECT_FALSE(parseOrderedJson(nested(JSON_MAX_DEPTH + 1)));
    // Deep enough to overflow the stack in copy or dump if it were ever built.
    const std::string deep = nested(400000);
    EXPECT_FALSE(parseJson(deep, {deep.size(), JSON_MAX_DEPTH}));
    EXPECT_FALSE(parseJson(std::string(JSON_MAX_BYTES, '[')));
    EXPECT_TRUE(parseJson(nested(3), {JSON_MAX_BYTES, 3}));
    EXPECT_FALSE(parseJson(nested(4), {JSON_MAX_BYTES, 3}));
}

TEST(JsonIo, SizeIsBounded) {
    const auto text = [](std::size_t size) { return '"' + std::string(size - 2, 'x') + '"'; };
    EXPECT_TRUE(parseJson(text(JSON_MAX_BYTES)));
    EXPECT_FALSE(parseJson(text(JSON_MAX_BYTES + 1)));
    EXPECT_FALSE(parseJson(text(101), {100, JSON_MAX_DEPTH}));
}

TEST(JsonIo, OrderedReadKeepsFieldOrderAndDumpNeverThrows) {
    const std::string text = R"({"z":1,"a":{"y":2,"b":3}})";
    EXPECT_EQ(dumpJson(*parseOrderedJson(text)), text);
    // A string with invalid UTF-8 (built in code, never parsed) is written with U+FFFD.
    EXPECT_EQ(dumpJson(nlohmann::json(std::string("a\xff"))), "\"a\xef\xbf\xbd\"");
}

}  // namespace
}  // namespace hollmar
