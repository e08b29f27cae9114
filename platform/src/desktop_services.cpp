#include "hollmar/platform/desktop_services.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace hollmar {

namespace {

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r'))
        s.remove_prefix(1);
    while (!s.empty() &&
           (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
        s.remove_suffix(1);
    return s;
}

}  // namespace

bool isOpenableUrl(std::string_view address) {
    // Strict parsing, and no quiet clean-up: text with spaces or control characters around
    // a scheme is refused rather than repaired into something else.
    for (unsigned char c : address)
        if (c <= 0x20 || c == 0x7f) return false;
    const QUrl url(QString::fromUtf8(address.data(), qsizetype(address.size())), QUrl::StrictMode);
    if (!url.isValid() || url.isRelative()) return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        return !url.host().isEmpty();
    if (scheme == QLatin1String("mailto") || scheme == QLatin1String("tel"))
        return !url.path().isEmpty();
    return false;
}

bool open_url(const std::string& address) {
    if (!isOpenableUrl(address)) return false;
    return QDesktopServices::openUrl(QUrl(QString::fromStdString(address), QUrl::StrictMode));
}

bool writeClipboard(const std::string& text) {
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return false;
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard) return false;
    clipboard->setText(QString::fromStdString(text));
    return true;
}

std::optional<bool> reducedMotionFromKdeGlobals(std::string_view text) {
    bool inKde = false;
    while (!text.empty()) {
        const auto end = text.find('\n');
        std::string_view line = trim(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (line.empty() || line.front() == '#') continue;
        if (line.front() == '[') {
            inKde = line == "[KDE]";
            continue;
        }
        if (!inKde) continue;
        const auto eq = line.find('=');
        if (eq == std::string_view::npos || trim(line.substr(0, eq)) != "AnimationDurationFactor")
            continue;
        bool ok = false;
        const std::string_view value = trim(line.substr(eq + 1));
        const double factor =
            QString::fromUtf8(value.data(), qsizetype(value.size())).toDouble(&ok);
        if (!ok) return std::nullopt;
        return factor <= 0.0;  // "instant" animations
    }
    return std::nullopt;
}

std::optional<bool> reducedMotionFromGsettings(std::string_view output) {
    const std::string_view value = trim(output);
    if (value == "false") return true;
    if (value == "true") return false;
    return std::nullopt;
}

#ifndef _WIN32
// Windows reads its setting in windows/reduced_motion.cpp (no Qt needed there).
bool prefersReducedMotion() {
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    QFile kde(config + QStringLiteral("/kdeglobals"));
    if (kde.open(QIODevice::ReadOnly)) {
        const QByteArray text = kde.read(1 << 20);
        if (auto v = reducedMotionFromKdeGlobals(std::string_view(text.constData(), text.size())))
            return *v;
    }
    const QString gsettings = QStandardPaths::findExecutable(QStringLiteral("gsettings"));
    if (!gsettings.isEmpty()) {
        QProcess process;
        process.start(gsettings,
                      {QStringLiteral("get"), QStringLiteral("org.gnome.desktop.interface"),
                       QStringLiteral("enable-animations")});
        if (process.waitForFinished(1000) && process.exitStatus() == QProcess::NormalExit &&
            process.exitCode() == 0) {
            const QByteArray out = process.readAllStandardOutput();
            if (auto v = reducedMotionFromGsettings(std::string_view(out.constData(), out.size())))
                return *v;
        } else {
            process.kill();
            process.waitForFinished(200);
        }
    }
    return false;
}
#endif

}  // namespace hollmar
