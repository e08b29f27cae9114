#include "hollmar/platform/qt_update_system.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>
#include <utility>

#ifndef _WIN32
#include <unistd.h>
#endif

namespace hollmar {

namespace {

const QString FOLDER_PREFIX = QStringLiteral("hollmar-update-");

}  // namespace

QtUpdateSystem::QtUpdateSystem(QString parent, Exit exit)
    : parent_(parent.isEmpty() ? QDir::tempPath() : std::move(parent)), exit_(std::move(exit)) {
    if (!exit_) exit_ = [](int code) { QCoreApplication::exit(code); };
}

std::filesystem::path QtUpdateSystem::makePrivateFolder() {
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
        QDir(info.absoluteFilePath()).removeRecursively();
    }
}

}  // namespace hollmar
