/*
 * Decides whether a path may be deleted as a whole and returns the reason as text when it may not.
 * Checks on the bare text come first; then each form of the path is compared with each form of the
 * home folder, so a link to the home folder is refused like the folder itself.
 */
#include "installclient/package/removal_refusal.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

namespace ZolvaInstaller::InstallClient {

namespace {

// The cleaned path and, when something exists there, the path it leads to.
QStringList Forms(const QString& path)
{
    QStringList forms{QDir::cleanPath(path)};
    const QString canonical = QFileInfo(path).canonicalFilePath();
    if (!canonical.isEmpty() && canonical != forms.first()) {
        forms.append(canonical);
    }
    return forms;
}

// The slash keeps apart names that merely begin alike: "/home/al" does not hold "/home/alice".
bool Holds(const QString& folder, const QString& path)
{
    return folder == path || path.startsWith(folder + "/");
}

} // namespace

QString LocationRemovalRefusal(const QString& path, const QString& home)
{
    if (path.isEmpty()) {
        return QStringLiteral("the path is empty");
    }
    if (!QDir::isAbsolutePath(path)) {
        return QStringLiteral("the path is not absolute");
    }
    if (path.contains('[')) {
        return QStringLiteral("the path holds an unresolved name");
    }
    const QStringList homeForms = home.isEmpty() ? QStringList() : Forms(home);
    for (const QString& form : Forms(path)) {
        if (form == "/") {
            return QStringLiteral("the path is the root folder");
        }
        // A cleaned path has no doubled or trailing slash, so "/usr/" counts one and is refused,
        // while "/usr/local" counts two.
        if (form.count('/') == 1) {
            return QStringLiteral("the path is a top-level folder");
        }
        if (homeForms.contains(form)) {
            return QStringLiteral("the path is the user's home folder");
        }
        for (const QString& homeForm : homeForms) {
            if (Holds(form, homeForm)) {
                return QStringLiteral("the path holds the user's home folder");
            }
        }
    }
    return QString();
}

} // namespace ZolvaInstaller::InstallClient
