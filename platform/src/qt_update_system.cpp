#include "hollmar/platform/qt_update_system.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <utility>

namespace hollmar {

QtUpdateSystem::QtUpdateSystem(QString parent, Exit exit)
    : parent_(parent.isEmpty() ? QDir::tempPath() : std::move(parent)), exit_(std::move(exit)) {
    if (!exit_) exit_ = [](int code) { QCoreApplication::exit(code); };
}

std::filesystem::path QtUpdateSystem::makePrivateFolder() {
    QTemporaryDir dir(parent_ + QStringLiteral("/hollmar-update-XXXXXX"));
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

}  // namespace hollmar
