/*
 * Keeps a list of folders and later walks it, creating the missing ones and, as root, handing them
 * to the owner of the user's home. The three public registration methods differ only in their test
 * for an existing folder and share Register for the rest. That test runs at registration, while
 * creation waits for the walk, so a path must be registered before the walk to be handled by it.
 */
#include "installclient/package/user_technical_dirs.h"

#include "core/log/log.h"
#include "core/platform/user_account.h"

#include <QDir>
#include <QFileInfo>

namespace ZolvaInstaller::InstallClient {

using Core::Log;
namespace Platform = Core::Platform;

namespace {

constexpr char kWalk[] = "CreateDirsAndChangeTheOwner";

// False for a regular file too; a link to a folder counts as existing, since the test follows
// links.
bool DirectoryExists(const QString& path)
{
    return QDir(path).exists();
}

// Where the owner change starts from for `path`: the home folder when the
// path lies below it (then no link below the home is followed), otherwise
// the path's own parent (then only the last component is checked).
std::pair<QString, QString> OwnerChangeAnchor(const QString& home, const QString& path)
{
    const QString cleanedPath = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    const QString cleanedHome = home.isEmpty() ? QString() : QDir::cleanPath(QFileInfo(home).absoluteFilePath());
    // The added slash keeps '/home/user2' from passing as below '/home/user'. With home
    // '/home/user', the path '/home/user/.config/app' gives {'/home/user', '.config/app'}, while
    // '/opt/app' gives {'/opt', 'app'}. The home itself is not below the home, so it is split at
    // its parent.
    if (!cleanedHome.isEmpty() && cleanedPath.startsWith(cleanedHome + "/")) {
        return {cleanedHome, cleanedPath.mid(cleanedHome.size() + 1)};
    }
    const QFileInfo info(cleanedPath);
    return {info.path(), info.fileName()};
}

void ChangeOwner(const QString& path, const QString& home, const Platform::UserAccount& owner)
{
    const auto [base, relative] = OwnerChangeAnchor(home, path);
    QString reason;
    switch (Platform::ChangeFolderOwner(base, relative, owner.uid, owner.gid, &reason)) {
    case Platform::OwnerChange::Changed:
        return;
    case Platform::OwnerChange::NotARealFolder:
        Log::LogError(QString("%1: '%2' is a symbolic link or not a directory, its owner is left unchanged (%3)")
                          .arg(kWalk, path, reason));
        return;
    case Platform::OwnerChange::Failed:
        Log::LogError(QString("%1: Cannot change the owner of the '%2' directory (%3)").arg(kWalk, path, reason));
        return;
    }
}

}  // namespace

void UserTechnicalDirs::Register(const char* operation, const QString& path)
{
    if (path.isEmpty()) {
        Log::LogWarning(QString("%1: Attempt to register empty path as a technical directory").arg(operation));
        return;
    }
    Log::LogInfo(QString("%1: Register '%2' as a technical directory").arg(operation, path));
    registered.append(path);
}

void UserTechnicalDirs::RegisterTechnicalDir(const QString& path)
{
    Register("RegisterTechnicalDir", path);
}

void UserTechnicalDirs::RegisterIfNotExist(const QString& path)
{
    // An empty path skips the test, because QDir takes it for the current folder, which would pass
    // as existing and hide the warning Register gives.
    if (!path.isEmpty() && DirectoryExists(path)) {
        Log::LogInfo(QString("RegisterIfNotExist: Directory '%1' exists, skipping registration as a technical "
                             "directory")
                         .arg(path));
        return;
    }
    Register("RegisterIfNotExist", path);
}

void UserTechnicalDirs::RegisterIfExists(const QString& path)
{
    if (!path.isEmpty() && !DirectoryExists(path)) {
        Log::LogInfo(QString("RegisterIfExists: Directory '%1' doesnt exist, skipping registration as a technical "
                             "directory")
                         .arg(path));
        return;
    }
    Register("RegisterIfExists", path);
}

void UserTechnicalDirs::CreateDirsAndChangeTheOwner(const QString& effectiveUserHome)
{
    Log::LogInfo(QString("%1: started").arg(kWalk));
    const bool changeOwners = Platform::RunsAsSuperuser();
    // Stays empty without root or when the account is not found; the folders are then still
    // created, with no owner change.
    std::optional<Platform::UserAccount> owner;
    if (changeOwners) {
        owner = Platform::AccountOwning(effectiveUserHome);
        if (owner) {
            Log::LogDebug(QString("%1: Owner of the home folder '%2' is determined as '%3' (%4:%5)")
                              .arg(kWalk, effectiveUserHome, owner->name)
                              .arg(owner->uid)
                              .arg(owner->gid));
        } else {
            Log::LogError(QString("%1: Cannot get the owner of the home folder '%2'").arg(kWalk, effectiveUserHome));
        }
    }
    // A missing parent has to be registered before its child, since mkdir makes one level. A path
    // listed twice is created once.
    for (const QString& path : std::as_const(registered)) {
        Log::LogInfo(QString("%1: processing '%2' technical directory").arg(kWalk, path));
        // A dangling link looks missing to DirectoryExists, so links are ruled out first; they
        // skip mkdir and go on to the owner change, which reports them.
        if (!QFileInfo(path).isSymLink() && !DirectoryExists(path)) {
            if (!QDir(path).mkdir(path)) {
                Log::LogError(QString("%1: unable to create '%2' technical directory").arg(kWalk, path));
                continue;
            }
            created.append(path);
        }
        if (owner) {
            ChangeOwner(path, effectiveUserHome, *owner);
        }
    }
    Log::LogInfo(QString("%1: finished").arg(kWalk));
}

}  // namespace ZolvaInstaller::InstallClient
