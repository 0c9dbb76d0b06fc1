/*
 * Looks up the required dependencies of the run's package manifest in the cache database and
 * decides whether the run may go on. Execute asks Validate about each required dependency, logs
 * the outcome and gathers the missing ones; Validate compares product tags first and then hands
 * the recorded versions to VersionInRange. The verdict comes after the loop, as one exception or,
 * when installation errors are ignored, as one logged error.
 */
#include "stowkeeper/sequence/dependency_validation_step.h"

#include "core/core_exception.h"
#include "core/log/log.h"
#include "core/version.h"
#include "database/db/cache_database.h"
#include "datamodel/package/unified_package_manifest.h"
#include "metavariables/meta_variables_manager.h"
#include "stowkeeper/data_manager.h"
#include "stowkeeper/sequence/step_data.h"
#include "stowkeeper/user_visible_strings.h"

namespace ZolvaInstaller::Stowkeeper::Sequence {

namespace {

using Core::Log;

const QString prefix = "<DependencyValidationStep> ";

void LogLine(const QString& text)
{
    Log::LogInfo(prefix + text);
}

// A version text of a row that does not parse matches no range.
bool VersionInRange(const QString& version, const Core::VersionRange& range)
{
    // Both the parsing and the range match are inside the try, so one bad row costs a warning and
    // the caller still tries the remaining rows.
    try {
        return range.MatchRange(Core::Version(version));
    } catch (const Core::CoreException& e) {
        Log::LogWarning(prefix + QString("Cannot read the recorded version '%1': %2").arg(version, e.GetReason()));
        return false;
    }
}

} // namespace

DependencyValidationStep::DependencyValidationStep(DataManager* dataManager,
                                                   StowkeeperCommon::DB::CacheDatabase* cacheDatabase,
                                                   const QString& name)
    : BaseSequenceStep(dataManager, name), cacheDatabase(cacheDatabase)
{
}

void DependencyValidationStep::Execute()
{
    LogLine(QString("The Step %1 is started").arg(GetName()));
    const DataManager& data = *GetDataManager();
    QStringList missing;
    for (const DataModel::Dependency& dependency : LoadedUnifiedPackageManifest(data).GetDependencies()) {
        // Dependencies of other types are neither looked up nor logged, so they cannot fail the
        // run.
        if (dependency.GetType() != DataModel::DependencyType::required) {
            continue;
        }
        const bool found = Validate(dependency);
        QString tags;
        for (const QString& tag : dependency.GetWhen().GetProductTags()) {
            tags += tag + " ";
        }
        LogLine("-------------- Dependency --------------");
        LogLine(QString("Unified package Id      :%1").arg(dependency.GetId()));
        LogLine(QString("Unified package Version :%1").arg(dependency.GetVersion().ToString()));
        LogLine("ProductTag              :" + tags);
        LogLine(QString("Product Id              :%1").arg(data.productData.GetId()));
        LogLine(QString("Product Version         :%1").arg(data.productData.GetVersion()));
        LogLine(QString("Product Language        :%1").arg(data.productData.GetLanguage()));
        LogLine(QString("Status                  :%1").arg(found ? "Found" : "Not Found"));
        LogLine("----------------------------------------");
        if (!found) {
            // A range without a readable text leaves the bare id. Otherwise id "tool" with range
            // text "1.x" is listed as "tool (1.x)".
            const QString versions = dependency.GetVersion().ToHumanReadableString();
            missing << (versions.isEmpty() ? dependency.GetId() : QString("%1 (%2)").arg(dependency.GetId(), versions));
        }
    }
    // Checked after the loop so that a single message names all missing dependencies, not just the
    // first.
    if (!missing.isEmpty()) {
        const QString failure = UserVisibleStrings::Translate(UserVisibleStrings::StepErrorDependenciesMissing)
                                    .arg(missing.join(QStringLiteral(", ")));
        if (!data.IsIgnoreInstallationErrors()) {
            throw Core::CoreException(failure);
        }
        Log::LogError(prefix + failure);
    }
    LogLine(QString("The Step %1 is completed").arg(GetName()));
}

void DependencyValidationStep::Rollback()
{
    Log::LogInfo(QString("No specific rollback functionality for %1").arg(GetName()));
}

bool DependencyValidationStep::Validate(const DataModel::Dependency& dependency)
{
    const QList<QString> wanted = dependency.GetWhen().GetProductTags();
    if (!wanted.isEmpty()) {
        const QVariant productTags = GetDataManager()->globalVariables->GetValue("ProductTags");
        const QString given = productTags.isNull() ? QString() : productTags.toString();
        if (!given.isEmpty()) {
            // Tags are compared whole and case-sensitively, without trimming. With "A" and "B"
            // wanted, "A;C" fails on "B" and the database is not asked, while "C;B;A" passes on to
            // the database lookup.
            const QStringList parts = given.split(';');
            for (const QString& tag : wanted) {
                if (!parts.contains(tag)) {
                    return false;
                }
            }
        }
    }
    // The lookup is by id alone, so rows of several versions may come back. One version in range
    // is enough; no rows at all means not satisfied.
    const StowkeeperCommon::DB::ComponentStates rows = cacheDatabase->GetComponentStateById(dependency.GetId());
    LogLine(QString("Found %1 products").arg(rows.size()));
    for (const StowkeeperCommon::DB::ComponentState& row : rows) {
        if (VersionInRange(std::get<0>(row).GetVersion(), dependency.GetVersion())) {
            return true;
        }
    }
    return false;
}

} // namespace ZolvaInstaller::Stowkeeper::Sequence
