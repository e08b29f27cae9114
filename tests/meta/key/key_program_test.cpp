// The player key inside the real program (offscreen), through the debug channel: made,
// shown and copied, kept protected across a restart, and typed keys refused.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTest>
#include <fstream>
#include <regex>

#include "test_program.h"

namespace hollmar {
namespace {

using nlohmann::json;
using testing::TestProgram;

// Searches the dumped screen for the text in its own JSON form, quotes and escapes included, so it
// must be a whole string there: a longer message that merely contains it does not match.
bool hasToast(TestProgram& program, const std::string& text) {
    const json screen = program.ask("screen");
    return screen.dump().find(json(text).dump()) != std::string::npos;
}

TEST(KeyProgram, KeyMadeShownCopiedAndKeptProtected) {
    TestProgram program;
    ASSERT_TRUE(program.startWithChannel());
    std::string key;
    {
        // Asking for the key must not turn it on: it stays off and blank until layer.makekey.
        const json before = program.ask("layer.key");
        ASSERT_EQ(before["ok"], true) << before.dump();
        EXPECT_EQ(before["keyOn"], false);
        EXPECT_EQ(before["key"], "");

        const json made = program.ask("layer.makekey");
        ASSERT_EQ(made["ok"], true) << made.dump();
        EXPECT_EQ(made["keyOn"], true);
        key = made["key"].get<std::string>();
        // Four groups of five from an alphabet without I, L, O and U, the letters that typed keys
        // have replaced.
        EXPECT_TRUE(std::regex_match(key, std::regex("ORV(-[0-9A-HJKMNP-TV-Z]{5}){4}"))) << key;

        ASSERT_EQ(program.ask("layer.copykey")["ok"], true);
        EXPECT_TRUE(hasToast(program, "Key copied. Keep it somewhere safe.") ||
                    hasToast(program, "Key selected: copy it with your device."));

        // "ok" says only that the command was carried out; the refusal shows in the toast alone.
        ASSERT_EQ(program.ask("layer.usekey ORV-12345")["ok"], true);
        EXPECT_TRUE(
            hasToast(program, "That does not look like a orvane key. It starts with ORV-."));
        ASSERT_EQ(program.ask("layer.usekey " + key)["ok"], true);
        EXPECT_TRUE(hasToast(program, "That is already this device's key."));

        // This build's service is an unreachable placeholder: the sync ends offline.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return program.ask("layer.key")["outcome"] == "offline"; }, 20000));
    }
    program.stop();

    // Back to the digits as an id holds them: ORV-01234-56789-ABCDE-FGHJK becomes
    // 0123456789abcdefghjk.
    std::string idDigits = key.substr(4);
    idDigits.erase(std::remove(idDigits.begin(), idDigits.end(), '-'), idDigits.end());
    for (char& c : idDigits) c = char(std::tolower(static_cast<unsigned char>(c)));
    ASSERT_EQ(idDigits.size(), 20u);
    // In write-ahead mode SQLite puts new writes in the -wal file first, so the database file
    // alone would not show everything written.
    for (const char* file : {"store.sqlite3", "store.sqlite3-wal"}) {
        std::ifstream in(program.dataFolder() / file, std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in), {}};
        EXPECT_EQ(bytes.find(idDigits), std::string::npos) << file;
        // The first group in capitals also catches a key stored as it is displayed, which the
        // lower-case search would miss.
        EXPECT_EQ(bytes.find(key.substr(4, 5)), std::string::npos) << file;
    }

    program.start();
    ASSERT_TRUE(program.openChannel());
    // The same key after a restart shows that the protected form on disk can be opened again.
    const json after = program.ask("layer.key");
    EXPECT_EQ(after["keyOn"], true);
    EXPECT_EQ(after["key"], key);
}

}  // namespace
}  // namespace hollmar
