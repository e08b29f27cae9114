// The hollmar program with its network settings taken from the environment instead of the
// build, for tests against a loopback HTTPS server: HOLLMAR_TEST_SERVICE (service base URL),
// HOLLMAR_TEST_CA (a PEM file trusted besides the system's CAs) and HOLLMAR_TEST_PUBKEY (the
// update public key setting). With HOLLMAR_TEST_SHOT set it writes the window to that PNG
// file once the rewards layer's update notice has been up for half a second.
#include <QTimer>
#include <QWidget>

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
    if (!shot.isEmpty()) {
        config.started = [shot](hollmar::MainWindow& window) {
            auto* poll = new QTimer(&window);
            QObject::connect(poll, &QTimer::timeout, &window, [&window, poll, shot] {
                if (!noticeShown(window)) return;
                poll->stop();
                QTimer::singleShot(500, &window,
                                   [&window, shot] { window.screenshot().save(shot); });
            });
            poll->start(50);
        };
    }
    return hollmar::runShell(argc, argv, std::move(config));
}
