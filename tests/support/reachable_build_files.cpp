/*
 * Copies two programs with their libraries to temporary folders when the object is made, then
 * points a run's environment at the copies. Adjust puts the preload and the test root beside the
 * installer's copy, so they are removed with that folder.
 */
#include "tests/support/reachable_build_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <stdexcept>

namespace ZolvaInstaller::Testing {

// Members are initialised in the order of their declaration, so installer must stay declared
// before folder, which reads its path.
ReachableBuildFiles::ReachableBuildFiles(const TestPackage& package)
    : installer(QFile::encodeName(QDir(InstallerBundleOfBuild()).filePath("Contents/MacOS/installer")).toStdString()),
      backEnd(QFile::encodeName(package.StowkeeperProgram()).toStdString()),
      folder(QFileInfo(QString::fromStdString(installer.Path())).absolutePath())
{
}

QProcessEnvironment ReachableBuildFiles::Adjust(QProcessEnvironment environment) const
{
    for (const char* name : {"LD_PRELOAD", "ZOLVA_TEST_TRUSTED_ROOT_PEM"}) {
        const QString original = environment.value(name);
        const QString copy = QDir(folder).filePath(QFileInfo(original).fileName());
        // QFile::copy does not overwrite, so a copy from an earlier call is used again.
        if (!QFile::exists(copy) && !QFile::copy(original, copy)) {
            throw std::runtime_error("cannot copy " + original.toStdString());
        }
        QFile::setPermissions(copy, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther | QFile::ExeOwner |
                                        QFile::ExeGroup | QFile::ExeOther);
        environment.insert(name, copy);
    }
    environment.insert("LD_LIBRARY_PATH",
                       folder + ":" + QFileInfo(QString::fromStdString(backEnd.Path())).absolutePath());
    return environment;
}

} // namespace ZolvaInstaller::Testing
