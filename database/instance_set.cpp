/*
 * Puts a yes-or-no question to the databases of the other instances and stops at the first yes.
 * Each question supplies a visitor, and TraverseOtherDb does the shared work: it lists the
 * instances, skips those without a database file, opens a database and hands it to the visitor.
 * The instance behind a yes is kept in answeringInstance, which the next traversal overwrites, so
 * a caller must read it before asking again.
 */
#include "database/instance_set.h"

#include "core/core_exception.h"
#include "core/log/log.h"
#include "core/utils/instance_locations.h"
#include "database/db/cache_database.h"
#include "database/db/install_dir.h"

#include <QDir>
#include <QFileInfo>
#include <QList>

namespace ZolvaInstaller::StowkeeperCommon {

using Core::Log;
using Core::Utils::BaseInstance;

InstanceSet::InstanceSet(Core::Utils::LocationInstances* instances, BaseInstance* current)
    : instances(instances), current(current)
{
}

bool InstanceSet::TraverseOtherDb(const Visitor& visitor)
{
    if (!instances) {
        Log::LogError("Not able to get instances object");
        return false;
    }
    if (!current) {
        Log::LogError("Not able to get current instance object");
        return false;
    }
    answeringInstance.clear();
    // The list is complete before a database is opened, so the visitors run after Traverse has
    // returned.
    QList<BaseInstance*> all;
    instances->Traverse([&](BaseInstance* instance) { all.append(instance); });
    for (BaseInstance* instance : all) {
        // Ids are compared rather than pointers, so a separate object for the current instance is
        // skipped too.
        if (instance->id == current->id) {
            Log::LogDebug("Skipping current instance");
            continue;
        }
        const auto* folders = dynamic_cast<const Core::Utils::IStowkeeperCacheFolders*>(instance);
        // An instance that does not implement the folders interface gives null here; it is passed
        // over and does not count as a match.
        if (!folders) {
            Log::LogError(QString("Failed to get IStowkeeperCacheFolders interface '%1'").arg(instance->id));
            continue;
        }
        const QString file = folders->GetDatabaseFile();
        if (!QFileInfo::exists(file)) {
            Log::LogWarning(QString("Database '%1' doesn't exist in instance '%2'").arg(file, instance->id));
            continue;
        }
        try {
            // The object lives for one pass of the loop, and it is built inside the try so that a
            // failure to open is handled like a failing query in the visitor.
            DB::CacheDatabase database(file, Core::Database::OpenMode::Read);
            if (visitor(&database, instance)) {
                answeringInstance = instance->id;
                Log::LogInfo(QString("Found the match in '%1' instance database").arg(instance->id));
                return true;
            }
        } catch (const Core::CoreException& e) {
            // A database that is locked or damaged cannot say "no": the
            // instance may well use the folder, the installer or hold rows,
            // so it counts as a match.
            answeringInstance = instance->id;
            Log::LogError(QString("The database '%1' of instance '%2' cannot be read, so the instance counts as a "
                                  "match. Reason: %3")
                              .arg(file, instance->id, e.GetReason()));
            return true;
        }
    }
    return false;
}

bool InstanceSet::IsDirectoryOccupied(const QString& path)
{
    Log::LogInfo("Traverse through databases to find out if requested path is occupied");
    return TraverseOtherDb([&](DB::CacheDatabase* database, BaseInstance* instance) {
        for (const DB::InstallDir& dir : database->GetInstallDirs()) {
            // As QDir objects, "/opt/app" and "/opt/app/" are equal, while their strings differ.
            if (QDir(dir.GetPath()) == QDir(path)) {
                Log::LogInfo(QString("Directory '%1' is occupied by instance '%2'").arg(path, instance->id));
                return true;
            }
        }
        return false;
    });
}

bool InstanceSet::IsThereInstallerIdReference(const QString& installerId)
{
    Log::LogInfo("Traverse through databases to find out if some have references to the installer");
    return TraverseOtherDb([&](DB::CacheDatabase* database, BaseInstance* instance) {
        // One matching package is enough; an empty list sends the traversal on to the next
        // instance.
        if (database->GetPackagesByInstallerId(installerId).isEmpty()) {
            return false;
        }
        Log::LogInfo(QString("Found a reference to Installer, instance: '%1', InstallerId: '%2'")
                         .arg(instance->id, installerId));
        return true;
    });
}

bool InstanceSet::AreThereAnyRecords()
{
    Log::LogInfo("Traverse through databases to find out if some have any records");
    return TraverseOtherDb([](DB::CacheDatabase* database, BaseInstance* instance) {
        for (const char* table : {"component", "component_owner", "package", "install_dir"}) {
            // Row counts of 0, 0, 0 and 1 still give true, at the fourth table; false needs all
            // four to be empty.
            if (database->GetRecordsCount(QString::fromLatin1(table)) != 0) {
                Log::LogInfo(QString("There are some records in the database, instance: '%1'").arg(instance->id));
                return true;
            }
        }
        return false;
    });
}

} // namespace ZolvaInstaller::StowkeeperCommon
