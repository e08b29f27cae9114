#include "hollmar/shell/debug_channel.h"

#include <gtest/gtest.h>

#include <QLocalSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <stdexcept>

namespace hollmar {
namespace {

TEST(DebugChannel, ReadsJsonAndShortFormRequests) {
    const struct {
        const char* line;
        const char* expected;  // the request as JSON text; nullptr: refused
    } cases[] = {
        {"ping", R"({"cmd":"ping"})"},
        {"  screenshot /tmp/a b.png \r", R"({"arg":"/tmp/a b.png","cmd":"screenshot"})"},
        {R"({"cmd":"move","arg":"e2e4","id":7})", R"({"arg":"e2e4","cmd":"move","id":7})"},
        {R"({"cmd":3})", nullptr},
        {R"({"id":1})", nullptr},
        {R"({"cmd":"ping")", nullptr},
        {"", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const auto request = DebugChannel::parseRequest(c.line);
        if (!c.expected) {
            EXPECT_FALSE(request.has_value());
        } else {
            ASSERT_TRUE(request.has_value());
            EXPECT_EQ(request->dump(), c.expected);
        }
    }
}

// Commands are added by name; each line gets one answer line, in the order they finish.
TEST(DebugChannel, AnswersEachCommandOnItsOwnLine) {
    QTemporaryDir dir;
    DebugChannel channel;
    channel.addCommand("echo", [](const nlohmann::json& r) -> nlohmann::json {
        return {{"echo", r.value("arg", "")}};
    });
    channel.addCommand("refuse", [](const nlohmann::json&) -> nlohmann::json {
        return {{"error", "not now"}};
    });
    channel.addCommand("throw", [](const nlohmann::json& r) -> nlohmann::json {
        return {{"n", r.at("missing").get<int>()}};  // throws
    });
    channel.addAsyncCommand("later", [](const nlohmann::json&, DebugChannel::Reply reply) {
        QTimer::singleShot(30, [reply] {
            reply({{"done", true}});
            reply({{"twice", true}});  // a second answer is dropped
        });
    });
    const QString name = dir.filePath(QStringLiteral("debug.sock"));
    ASSERT_TRUE(channel.listen(name));
    EXPECT_FALSE(DebugChannel().listen(name));  // taken by a live channel

    QLocalSocket client;
    client.connectToServer(name);
    ASSERT_TRUE(client.waitForConnected(2000));
    client.write(
        "later\n{\"cmd\":\"echo\",\"arg\":\"hi\",\"id\":\"a\"}\nrefuse\nthrow\nnope\n{oops\n");
    std::vector<nlohmann::json> answers;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            while (client.canReadLine())
                answers.push_back(nlohmann::json::parse(client.readLine().toStdString()));
            return answers.size() >= 6;
        },
        5000));
    QTest::qWait(60);
    EXPECT_FALSE(client.canReadLine());
    ASSERT_EQ(answers.size(), 6u);
    EXPECT_EQ(answers[0], (nlohmann::json{{"ok", true}, {"echo", "hi"}, {"id", "a"}}));
    EXPECT_EQ(answers[1], (nlohmann::json{{"ok", false}, {"error", "not now"}}));
    EXPECT_EQ(answers[2]["ok"], false);
    EXPECT_EQ(answers[3], (nlohmann::json{{"ok", false}, {"error", "unknown command: nope"}}));
    EXPECT_EQ(answers[4], (nlohmann::json{{"ok", false}, {"error", "not a command"}}));
    EXPECT_EQ(answers[5], (nlohmann::json{{"ok", true}, {"done", true}}));
}

}  // namespace
}  // namespace hollmar
