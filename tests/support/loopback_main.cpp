// The hollmar program with its network settings taken from the environment instead of the
// build, for tests against a loopback HTTPS server: HOLLMAR_TEST_SERVICE (service base URL),
// HOLLMAR_TEST_CA (a PEM file trusted besides the system's CAs) and HOLLMAR_TEST_PUBKEY (the
// update public key setting). With HOLLMAR_TEST_SHOT set it writes the window to that PNG
// file once the rewards layer's update notice has been up for half a second; with
// HOLLMAR_TEST_EVENTS set it appends "notice" to that file when the notice comes up and
// "gone" when it goes away again. With HOLLMAR_TEST_DEBUG_NEXT=1 it turns debug mode on in
// its store once started, for its next start: this start still checks for an update (debug
// mode skips the check), and the copy an update starts answers on the debug channel.
#include <QFile>
#include <QTimer>
#include <QWidget>
#include <memory>

#include "hollmar/game/game_controller.h"
#include "hollmar/platform/data_folder.h"
#include "hollmar/platform/sqlite_key_value_store.h"
#include "hollmar/shell/main_window.h"
#include "hollmar/shell/start.h"

namespace {

std::string env(const char* name) {
    return qEnvironmentVariable(name).toStdString();
}

// The rewards layer's full-window notice is up.
bool noticeShown(QWidget& window) {
    for (QWidget* w : window.findChildren<QWidget*>())
        if (w->isVisible() && QByteArray(w->metaObject()->className()).endsWith("::Notice"))
            return true;
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    hollmar::ShellConfig config;
    config.serviceBase = env("HOLLMAR_TEST_SERVICE");
    config.extraCaFile = env("HOLLMAR_TEST_CA");
    config.updatePublicKey = env("HOLLMAR_TEST_PUBKEY");
    const QString shot = qEnvironmentVariable("HOLLMAR_TEST_SHOT");
    const QString events = qEnvironmentVariable("HOLLMAR_TEST_EVENTS");
    const bool debugNext = qEnvironmentVariable("HOLLMAR_TEST_DEBUG_NEXT") == QLatin1String("1");
    if (!shot.isEmpty() || !events.isEmpty() || debugNext) {
        config.started = [shot, events, debugNext](hollmar::MainWindow& window) {
            if (debugNext) hollmar::SqliteKeyValueStore(hollmar::storeFile()).set(hollmar::DEBUG_KEY, "1");
            auto note = [events](const char* line) {
                QFile f(events);
                if (!events.isEmpty() && f.open(QIODevice::Append))
                    f.write(QByteArray(line) + '\n');
            };
            auto* poll = new QTimer(&window);
            auto shown = std::make_shared<bool>(false);
            QObject::connect(poll, &QTimer::timeout, &window, [&window, shot, note, shown] {
                if (noticeShown(window) == *shown) return;
                *shown = !*shown;
                note(*shown ? "notice" : "gone");
                if (*shown && !shot.isEmpty())
                    QTimer::singleShot(500, &window, [&window, shot] {
                        if (noticeShown(window)) window.screenshot().save(shot);
                    });
            });
            poll->start(50);
        };
    }
    return hollmar::runShell(argc, argv, std::move(config));
}
