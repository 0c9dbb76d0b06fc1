#pragma once

#include <QString>

#include <functional>

namespace ZolvaInstaller::Core::Utils {
class BaseInstance;
class LocationInstances;
} // namespace ZolvaInstaller::Core::Utils

namespace ZolvaInstaller::StowkeeperCommon {

namespace DB {
class CacheDatabase;
}

// Questions about the other installation instances on this machine, asked of
// their cache databases, which are opened read-only one at a time. An
// instance whose database is missing or cannot answer is logged and skipped;
// the question goes on with the next instance.
class InstanceSet {
public:
    // Returns true when the instance's database answers the question (the
    // traversal then stops).
    using Visitor = std::function<bool(DB::CacheDatabase* database, Core::Utils::BaseInstance* instance)>;

    // Neither pointer is owned; either may be null.
    InstanceSet(Core::Utils::LocationInstances* instances, Core::Utils::BaseInstance* current);

    // Visits the database of every instance but the current one, in the
    // registry's order; true when a visit returned true.
    bool TraverseOtherDb(const Visitor& visitor);

    // Whether another instance registered the directory as an installation
    // directory (compared as directories: a trailing separator does not count).
    bool IsDirectoryOccupied(const QString& path);
    // Whether a package of another instance names the installer.
    bool IsThereInstallerIdReference(const QString& installerId);
    // Whether another instance's database holds any component, ownership,
    // package or installation-directory row.
    bool AreThereAnyRecords();

private:
    Core::Utils::LocationInstances* instances;
    Core::Utils::BaseInstance* current;
};

} // namespace ZolvaInstaller::StowkeeperCommon
