/*
 * Builds an install unit from the loaded package manifest and runs install, uninstall or repair on
 * it. Execute of the three steps goes through ExecuteOperation, which works in two stages: the
 * first resolves names, picks the payload and creates the unit, the second calls it. The operation
 * given at construction selects the parameters, the log texts and the list file. Variables in
 * DataManager connect the stages: the cache folder is stored there before ArchiveParameters reads
 * it back. The unit outlives Execute, and the rollback of the install step needs it to undo the
 * work.
 */
#include "stowkeeper/sequence/unit_steps.h"

#include "core/core_constants.h"
#include "core/core_exception.h"
#include "core/io/join_path.h"
#include "core/log/log.h"
#include "datamodel/package/unified_package_manifest.h"
#include "metavariables/meta_variables_manager.h"
#include "stowkeeper/data_manager.h"
#include "stowkeeper/installunits/archive_install_unit.h"
#include "stowkeeper/installunits/cup_install_unit.h"
#include "stowkeeper/installunits/executable_install_unit.h"
#include "stowkeeper/installunits/file_list_naming.h"
#include "stowkeeper/installunits/scratch_folder.h"
#include "stowkeeper/sequence/download_cache_references.h"

#include <QFileInfo>

#include <optional>

namespace ZolvaInstaller::Stowkeeper::Sequence {

namespace {

using Core::Log;
using DataModel::ManifestType;

bool IsArchiveType(ManifestType type)
{
    return type == ManifestType::zip || type == ManifestType::tgz;
}

// Other types make ExecuteOperation return before it builds a unit, and the step succeeds. A type
// added here needs a branch there as well: without one it would be handled as a cup package.
bool HasUnit(ManifestType type)
{
    return IsArchiveType(type) || type == ManifestType::cup || type == ManifestType::exe;
}

// Any type that is not an archive counts as cup here. That holds because ExecuteOperation handles
// exe in its own branch and never asks about its payloads.
bool IsPayloadFor(ManifestType type, const DataModel::Payload& payload)
{
    // suffix() is the text after the last dot: "Tool.ZIP" gives "zip" and matches, "tool.tar.gz"
    // gives "gz" and does not. For archives both endings are accepted whatever the exact type, so
    // a zip package may carry a tgz payload.
    const QString suffix = QFileInfo(payload.GetFileName()).suffix().toLower();
    return IsArchiveType(type) ? (suffix == QLatin1String("zip") || suffix == QLatin1String("tgz"))
                               : suffix == QLatin1String("cup");
}

struct OperationTexts {
    // Used only in the message of a failed resolution. ParametersOf picks the parameters
    // themselves, so both switches must agree for each operation.
    const char* parametersName;
    const char* ignoredFailure;
};

OperationTexts TextsOf(UnitStep::Operation operation)
{
    switch (operation) {
    case UnitStep::Operation::Install:
        return {"installParameters", "Fail to install unit, ignore exception %1"};
    case UnitStep::Operation::Uninstall:
        return {"removeParameters", "Fail to uninstall unit, ignore exception %1"};
    case UnitStep::Operation::Repair:
        break;
    }
    // Repair leaves the switch by break and ends here, so the function returns a value on every
    // path.
    return {"repairParameters", "Fail to repair unit, ignore exception %1"};
}

DataModel::ExecuteParameters ParametersOf(const DataModel::UnifiedPackageManifest& manifest,
                                          UnitStep::Operation operation)
{
    switch (operation) {
    case UnitStep::Operation::Install:
        return manifest.GetInstallParameters();
    case UnitStep::Operation::Uninstall:
        return manifest.GetRemoveParameters();
    case UnitStep::Operation::Repair:
        break;
    }
    return manifest.GetRepairParameters();
}

// Returns a reference to the manifest held by DataManager, valid only while that manifest stays
// loaded. The exception for a missing one is not a StepFailure, so in ExecuteOperation it stops
// the step even when installation errors are ignored.
const DataModel::UnifiedPackageManifest& ManifestOf(const DataManager& data)
{
    if (!data.unifiedPackageManifest) {
        throw Core::InvalidOperationException(QStringLiteral("Unified package manifest is not loaded."));
    }
    return *data.unifiedPackageManifest;
}

// The program and arguments of the execute parameters with their names
// resolved; throws Core::CoreException with the message of what failed.
struct ResolvedCommand {
    QString program;
    QList<QString> parameters;
};

ResolvedCommand Resolve(MetaVariables::MetaVariablesManager& variables, const DataModel::ExecuteParameters& command,
                        const char* parametersName)
{
    ResolvedCommand resolved;
    bool ok = false;
    // The result is used on failure too: it becomes the text of the message.
    resolved.program = variables.ResolveAllNames(command.GetFileName(), ok);
    if (!ok) {
        throw Core::CoreException(QString("Failed to resolve filePath: %1").arg(resolved.program));
    }
    // Parameters are handed on as a list. They are joined for the message only, where {"-m", "two
    // words"} reads as "-m two words" and the borders between arguments are lost.
    resolved.parameters = variables.ResolveAllNames(command.GetParameters(), ok);
    if (!ok) {
        throw Core::CoreException(
            QString("Failed to resolve %1: %2").arg(QLatin1String(parametersName), resolved.parameters.join(' ')));
    }
    return resolved;
}

// A failure that the ignore-errors rule turns into an error line.
class StepFailure : public Core::CoreException {
public:
    using CoreException::CoreException;
};

} // namespace

UnitStep::UnitStep(DataManager* dataManager, const QString& name, Operation operation)
    : BaseSequenceStep(dataManager, name), operation(operation)
{
}

UnitStep::~UnitStep() = default;

// Depends on the cache folder variable, so ExecuteOperation must set that before calling this. The
// key used here is also the one the uninstall branch reads the list path back with.
QMap<QString, QString> UnitStep::ArchiveParameters() const
{
    MetaVariables::MetaVariablesManager& variables = *GetDataManager()->packageVariables;
    const QString cacheFolder = variables.GetValue(Core::unifiedPackagesCacheVariableName).toString();
    const QString installDir = variables.GetValue(Core::installDirVariableName).toString();
    // An installation writes the list of its folder; the other operations
    // read the one there is (an installation of an earlier version kept a
    // single list per package).
    const QString list = operation == Operation::Install ? InstallUnits::FileListCacheFor(cacheFolder, installDir)
                                                         : InstallUnits::ExistingFileListCache(cacheFolder, installDir);
    return {{QString::fromLatin1(InstallUnits::fileListCacheParameter), list}};
}

// Ignore mode covers StepFailure while the unit is being built and CoreException while it runs.
// Other exceptions leave the method in both modes.
void UnitStep::ExecuteOperation()
{
    DataManager& data = *GetDataManager();
    MetaVariables::MetaVariablesManager& variables = *data.packageVariables;
    const OperationTexts texts = TextsOf(operation);
    QMap<QString, QString> parameters;
    try {
        bool ok = false;
        // Resolved before the package type is looked at, so a failure here counts even for a
        // package that has no unit.
        const QString payloadFolder = variables.ResolveAllNames(QStringLiteral("[Payload]"), ok);
        if (!ok) {
            throw StepFailure(QStringLiteral("Failed to resolve [Payload] variable."));
        }
        const DataModel::UnifiedPackageManifest& manifest = ManifestOf(data);
        const ManifestType type = manifest.GetType();
        if (!HasUnit(type)) {
            return;
        }
        if (type == ManifestType::exe) {
            ResolvedCommand command;
            try {
                command = Resolve(variables, ParametersOf(manifest, operation), texts.parametersName);
            } catch (const Core::CoreException& e) {
                // Resolve throws a plain CoreException, which the outer handler does not catch.
                // The conversion brings the failure under the ignore-errors rule.
                throw StepFailure(e.GetReason());
            }
            unit = std::make_shared<InstallUnits::ExecutableInstallUnit>(
                payloadFolder, command.program, manifest.GetPayloads(), command.parameters, manifest.GetExitCodes());
        } else {
            // The package's folder in the unified-packages cache; later steps see it too.
            const QString cache = data.GetUnifiedPackagesCachePath();
            // With no cache path the variable keeps the value it had, and ArchiveParameters works
            // with that.
            if (!cache.isEmpty()) {
                const StowkeeperCommon::DB::Component& component = data.componentData;
                variables.SetVariable(Core::unifiedPackagesCacheVariableName,
                                      Core::IO::JoinPath(cache, DataModel::Manifest::GenerateObjectId(
                                                                    component.GetId(), component.GetVersion(),
                                                                    component.GetLanguage())));
            }
            std::optional<DataModel::Payload> chosen;
            // The first match in manifest order wins: of "readme.txt", "a.zip" and "b.tgz" an
            // archive package takes "a.zip", and the other payloads are not looked at.
            for (const DataModel::Payload& payload : manifest.GetPayloads()) {
                if (IsPayloadFor(type, payload)) {
                    chosen = payload;
                    break;
                }
            }
            if (!chosen) {
                throw StepFailure(IsArchiveType(type)
                                      ? QStringLiteral("Failed to initialize archive install unit (types 'zip', 'tgz').")
                                      : QStringLiteral("Failed to find file with 'cup' extension in Payload."));
            }
            // The ending was tested on the unresolved name, so it must stand literally in the
            // manifest: "[Name].zip" can be chosen, a bare "[Name]" cannot, whatever it resolves
            // to.
            const QString fileName = variables.ResolveAllNames(chosen->GetFileName(), ok);
            if (!ok) {
                throw StepFailure(QString("Failed to resolve filePath: %1").arg(fileName));
            }
            if (IsArchiveType(type)) {
                unit = std::make_shared<InstallUnits::ArchiveInstallUnit>(
                    Core::IO::JoinPath(payloadFolder, fileName), chosen->GetCheckSums(),
                    variables.GetValue(Core::installDirVariableName).toString());
                // Only archives get a parameter. For cup and exe the map stays empty, which also
                // makes the uninstall branch skip its check for the list file.
                parameters = ArchiveParameters();
            } else {
                unit = std::make_shared<InstallUnits::CupInstallUnit>(payloadFolder, fileName, chosen->GetCheckSums(),
                                                                      data.packageVariables);
            }
        }
    } catch (const StepFailure& failure) {
        // StepFailure is known only in this source file, so callers get a CoreException with the
        // same reason. In ignore mode the return is essential: no unit has been created at this
        // point, and the calls below would go through a null pointer.
        if (!data.IsIgnoreInstallationErrors()) {
            throw Core::CoreException(failure.GetReason());
        }
        Log::LogError(failure.GetReason());
        return;
    }

    try {
        switch (operation) {
        case Operation::Install: {
            // Named in the backups of what the installation replaces.
            const StowkeeperCommon::DB::Component& identity = RegisteredIdentity(data);
            InstallUnits::SetInstallingPackage({identity.GetId(), identity.GetVersion(), identity.GetLanguage()});
            unit->Install(parameters);
            break;
        }
        case Operation::Uninstall: {
            // An archive unit removes its list once nothing the list names is
            // left; a removal that got that far and was cut short before the
            // unregistration leaves the package registered without a list.
            const QString list = parameters.value(QString::fromLatin1(InstallUnits::fileListCacheParameter));
            // A list that is named but absent ends the step as a success without calling the unit.
            // An empty name means a cup or exe package, which goes on to Uninstall.
            if (!list.isEmpty() && !QFileInfo::exists(list)) {
                Log::LogWarning(QString("%1 does not exist: nothing of the package's files is left to remove.").arg(list));
                break;
            }
            unit->Uninstall(parameters);
            break;
        }
        case Operation::Repair:
            unit->Repair(parameters);
            break;
        }
    } catch (const Core::CoreException& e) {
        // The bare throw passes on the original exception object, so a type derived from
        // CoreException and its details are kept.
        if (!data.IsIgnoreInstallationErrors()) {
            throw;
        }
        Log::LogError(QString(QLatin1String(texts.ignoredFailure)).arg(e.GetReason()));
    }
}

UnitInstallStep::UnitInstallStep(DataManager* dataManager)
    : UnitStep(dataManager, QStringLiteral("InstallInstallUnit"), Operation::Install)
{
}

void UnitInstallStep::Execute()
{
    ExecuteOperation();
}

void UnitInstallStep::Rollback()
{
    // Null when the package type has no unit or the step stopped before building one. A unit whose
    // Install failed halfway is still set, so its partial work is undone below.
    if (!unit) {
        Log::LogInfo("Install unit is not initialized, no rollback required.");
        return;
    }
    DataManager& data = *GetDataManager();
    if (data.realAction != RealAction::Install) {
        return;
    }
    const DataModel::UnifiedPackageManifest& manifest = ManifestOf(data);
    QMap<QString, QString> parameters;
    if (IsArchiveType(manifest.GetType())) {
        // The operation of this step is Install, so this chooses the list file by the same call as
        // the installation did, not the lookup that removal and repair use.
        parameters = ArchiveParameters();
    } else if (manifest.GetType() == ManifestType::exe) {
        // Undone by the package's remove program, with the payload folder,
        // payloads and exit codes of the installation.
        const ResolvedCommand command =
            Resolve(*data.packageVariables, manifest.GetRemoveParameters(), TextsOf(Operation::Uninstall).parametersName);
        // The cast is unchecked. It relies on ExecuteOperation having created an executable unit
        // for this same manifest type.
        auto& executable = static_cast<InstallUnits::ExecutableInstallUnit&>(*unit);
        executable.SetExecutablePath(command.program);
        executable.SetExecutableParameters(command.parameters);
    }
    try {
        unit->Uninstall(parameters);
    } catch (const Core::CoreException& e) {
        if (!data.IsIgnoreInstallationErrors()) {
            throw;
        }
        Log::LogError(QString("Fail to uninstall unit, ignore exception %1").arg(e.GetReason()));
    }
}

UnitRemoveStep::UnitRemoveStep(DataManager* dataManager)
    : UnitStep(dataManager, QStringLiteral("UninstallInstallUnit"), Operation::Uninstall)
{
}

void UnitRemoveStep::Execute()
{
    ExecuteOperation();
}

// Files that the removal deleted are not brought back by this step; the rollback leaves only a log
// line.
void UnitRemoveStep::Rollback()
{
    Log::LogInfo(QString("No specific rollback functionality for %1").arg(GetName()));
}

UnitRepairStep::UnitRepairStep(DataManager* dataManager)
    : UnitStep(dataManager, QStringLiteral("RepairInstallUnit"), Operation::Repair)
{
}

void UnitRepairStep::Execute()
{
    ExecuteOperation();
}

// What the repair changed stays in place, as a rollback here has no earlier state to return to.
void UnitRepairStep::Rollback()
{
    Log::LogInfo(QString("No specific rollback functionality for %1").arg(GetName()));
}

} // namespace ZolvaInstaller::Stowkeeper::Sequence
