#include "hollmar/shell/debug_channel.h"

#include <gtest/gtest.h>

#include <QLocalSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <stdexcept>

#ifdef _WIN32
#include <windows.h>
#endif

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

// Several clients at once: each instance of the pipe (or socket) answers its own client.
TEST(DebugChannel, AnswersClientsSideBySide) {
    QTemporaryDir dir;
    DebugChannel channel;
    channel.addCommand("echo", [](const nlohmann::json& r) -> nlohmann::json {
        return {{"echo", r.value("arg", "")}};
    });
    const QString name = dir.filePath(QStringLiteral("side.sock"));
    ASSERT_TRUE(channel.listen(name)) << channel.error().toStdString();
    // Each client is answered before the next connects (the channel offers the next
    // instance of its pipe from its event loop), and all stay connected side by side.
    QLocalSocket clients[3];
    auto echo = [](QLocalSocket& c, char letter) {
        c.write(QByteArray("echo ") + letter + '\n');
        if (!QTest::qWaitFor([&] { return c.canReadLine(); }, 5000)) return std::string();
        return nlohmann::json::parse(c.readLine().toStdString())["echo"].get<std::string>();
    };
    for (int i = 0; i < 3; ++i) {
        clients[i].connectToServer(name);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return clients[i].state() == QLocalSocket::ConnectedState; }, 5000))
            << i;
        EXPECT_EQ(echo(clients[i], char('a' + i)), std::string(1, char('a' + i)));
    }
    for (int i = 2; i >= 0; --i)
        EXPECT_EQ(echo(clients[i], char('x' + i)), std::string(1, char('x' + i)));
}

#ifdef _WIN32
// A pipe of the channel's name made first, as another account on the machine could: the
// channel does not join it (its commands would reach the other program) and says why.
TEST(DebugChannel, DoesNotListenOnAPipeMadeBySomeoneElse) {
    const QString name = QStringLiteral("hollmar-debug-test-%1").arg(GetCurrentProcessId());
    const std::wstring full = L"\\\\.\\pipe\\" + name.toStdWString();
    // Open to everyone (a null access list), as a careless or hostile program makes it.
    SECURITY_DESCRIPTOR open;
    InitializeSecurityDescriptor(&open, SECURITY_DESCRIPTOR_REVISION);
    SetSecurityDescriptorDacl(&open, TRUE, nullptr, FALSE);
    SECURITY_ATTRIBUTES everyone{sizeof everyone, &open, FALSE};
    HANDLE other = CreateNamedPipeW(full.c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE,
                                    PIPE_UNLIMITED_INSTANCES, 4096, 4096, 0, &everyone);
    ASSERT_NE(other, INVALID_HANDLE_VALUE);

    DebugChannel channel;
    EXPECT_FALSE(channel.listen(name));
    EXPECT_TRUE(channel.error().contains(QStringLiteral("exists already")))
        << channel.error().toStdString();
    EXPECT_TRUE(channel.serverPath().isEmpty());
    CloseHandle(other);

    // Once the name is free the channel takes it.
    ASSERT_TRUE(channel.listen(name)) << channel.error().toStdString();
    EXPECT_EQ(channel.serverPath(), QString::fromStdWString(full));
}
#endif

}  // namespace
}  // namespace hollmar
