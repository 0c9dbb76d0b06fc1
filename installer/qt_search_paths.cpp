/*
 * Filters the folders Qt searches for plugins and QML modules. Both overloads read the current
 * list, let Kept drop and log the entries that IsOfTheInstaller recognises, and write the list
 * back only if it changed. The plugin list belongs to the whole process, the import list to one
 * engine.
 */
#include "installer/qt_search_paths.h"

#include "core/log/log.h"
#include "core/utils/user_identity.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QQmlEngine>
#include <QStringList>

namespace ZolvaInstaller::InstallClient::QtSearchPaths {

namespace {

// Whether `folder` is the folder that holds the installer's bundle or lies
// below it (the program's own folder among them), by name or through links.
bool IsOfTheInstaller(const QString& folder)
{
    const QString own = QDir::cleanPath(Core::Utils::ApplicationStartupPath());
    // Resource paths are compiled in and name no folder on disk, so they stay.
    if (own.isEmpty() || folder.startsWith(QLatin1String("qrc:")) || folder.startsWith(QLatin1String(":/"))) {
        return false;
    }
    // The added slash keeps siblings apart: with root "/opt/inst", "/opt/inst/qml" is inside but
    // "/opt/inst2" is not.
    const auto inside = [](const QString& path, const QString& root) {
        return !path.isEmpty() && !root.isEmpty() && (path == root || path.startsWith(root + "/"));
    };
    const QString cleaned = QDir::cleanPath(folder);
    // The canonical path is empty for a folder that does not exist; inside() rejects empty paths,
    // leaving the comparison by name to decide.
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    const QString ownCanonical = QFileInfo(own).canonicalFilePath();
    return inside(cleaned, own) || inside(canonical, own) || inside(cleaned, ownCanonical) ||
           inside(canonical, ownCanonical);
}

QStringList Kept(const QStringList& folders, const char* what)
{
    QStringList kept;
    for (const QString& folder : folders) {
        if (IsOfTheInstaller(folder)) {
            Core::Log::LogInfo(QString("<Installer> %1 are not looked for in '%2'.").arg(QLatin1String(what), folder));
        } else {
            kept << folder;
        }
    }
    return kept;
}

} // namespace

void LeaveOutProgramFolder()
{
    const QStringList folders = QCoreApplication::libraryPaths();
    const QStringList kept = Kept(folders, "Qt plugins");
    if (kept != folders) {
        QCoreApplication::setLibraryPaths(kept);
    }
}

void LeaveOutProgramFolder(QQmlEngine& engine)
{
    const QStringList folders = engine.importPathList();
    const QStringList kept = Kept(folders, "QML modules");
    if (kept != folders) {
        engine.setImportPathList(kept);
    }
}

} // namespace ZolvaInstaller::InstallClient::QtSearchPaths
