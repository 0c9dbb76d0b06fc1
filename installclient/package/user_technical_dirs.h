#pragma once

#include <QList>
#include <QString>

namespace ZolvaInstaller::InstallClient {

// The register of folders in the user's home that an installation needs and
// that must belong to the user even when the installer runs as root. Paths
// are kept in the order of registration, duplicates included.
class UserTechnicalDirs {
public:
    // Each refuses an empty path with a warning. The conditional forms test
    // for a folder at the path now.
    void RegisterTechnicalDir(const QString& path);
    void RegisterIfNotExist(const QString& path);
    void RegisterIfExists(const QString& path);

    // Creates every registered folder that is missing (one level; its parent
    // must exist) and, when the process runs as root, gives every registered
    // folder to the owner of `effectiveUserHome` and that owner's primary
    // group. A registered path that is a symbolic link, or leads through one
    // below the home, is left alone with an error line. Failures are logged
    // per folder and the walk goes on; nothing throws.
    void CreateDirsAndChangeTheOwner(const QString& effectiveUserHome);

    const QList<QString>& GetRegisteredDirectories() const { return registered; }
    const QList<QString>& GetCreatedDirectories() const { return created; }

private:
    // Appends a non-empty path; an empty one gets the warning of `operation`.
    void Register(const char* operation, const QString& path);

    QList<QString> registered;
    QList<QString> created;
};

}  // namespace ZolvaInstaller::InstallClient
