#include "hollmar/platform/qt_update_system.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStringList>
#include <QTemporaryDir>
#include <utility>

#include "hollmar/platform/data_folder.h"
#include "hollmar/platform/remove_tree.h"

#ifndef _WIN32
#include <unistd.h>
#endif

namespace hollmar {

namespace {

const QString FOLDER_PREFIX = QStringLiteral("hollmar-update-");

}  // namespace

QtUpdateSystem::QtUpdateSystem(QString parent, Exit exit)
    : parent_(parent.isEmpty()
                  ? QString::fromStdU16String((userDataFolder() / "update").u16string())
                  : std::move(parent)),
      exit_(std::move(exit)) {
    if (!exit_) exit_ = [](int code) { QCoreApplication::exit(code); };
}

std::filesystem::path QtUpdateSystem::makePrivateFolder() {
    // The data folder is the player's own; "update" is made in it the first time.
    if (!QDir().mkpath(parent_)) return {};
#ifndef _WIN32
    QFile::setPermissions(parent_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
#endif
    QTemporaryDir dir(parent_ + QLatin1Char('/') + FOLDER_PREFIX + QStringLiteral("XXXXXX"));
    if (!dir.isValid()) return {};
    dir.setAutoRemove(false);  // the installer runs from it after the program has ended
    return std::filesystem::path(dir.path().toStdU16String());
}

std::string QtUpdateSystem::startInstaller(const std::filesystem::path& program,
                                           const std::vector<std::string>& arguments) {
    // Through UTF-16, so a user folder with non-ASCII letters survives on Windows.
    const QString path = QString::fromStdU16String(program.u16string());
    // Downloads arrive without the execute permission; only the owner may run it.
    if (!QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
        return "its permissions cannot be set";
    QStringList args;
    for (const std::string& a : arguments) args << QString::fromStdString(a);
    QProcess process;
    process.setProgram(path);
    process.setArguments(args);
    process.setWorkingDirectory(QFileInfo(path).absolutePath());
    if (!process.startDetached()) return process.errorString().toStdString();
    return {};
}

void QtUpdateSystem::exitProgram(int code) {
    exit_(code);
}

void QtUpdateSystem::removeLeftovers() {
    // Only names QTemporaryDir makes from our template.
    static const QRegularExpression name(QStringLiteral("^hollmar-update-[A-Za-z0-9]{6}$"));
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-LEFTOVER_AGE_S);
    const QFileInfoList found = QDir(parent_).entryInfoList(
        {FOLDER_PREFIX + QLatin1Char('*')},
        QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QFileInfo& info : found) {
        if (info.isSymLink() || !info.isDir() || !name.match(info.fileName()).hasMatch()) continue;
#ifndef _WIN32
        if (info.ownerId() != ::getuid()) continue;  // a shared temporary folder
#endif
        if (info.lastModified().toUTC() > before) continue;
        // On Windows an installer still running keeps its file; what stays goes next time.
        // (QDir::removeRecursively would go through a junction inside.)
        removeTree(std::filesystem::path(info.absoluteFilePath().toStdU16String()));
    }
}

void QtUpdateSystem::removeFolder(const std::filesystem::path& folder) {
    removeTree(folder);
}

namespace {

QString startFailureFile(const QString& parent) {
    return parent + QLatin1Char('/') + QLatin1String(QtUpdateSystem::START_FAILURE_FILE);
}

}  // namespace

void QtUpdateSystem::rememberStartFailure(const std::string& version) {
    if (!QDir().mkpath(parent_)) return;
    QSaveFile file(startFailureFile(parent_));
    if (!file.open(QIODevice::WriteOnly)) return;
    const QByteArray line = QByteArray::fromStdString(version) + ' ' +
                            QByteArray::number(QDateTime::currentSecsSinceEpoch()) + '\n';
    file.write(line);
    file.commit();
}

bool QtUpdateSystem::startFailedRecently(const std::string& version) {
    QFile file(startFailureFile(parent_));
    if (!file.open(QIODevice::ReadOnly)) return false;
    const QList<QByteArray> parts = file.read(256).trimmed().split(' ');
    if (parts.size() != 2 || parts[0].toStdString() != version) return false;
    bool ok = false;
    const qint64 at = parts[1].toLongLong(&ok);
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    // A time ahead of the clock (the clock was set back) counts as long ago.
    return ok && at <= now && now - at < START_FAILURE_MEMORY_S;
}

}  // namespace hollmar
