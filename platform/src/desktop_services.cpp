/*
 * Connects the program to the desktop: it opens links of a few permitted kinds, writes text to the
 * clipboard and finds out whether the user wants less animation. Outside Windows, the motion
 * setting comes from KDE's settings file first and from the gsettings tool only when that file
 * gives no answer; with neither, motion is not reduced. The two text parsers do no I/O and return
 * nullopt for "not stated", which is what lets the next source be tried. That lookup exists in a
 * blocking form and in one that answers through a callback.
 */
#include "hollmar/platform/desktop_services.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QFile>
#include <QGuiApplication>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>
#include <memory>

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
    // Bytes from 0x80 up pass the loop above, so non-ASCII text is left for QUrl's strict parser
    // to judge.
    const QUrl url(QString::fromUtf8(address.data(), qsizetype(address.size())), QUrl::StrictMode);
    if (!url.isValid() || url.isRelative()) return false;
    const QString scheme = url.scheme().toLower();
    // A permitted scheme is not enough: a web address needs a host and the other two kinds need
    // something after the colon, so a bare "mailto:" is refused.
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
#ifdef _WIN32
    // Qt's clipboard would write the text alone, and the player key would go into the
    // clipboard history and, where it is on, the cloud clipboard.
    return writeClipboardOutOfHistory(text);
#else
    // The clipboard belongs to QGuiApplication. With no application object, or only a
    // QCoreApplication, the cast gives null and the call reports failure instead of touching it.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return false;
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard) return false;
    clipboard->setText(QString::fromStdString(text));
    return true;
#endif
}

std::optional<bool> reducedMotionFromKdeGlobals(std::string_view text) {
    bool inKde = false;
    while (!text.empty()) {
        const auto end = text.find('\n');
        std::string_view line = trim(text.substr(0, end));
        // The rest is cut off before any continue below, so the loop moves on for skipped lines
        // too; a last line without a newline leaves it empty and ends the loop.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (line.empty() || line.front() == '#') continue;
        if (line.front() == '[') {
            // Any other group header switches the flag off again, so a key of the same name in
            // another group is ignored.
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
        // The first matching key decides. A value that is no number counts as "not stated", while
        // "0" gives true and "0.5" gives false.
        if (!ok) return std::nullopt;
        return factor <= 0.0;  // "instant" animations
    }
    return std::nullopt;
}

std::optional<bool> reducedMotionFromGsettings(std::string_view output) {
    const std::string_view value = trim(output);
    // The tool prints whether animations are enabled, the opposite of the question asked here,
    // hence the swapped results.
    if (value == "false") return true;
    if (value == "true") return false;
    return std::nullopt;
}

#ifdef _WIN32
// Windows reads its setting in windows/reduced_motion.cpp (no Qt needed there), at once.
void readReducedMotion(QObject*, std::function<void(bool)> answer, int) {
    answer(prefersReducedMotion());
}
#else
namespace {

const QStringList GSETTINGS_ARGS = {QStringLiteral("get"),
                                    QStringLiteral("org.gnome.desktop.interface"),
                                    QStringLiteral("enable-animations")};
constexpr int GSETTINGS_WAIT_MS = 1000;

// KDE's settings file, when it says.
std::optional<bool> kdeReducedMotion() {
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    QFile kde(config + QStringLiteral("/kdeglobals"));
    if (!kde.open(QIODevice::ReadOnly)) return std::nullopt;
    // Reads at most 1 MiB (1 << 20 bytes), which bounds the memory used whatever the file's size;
    // a key beyond that point is not seen.
    const QByteArray text = kde.read(1 << 20);
    return reducedMotionFromKdeGlobals(std::string_view(text.constData(), text.size()));
}

}  // namespace

// The answer may come before this returns, when KDE's file decides or there is no tool or context
// to work with. Callers must have everything the callback uses ready before the call.
void readReducedMotion(QObject* context, std::function<void(bool)> answer, int waitMs) {
    if (const auto v = kdeReducedMotion()) {
        answer(*v);
        return;
    }
    const QString gsettings = QStandardPaths::findExecutable(QStringLiteral("gsettings"));
    if (gsettings.isEmpty() || !context) {
        answer(false);
        return;
    }
    // Starting the tool and waiting for it took tens of milliseconds off every start; the
    // answer comes back through the event loop instead.
    auto* process = new QProcess(context);
    // finish is copied into three handlers, so the flag is shared between the copies; a plain bool
    // captured by value would let each copy answer.
    auto answered = std::make_shared<bool>(false);
    // The tool is the context's child: taking the context down ends it, unanswered.
    auto finish = [process, answered, alive = QPointer<QObject>(context),
                   answer = std::move(answer)](std::optional<bool> v) {
        // The kill on timeout can still lead to a finished signal afterwards, and this drops that
        // second result. alive is already null while the context deletes its children, so no
        // answer reaches an owner being torn down.
        if (*answered || !alive) return;
        *answered = true;
        process->deleteLater();
        answer(v.value_or(false));
    };
    QObject::connect(process, &QProcess::finished, process,
                     [process, finish](int code, QProcess::ExitStatus status) {
                         if (status != QProcess::NormalExit || code != 0) return finish({});
                         const QByteArray out = process->readAllStandardOutput();
                         finish(reducedMotionFromGsettings(
                             std::string_view(out.constData(), std::size_t(out.size()))));
                     });
    QObject::connect(process, &QProcess::errorOccurred, process,
                     [finish](QProcess::ProcessError error) {
                         // A tool that never starts emits no finished signal, so it must be
                         // answered here. A crash does reach the finished handler and is caught
                         // there by its exit status.
                         if (error == QProcess::FailedToStart) finish({});
                     });
    QTimer::singleShot(waitMs, process, [process, finish] {
        process->kill();
        finish({});
    });
    // Started only after the handlers are connected, because a failed start may be reported from
    // within this call.
    process->start(gsettings, GSETTINGS_ARGS);
}

// Blocks the calling thread: up to 1000 ms for the tool, then up to 200 ms more for it to go away
// after being killed. Use readReducedMotion where an event loop is running and must not stall.
bool prefersReducedMotion() {
    if (const auto v = kdeReducedMotion()) return *v;
    const QString gsettings = QStandardPaths::findExecutable(QStringLiteral("gsettings"));
    if (!gsettings.isEmpty()) {
        QProcess process;
        process.start(gsettings, GSETTINGS_ARGS);
        if (process.waitForFinished(GSETTINGS_WAIT_MS) &&
            process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0) {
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
