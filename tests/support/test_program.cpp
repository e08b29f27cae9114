/*
 * Prepares a child process's environment, launches it and talks to it over a local socket, one
 * line out and one line of JSON back. The store, the data folder and the socket name all derive
 * from one temporary home, so test and child meet without passing anything else. The debug switch
 * is stored before the launch, and the channel must be open before the first ask or close.
 */
#include "test_program.h"

#include <QTest>

#include "build_settings.h"
#include "hollmar/platform/sqlite_key_value_store.h"
#include "hollmar/shell/debug_channel.h"

namespace hollmar::testing {

TestProgram::TestProgram(const std::optional<std::string>& debugSwitch) {
    if (debugSwitch) storeDebugSwitch(*debugSwitch);
    start();
}

bool TestProgram::storeDebugSwitch(const std::string& value) {
    // The store object lives only for this call, so the test no longer holds it when the program
    // starts.
    SqliteKeyValueStore store(dataFolder() / "store.sqlite3");
    return store.set("hollmar.debug", value);
}

void TestProgram::pointAt(const std::string& serviceBase, const QString& caFile) {
    executable_ = QStringLiteral(HOLLMAR_LOOPBACK_EXE);
    setEnv(QStringLiteral("HOLLMAR_TEST_SERVICE"), QString::fromStdString(serviceBase));
    setEnv(QStringLiteral("HOLLMAR_TEST_CA"), caFile);
}

void TestProgram::start(QProcess::ProcessChannelMode channels) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_DATA_HOME"), home_.path());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // Inserted last, so a value from setEnv wins over the inherited environment and the two
    // defaults above.
    env.insert(env_);
    process_.setProcessEnvironment(env);
    process_.setProcessChannelMode(channels);
    process_.start(executable_, {});
}

bool TestProgram::startWithChannel(int ms, QProcess::ProcessChannelMode channels) {
    if (!valid() || !storeDebugSwitch("1")) return false;
    start(channels);
    return openChannel(ms);
}

void TestProgram::stop() {
    channel_.abort();
    if (process_.state() == QProcess::NotRunning) return;
    process_.kill();
    process_.waitForFinished(5000);
}

// `ms` applies twice, to the answer and then to the exit, so the call can take up to double that.
bool TestProgram::close(int ms) {
    const nlohmann::json answer = ask("close", ms);
    // Null is ruled out first because value() throws on anything but an object.
    if (answer.is_null() || answer.value("ok", false) != true) return false;
    // It may have ended already while the answer was read (waitForFinished is then false).
    if (process_.state() != QProcess::NotRunning && !process_.waitForFinished(ms)) return false;
    return process_.exitStatus() == QProcess::NormalExit && process_.exitCode() == 0;
}

std::filesystem::path TestProgram::dataFolder() const {
    return std::filesystem::path(home_.path().toStdString()) / settings::IDENTIFIER;
}

QString TestProgram::socketName() const {
    return debugSocketName(dataFolder());
}

bool TestProgram::connect(QLocalSocket& socket, int ms) {
    const QString name = socketName();
    return QTest::qWaitFor(
        [&] {
            socket.connectToServer(name);
            return socket.waitForConnected(100);
        },
        ms);
}

bool TestProgram::openChannel(int ms) {
    // Drops any connection left from an earlier run, so the socket can connect again.
    channel_.abort();
    return connect(channel_, ms);
}

nlohmann::json TestProgram::ask(const std::string& line, int ms) {
    return testing::ask(channel_, line, ms);
}

nlohmann::json ask(QLocalSocket& socket, const std::string& line, int ms) {
    socket.write(QByteArray::fromStdString(line + "\n"));
    socket.flush();
    // Waiting for a whole line keeps the parser from seeing half an answer.
    if (!QTest::qWaitFor([&] { return socket.canReadLine(); }, ms)) return nullptr;
    return nlohmann::json::parse(socket.readLine().toStdString());
}

}  // namespace hollmar::testing
