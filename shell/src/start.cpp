#include "hollmar/shell/start.h"

#include <QApplication>
#include <QIcon>
#include <QSslCertificate>
#include <QWindow>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <stdexcept>

#include "build_settings.h"
#include "hollmar/game/game_controller.h"
#include "hollmar/platform/data_folder.h"
#include "hollmar/platform/data_protector.h"
#include "hollmar/platform/fonts.h"
#include "hollmar/platform/qt_http_client.h"
#include "hollmar/platform/qt_scheduler.h"
#include "hollmar/platform/qt_update_system.h"
#include "hollmar/platform/sqlite_key_value_store.h"
#include "hollmar/platform/system_clock.h"
#include "hollmar/shell/app_icon.h"
#include "hollmar/shell/debug_channel.h"
#include "hollmar/shell/main_window.h"
#include "hollmar/shell/shell_commands.h"
#include "hollmar/shell/shell_services.h"
#include "hollmar/shell/single_instance.h"

#ifdef _WIN32
#define NOMINMAX
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#endif

namespace hollmar {

namespace {

constexpr int KEEPALIVE_WAIT_MS = 3000;

// The program writes no log. Messages from Qt are held back while the program starts, so
// that a failure can say what led to it, and dropped once the window is up.
std::mutex messagesMutex;
std::deque<std::string> startMessages;
bool started = false;

void onQtMessage(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtFatalMsg) {
        std::string description = message.toStdString();
        {
            std::lock_guard lock(messagesMutex);
            for (const std::string& earlier : startMessages) description += "\n" + earlier;
        }
        reportStartFailure(description);
        std::_Exit(1);  // Qt would abort() after a fatal message
    }
    if (type == QtWarningMsg || type == QtCriticalMsg) {
        std::lock_guard lock(messagesMutex);
        if (started) return;
        startMessages.push_back(message.toStdString());
        if (startMessages.size() > 8) startMessages.pop_front();
    }
}

int run(int argc, char** argv, const ShellConfig& config) {
    QApplication::setApplicationName(QStringLiteral("hollmar"));
    QApplication::setApplicationVersion(QString::fromLatin1(settings::VERSION));
    QApplication::setDesktopFileName(QString::fromLatin1(settings::IDENTIFIER));
#ifdef Q_OS_LINUX
    // On X11 Qt hands the window's pixels to the X server in shared memory, and before it
    // paints pixels it has handed over it waits for the server to have read them: a round
    // trip on nearly every frame of the particles, whose repaints overlap from frame to
    // frame. Sent over the connection instead, a frame's few small rectangles cost less;
    // a whole-window repaint (a change of screen) costs a few milliseconds more.
    if (!qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM")) qputenv("QT_XCB_NO_MITSHM", "1");
#endif
    QApplication app(argc, argv);
    app.setWindowIcon(programIcon());

    // One copy per user session, decided before the store is opened: a second start shows
    // the running copy's window and ends here.
    SingleInstance single(userDataFolder());
    if (single.claim() == SingleInstance::Claim::Another) return 0;

    SqliteKeyValueStore store(storeFile());
    const AppFonts fonts = loadAppFonts();
    QtScheduler scheduler;
    const WebService web(config.serviceBase, config.siteOrigin);
    HttpClientConfig httpConfig;
    httpConfig.serviceBase = config.serviceBase;
    httpConfig.siteOrigin = config.siteOrigin;
    if (!config.extraCaFile.empty())
        httpConfig.extraCaCertificates +=
            QSslCertificate::fromPath(QString::fromStdString(config.extraCaFile));
    if (!config.extraCaPem.empty())
        httpConfig.extraCaCertificates +=
            QSslCertificate::fromData(QByteArray::fromStdString(config.extraCaPem), QSsl::Pem);
    QtHttpClient http(httpConfig);
    SystemClock clock;
    DataProtector protector(userDataFolder());
    QtUpdateSystem updateSystem;
    SelfUpdateConfig updateConfig;
    updateConfig.publicKey = config.updatePublicKey;
    SelfUpdate selfUpdate(http, scheduler, updateSystem, web, updateConfig);

    MainWindow window;
    window.showCentred();
    if (!window.windowHandle()) throw std::runtime_error("the window could not be created");
    window.activateWindow();
    single.onShow([&window] {
        if (window.isMinimized())
            window.showNormal();
        else
            window.show();
        window.raise();
        window.activateWindow();
    });

    const bool debugMode = store.get(DEBUG_KEY) == "1";
    std::unique_ptr<DebugChannel> debug;
    if (debugMode) {
        debug = std::make_unique<DebugChannel>();
        addShellCommands(*debug, window);
        if (!debug->listen(debugSocketName(userDataFolder()))) {
            // Debug mode only: whoever turned it on wants to know why nothing answers.
            std::fprintf(stderr, "hollmar: the debug channel is not listening: %s\n",
                         debug->error().toLocal8Bit().constData());
            std::fflush(stderr);
            debug.reset();
        }
    }

    ShellServices services{window,    store, scheduler, http,       clock,
                           protector, web,   fonts,     debug.get()};
    services.update = &selfUpdate;
    startInterface(services);
    if (config.started) config.started(window);
    {
        std::lock_guard lock(messagesMutex);
        started = true;
        startMessages.clear();
    }
    const int code = app.exec();
    // A sync sent as the window closed may still finish, but the program never lingers
    // more than a few seconds for it.
    http.waitForKeepAlive(KEEPALIVE_WAIT_MS);
    return code;
}

}  // namespace

void reportStartFailure(const std::string& description) {
    std::fprintf(stderr, "%s: %s\n", START_FAILURE_MESSAGE, description.c_str());
    std::fflush(stderr);
#ifdef _WIN32
    // Started from the desktop, a Windows program has no standard error: the player gets
    // the message in a box instead.
    const HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
    if (err == nullptr || err == INVALID_HANDLE_VALUE) {
        const std::string text = std::string(START_FAILURE_MESSAGE) + ": " + description;
        const int n = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, nullptr, 0);
        std::wstring wide(n > 0 ? n : 1, L'\0');
        MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, wide.data(), n);
        MessageBoxW(nullptr, wide.c_str(), L"hollmar", MB_OK | MB_ICONERROR);
    }
#endif
}

int runShell(int argc, char** argv, ShellConfig config) {
    qInstallMessageHandler(onQtMessage);
    try {
        return run(argc, argv, config);
    } catch (const std::exception& e) {
        reportStartFailure(e.what());
    } catch (...) {
        reportStartFailure("unknown error");
    }
    return 1;
}

}  // namespace hollmar
