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
// instance whose database is missing is logged and skipped; one whose
// database exists but cannot answer (locked by a running transaction,
// damaged) counts as a match, logged as an error that names the instance:
// a folder it may own is occupied, an installer it may name is referenced.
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

    // The id of the instance that gave the last question's "yes" (empty:
    // none did).
    const QString& AnsweringInstance() const { return answeringInstance; }

private:
    Core::Utils::LocationInstances* instances;
    Core::Utils::BaseInstance* current;
    QString answeringInstance;
};

} // namespace ZolvaInstaller::StowkeeperCommon
