/*
 * Looks for folders around a program that group or others may write, and returns the first problem
 * as text. The path is resolved, its folders are gathered from the inside out, and each is then
 * examined by its mode bits.
 */
#include "core/utils/program_folders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <sys/stat.h>

namespace ZolvaInstaller::Core::Utils {

namespace {

// The folders of the bundle that holds the program, innermost first.
QStringList BundleFolders(const QString& program)
{
    QStringList folders;
    QString folder = QFileInfo(program).absolutePath();
    folders << folder;
    const qsizetype bundle = folder.lastIndexOf(".app/Contents/");
    // A program directly in Contents has a folder without the trailing slash, hence the second
    // test.
    if (bundle < 0 && !folder.endsWith(".app/Contents")) {
        return folders;
    }
    // "/Apps/Z.app/Contents/MacOS" adds "/Apps/Z.app/Contents" and "/Apps/Z.app", then stops.
    while (!folder.endsWith(".app") && folder != "/") {
        folder = QFileInfo(folder).absolutePath();
        folders << folder;
    }
    return folders;
}

}  // namespace

QString ProgramFoldersRefusal(const QString& programPath)
{
    const QString program = QFileInfo(programPath).canonicalFilePath();
    if (program.isEmpty()) {
        return QString(); // a missing program is refused by its checksum
    }
    for (const QString& folder : BundleFolders(program)) {
        struct stat status {};
        if (::lstat(QFile::encodeName(folder).constData(), &status) != 0 || !S_ISDIR(status.st_mode)) {
            return QString("The folder '%1' of the program '%2' cannot be examined.").arg(folder, programPath);
        }
        // Mode 0775 has the group bit 020 and is refused as "775"; 0755 passes.
        if ((status.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
            return QString("The folder '%1' of the program '%2' can be written by other users (mode %3).")
                .arg(folder, programPath, QString::number(status.st_mode & 07777, 8));
        }
    }
    return QString();
}

}  // namespace ZolvaInstaller::Core::Utils
