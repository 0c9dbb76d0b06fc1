#pragma once

#include <QString>

#include <optional>

namespace ZolvaInstaller::Core::Platform {

// A user of the password database: ids, name, primary group and home
// folder (UTF-8; empty when the entry names none).
struct UserAccount {
    unsigned uid = 0;
    unsigned gid = 0;
    QString name;
    QString home;
};

// The password database's entry for the user id; empty when there is none.
// Safe on any thread.
std::optional<UserAccount> AccountById(unsigned uid);

// The account that owns the folder or file at `path` (links followed), with
// the primary group the password database records for it. Empty when the
// path cannot be examined or its owner has no entry.
std::optional<UserAccount> AccountOwning(const QString& path);

// Whether the process's effective user is the superuser.
bool RunsAsSuperuser();

enum class OwnerChange {
    Changed,
    // A component below the base is a symbolic link or not a folder; nothing
    // was changed.
    NotARealFolder,
    // The folder could not be opened or its owner not changed.
    Failed,
};

// Gives the folder `relative` below the folder `base` to uid:gid. The base
// is opened as given (links followed); every component of `relative` is then
// opened with O_NOFOLLOW|O_DIRECTORY from its parent, and the owner is
// changed with fchown on the last one, so a link planted anywhere below the
// base cannot hand its target to anyone. `relative` must not be empty or
// climb out of the base. `error` receives the system's reason on failure.
OwnerChange ChangeFolderOwner(const QString& base, const QString& relative, unsigned uid, unsigned gid,
                              QString* error = nullptr);

}  // namespace ZolvaInstaller::Core::Platform
