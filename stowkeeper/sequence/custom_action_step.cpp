/*
 * Builds, runs and undoes the custom actions of a sequence step, and carries deferred actions over
 * to a completing run. The constructor sorts the manifest's actions into those to run, those to
 * run on rollback and those to defer; for a completing run it rebuilds them from the session's
 * records instead. Execute runs the list, then drops finished records or appends new ones through
 * SaveDeferredCustomAction. Rollback withdraws the appended records before it runs the rollback
 * actions. The writing and the completing side must agree on the manifest path, the property texts
 * and the payload paths kept in a record, since the completing run compares them with the
 * manifest.
 */
#include "stowkeeper/sequence/custom_action_step.h"

#include "core/core_constants.h"
#include "core/core_exception.h"
#include "core/io/file_operations.h"
#include "core/io/file_queries.h"
#include "core/io/join_path.h"
#include "core/log/log.h"
#include "core/utils/file_remover.h"
#include "core/utils/signature_check.h"
#include "database/session.h"
#include "datamodel/actions/deferred_custom_action.h"
#include "datamodel/package/unified_package_manifest.h"
#include "manifestloader/manifest_loader.h"
#include "metavariables/meta_variables_manager.h"
#include "stowkeeper/customactions/custom_action_creator.h"
#include "stowkeeper/customactions/i_custom_action.h"
#include "stowkeeper/data_manager.h"
#include "stowkeeper/sequence/deferred_record_check.h"
#include "stowkeeper/sequence/step_condition.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace ZolvaInstaller::Stowkeeper::Sequence {

namespace {

using Core::Log;
using DataModel::ExecutionType;

const QString missingSession = "<CustomActionStep> Missing session identifier for deferred custom action";

// Called on the paths that lead to the session, before its first use. The methods that drop
// records rely on this: they have something to drop only after a call here has passed.
void RequireSession(const DataManager& dataManager)
{
    if (!dataManager.session) {
        throw Core::ArgumentException(missingSession);
    }
}

// The payload copy folder of a remove: the log folder and the package's
// object id.
QString PayloadCopyFolder(const DataManager& dataManager)
{
    return Core::IO::JoinPath(dataManager.globalVariables->GetValue("log-dir").toString(),
                              dataManager.unifiedPackageManifest->GetObjectId());
}

// The path with the payload folder replaced by the copy folder when a file
// exists there, else the path as it is.
QString CopiedOrOriginal(const QString& path, const QString& payloadFolder, const QString& copyFolder)
{
    // An empty search text would match at every position of the path, so without a payload folder
    // nothing is replaced.
    if (payloadFolder.isEmpty()) {
        return path;
    }
    QString copied = path;
    // With the payload folder /p and the copy folder /log/id, "/p/run.sh" becomes "/log/id/run.sh"
    // and is used if that file exists. A parameter such as "--in=/p/run.sh" is rewritten too, but
    // the whole text then names no file, so the original is returned.
    copied.replace(payloadFolder, copyFolder, Qt::CaseSensitive);
    return copied != path && QFileInfo(copied).isFile() ? copied : path;
}

// Runs the actions in order up to the first that fails; the number that ran.
size_t RunInOrder(const std::vector<std::unique_ptr<StowkeeperCommon::ICustomAction>>& list)
{
    size_t ran = 0;
    // A result other than 0 stops the loop and is not counted: when the second of three actions
    // fails, the first has run, the third is not tried and the result is 1.
    while (ran < list.size() && list[ran]->Execute() == 0) {
        ++ran;
    }
    return ran;
}

// An empty list counts as success, since 0 actions ran out of 0.
bool RunAll(const std::vector<std::unique_ptr<StowkeeperCommon::ICustomAction>>& list)
{
    return RunInOrder(list) == list.size();
}

// The "property" values the action's file name or parameters refer to go
// with the record: the completing run checks it with them.
void KeepUsedProperties(const DataModel::CustomAction& action, const QMap<QString, QString>& properties,
                        DataModel::DeferredCustomAction& record)
{
    const QStringList texts = QStringList(action.GetParameters()) << action.GetFileName();
    for (auto property = properties.cbegin(); property != properties.cend(); ++property) {
        // The brackets are part of the search, so a property DIR is kept for the parameter
        // "--to=[DIR]" but not for a text that merely contains DIR. With the value /opt/a the
        // record gets "DIR=/opt/a", which PrepareFromSession splits again at the first equals
        // sign.
        const QString reference = u'[' + property.key() + u']';
        if (std::any_of(texts.cbegin(), texts.cend(), [&](const QString& text) { return text.contains(reference); })) {
            record.PushBackProperty(property.key() + u'=' + property.value());
        }
    }
}

} // namespace

// A condition that cannot be evaluated keeps the action from running just as a false one does;
// only the level of the log message differs. Neither case throws, so the caller goes on with its
// next action.
bool CheckExecutionCondition(const QString& id, const DataModel::ExecutionCondition& condition,
                             MetaVariables::MetaVariablesManager& variables)
{
    switch (EvaluateCondition(condition, variables)) {
    case StowkeeperCommon::ConditionResult::False:
        Log::LogWarning(
            QString("<CustomActionHandler> The Custom Action '%1' was skipped due to false execution condition")
                .arg(id));
        return false;
    case StowkeeperCommon::ConditionResult::Failed:
        Log::LogError(
            QString("<CustomActionHandler> The Custom Action '%1' was failed to evaluate execution condition").arg(id));
        return false;
    default:
        return true;
    }
}

bool CopyPayloads(DataManager* dataManager)
{
    const QString target = PayloadCopyFolder(*dataManager);
    // The manifest and its signature come from the folder of the loaded manifest, while the
    // payloads further down come from the folder in the payload variable. The two need not be the
    // same.
    const QString source = QFileInfo(dataManager->unifiedPackageManifestPath).absolutePath();
    // The link test is needed as well because exists() follows a link and is false for one whose
    // target is gone, though the name is still taken.
    if (QFileInfo(target).exists() || QFileInfo(target).isSymLink()) {
        Log::LogWarning(QString("Directory '%1' already exists, cleaning it up.").arg(target));
        Core::Utils::FileRemover(target, {}, true).Execute();
        // The outcome of the cleaning is read from the disk. Copying into a folder that is still
        // there would mix old files with the new copies.
        if (QFileInfo(target).exists() || QFileInfo(target).isSymLink()) {
            Log::LogError(QString("Directory '%1' can't be deleted.").arg(target));
            return false;
        }
    }
    Log::LogInfo(QString("Creating protected directory '%1'").arg(target));
    // The path is checked before the folder is created, and a path that the check reports is left
    // without a folder.
    if (Core::IO::IsPathMaliciousRecursive(target) || !Core::IO::CreateProtectedDirectory(target, false)) {
        Log::LogError(QString("Failed to protect '%1'").arg(target));
        return false;
    }
    const QString manifest = Core::manifestFileName;
    const QString signature = Core::Utils::Signature::GetFileName(manifest);
    // Both copies stand outside the try block below, so a failure here leaves the function as an
    // exception and the deferring step appends no record. The copy gets the standard manifest
    // name, the one SaveDeferredCustomAction looks for.
    Core::IO::CopyFileQ(QDir(source).filePath(manifest), QDir(target).filePath(manifest), true);
    Core::IO::CopyFileQ(QDir(source).filePath(signature), QDir(target).filePath(signature), true);

    MetaVariables::MetaVariablesManager& variables = *dataManager->packageVariables;
    const QString payloadFolder = variables.GetValue(Core::payloadVariableName).toString();
    for (const DataModel::Payload& payload : dataManager->unifiedPackageManifest->GetPayloads()) {
        if (!payload.GetCache()) {
            continue;
        }
        bool ok = false;
        const QString from = variables.ResolveAllNames(Core::IO::JoinPath(payloadFolder, payload.GetFileName()), ok);
        // A payload path that cannot be resolved ends the copying at once. The payloads copied
        // before it stay in the folder, and the later ones are not tried.
        if (!ok) {
            return false;
        }
        try {
            const QString to = Core::IO::JoinPath(target, payload.GetFileName());
            // A payload's file name may contain subfolders, which must exist below the copy folder
            // before the file is copied.
            QDir().mkpath(QFileInfo(to).absolutePath());
            Core::IO::CopyFileQ(from, to, true);
        } catch (const Core::CoreException& e) {
            Log::LogWarning(QString("<CustomActionStep> %1").arg(e.GetReason()));
            return false;
        }
    }
    return true;
}

void SaveDeferredCustomAction(const QList<DataModel::CustomAction>& customActions, DataManager* dataManager)
{
    // Leaves before CopyPayloads, so a remove without deferred actions neither creates nor clears
    // a copy folder.
    if (customActions.isEmpty()) {
        return;
    }
    // The package's cache folder goes away at the end of a removal, while the deferred actions run
    // later, so their files are copied first. A false result does not stop the recording, because
    // each path below is switched to the copy only if that copy exists.
    if (dataManager->realAction == RealAction::Remove && !CopyPayloads(dataManager)) {
        Log::LogWarning("<CustomActionStep> Some files was not copied from Unified Package Payload. Continue... Maybe "
                        "it will work... ");
    }
    MetaVariables::MetaVariablesManager& variables = *dataManager->packageVariables;
    const QString payloadFolder = variables.GetValue(Core::payloadVariableName).toString();
    const QString copyFolder = PayloadCopyFolder(*dataManager);
    const QString copiedManifest = QDir(copyFolder).filePath(Core::manifestFileName);
    // The completing run takes the folder of this manifest as its payload folder. The choice
    // therefore also decides where the manifest's file references lead when the record is checked.
    const QString manifestPath =
        QFileInfo(copiedManifest).isFile() ? copiedManifest : QDir(payloadFolder).filePath(Core::manifestFileName);

    for (const DataModel::CustomAction& action : customActions) {
        DataModel::DeferredCustomAction record(action.GetId());
        bool ok = false;
        const QString fileName = variables.ResolveAllNames(action.GetFileName(), ok);
        // When the name cannot be resolved, the text the resolver returned is recorded without
        // looking for a copy.
        record.SetFileName(ok ? CopiedOrOriginal(fileName, payloadFolder, copyFolder) : fileName);
        record.SetFunction(action.GetFunction());
        record.SetIgnoreFailure(action.GetIgnoreFailure());
        record.SetManifestPath(manifestPath);
        record.SetInstallDir(dataManager->GetInstallDir());
        KeepUsedProperties(action, dataManager->GetProperties(), record);
        // A payload the action is given goes with it into the copy folder,
        // where the completing run checks it against the copied manifest.
        const QList<QString> parameters = variables.ResolveAllNames(action.GetParameters(), ok);
        for (const QString& parameter : parameters) {
            record.PushBackParameter(ok ? CopiedOrOriginal(parameter, payloadFolder, copyFolder) : parameter);
        }
        RequireSession(*dataManager);
        dataManager->session->Append(record);
    }
}

// A completing step does not ask for a rollback when it fails, but its failure still counts
// against the run; the other types have it the other way round. Prepare is called from the body
// because it fills lists that must have been constructed by then.
CustomActionStep::CustomActionStep(DataManager* dataManager, const QString& name, const CustomActionType& type)
    : BaseSequenceStep(dataManager, name), rollbackOnFailure(type != CustomActionType::CompleteSession),
      failOnIgnoredRollback(type == CustomActionType::CompleteSession)
{
    Prepare(type);
}

// Defined here, where the action interface is complete. The header only declares that class, and
// destroying the owning pointers needs its full definition.
CustomActionStep::~CustomActionStep() = default;

void CustomActionStep::Prepare(const CustomActionType& type)
{
    if (type == CustomActionType::CompleteSession) {
        PrepareFromSession();
    } else {
        PrepareForPackage(type);
    }
}

void CustomActionStep::PrepareForPackage(const CustomActionType& type)
{
    DataManager& data = *GetDataManager();
    // Without a manifest the lists stay empty, and the step then succeeds without doing anything.
    if (!data.unifiedPackageManifest) {
        return;
    }
    const bool pre = type == CustomActionType::Pre;
    const ExecutionType installType = pre ? ExecutionType::preInstall : ExecutionType::postInstall;
    const ExecutionType removeType = pre ? ExecutionType::preRemove : ExecutionType::postRemove;
    // An installation is undone with the package's own removal actions in mirrored places: the
    // step before the files runs post-remove actions on rollback, and the step after the files
    // runs pre-remove ones.
    const ExecutionType rollbackType = pre ? ExecutionType::postRemove : ExecutionType::preRemove;
    const QList<DataModel::Payload> payloads = data.unifiedPackageManifest->GetPayloads();
    MetaVariables::MetaVariablesManager* variables = data.packageVariables.get();

    for (const DataModel::CustomAction& action : data.unifiedPackageManifest->GetCustomActions()) {
        // Conditions are evaluated while the step is made, with the variable values of that
        // moment. A value that changes before Execute does not alter the selection.
        const bool holds = CheckExecutionCondition(action.GetId(), action.GetExecutionCondition(), *variables);
        const ExecutionType executionType = action.GetExecutionType();
        // Creates an action at the end of the given list, so manifest order becomes run order.
        // When installation errors are ignored, an action that cannot be created is left out and
        // the others are kept.
        const auto create = [&](std::vector<std::unique_ptr<StowkeeperCommon::ICustomAction>>& list) {
            try {
                list.push_back(StowkeeperCommon::CustomActionCreator::Create(action, payloads, variables));
            } catch (const Core::CoreException& e) {
                if (!data.IsIgnoreInstallationErrors()) {
                    throw;
                }
                Log::LogError(QString("Fail create custom action, ignore exception %1").arg(e.GetReason()));
            }
        };
        switch (data.realAction) {
        case RealAction::Install:
        case RealAction::Repair:
            if (holds && executionType == installType) {
                // Only the post step can get here with a post-install action, so a deferred flag
                // on a pre-install action has no effect and that action runs in its place.
                if (executionType == ExecutionType::postInstall && action.GetDeferredFlag()) {
                    deferred.append(action);
                } else {
                    create(actions);
                }
            }
            // A repair gets no rollback actions. The deferred flag is not consulted here: a
            // rollback action runs during the rollback itself, even if a removal would defer it.
            if (data.realAction == RealAction::Install && holds && executionType == rollbackType) {
                create(rollbackActions);
            }
            break;
        case RealAction::Remove:
            if (holds && executionType == removeType) {
                if (executionType == ExecutionType::postRemove && action.GetDeferredFlag()) {
                    deferred.append(action);
                } else {
                    create(actions);
                }
            }
            break;
        default:
            Log::LogInfo("<CustomAction> Unknown real action.");
            break;
        }
    }
    // The records are written when the step has run; a run that cannot
    // keep them fails now, before anything is done.
    if (!deferred.isEmpty()) {
        RequireSession(data);
    }
}

void CustomActionStep::PrepareFromSession()
{
    DataManager& data = *GetDataManager();
    // A completing run without a session has no records to read: that is
    // reported as the writer reports it, not taken for a session without work.
    RequireSession(data);
    // The index in this list is the record's position in the session. It is kept for each action
    // created, because records that are skipped make the two numberings drift apart: if record 1
    // of 0, 1 and 2 is skipped, the positions kept are 0 and 2.
    const QList<DataModel::DeferredCustomAction> records = data.session->GetDeferredCustomActions();
    for (qsizetype index = 0; index < records.size(); ++index) {
        const DataModel::DeferredCustomAction& record = records.at(index);
        try {
            const std::shared_ptr<DataModel::UnifiedPackageManifest> manifest =
                ManifestLoader::FromFileChecked<DataModel::UnifiedPackageManifest>(record.GetManifestPath());
            auto variables = std::make_shared<MetaVariables::MetaVariablesManager>(data.globalVariables);
            // Payload references resolve to the folder the recorded manifest stands in, which is
            // the copy folder when the manifest was copied there.
            variables->SetVariable(Core::payloadVariableName,
                                   QDir::toNativeSeparators(QFileInfo(record.GetManifestPath()).absolutePath()));

            const QList<DataModel::CustomAction> listed = manifest->GetCustomActions();
            // The manifest must still list the id and mark it as deferred. Otherwise the record is
            // passed over with a warning, without an exception, and stays in the session.
            const auto found = std::find_if(listed.cbegin(), listed.cend(), [&](const DataModel::CustomAction& a) {
                return a.GetId() == record.GetId() && a.GetDeferredFlag();
            });
            if (found == listed.cend()) {
                Log::LogWarning(QString("Fail to add custom action with id '%1' into processing.").arg(record.GetId()));
                continue;
            }
            // The check knows the installation folder and the property
            // values the record kept; the action itself runs as before,
            // without them.
            auto checked = std::make_shared<MetaVariables::MetaVariablesManager>(variables);
            for (const QString& assignment : record.GetProperties()) {
                const qsizetype equals = assignment.indexOf(u'=');
                // Splits at the first equals sign, so "OPTS=a=b" gives the name OPTS and the value
                // "a=b". An entry without a sign, or with nothing before it, sets no variable.
                if (equals > 0) {
                    checked->SetVariable(assignment.left(equals), assignment.mid(equals + 1));
                }
            }
            if (!record.GetInstallDir().isEmpty()) {
                checked->SetLiteralVariable(Core::installDirVariableName, record.GetInstallDir());
            }
            // The comparison comes before the action is created, so a record that differs from the
            // manifest never reaches the run list.
            const QString mismatch = DeferredRecordMismatch(record, *found, *checked);
            if (!mismatch.isEmpty()) {
                throw Core::DataIntegrityViolationException(
                    QString("<CustomActionStep> The deferred custom action '%1' does not match its signed manifest "
                            "'%2': %3.")
                        .arg(record.GetId(), record.GetManifestPath(), mismatch));
            }
            actions.push_back(
                StowkeeperCommon::CustomActionCreator::Create(record, manifest->GetPayloads(), variables.get()));
            // Added only after the action has been created, so that both lists keep the same
            // length and order; ForgetCompletedRecords pairs them by index.
            sessionRecords.push_back(index);
        } catch (const Core::CoreException& e) {
            if (!data.IsIgnoreInstallationErrors()) {
                throw;
            }
            Log::LogError(QString("Fail create custom action, ignore exception %1").arg(e.GetReason()));
        }
    }
}

void CustomActionStep::Execute()
{
    const size_t ran = RunInOrder(actions);
    // Done before a failure is reported, because the exception below would otherwise leave the
    // records of finished actions behind. The failed action and those after it keep their records
    // for a later completing run.
    ForgetCompletedRecords(ran);
    if (ran != actions.size()) {
        const QString text = "<CustomActionStep> The Executing step " + GetName() + " is completed incorrectly";
        if (!GetDataManager()->IsIgnoreInstallationErrors()) {
            throw Core::ArgumentException(text);
        }
        Log::LogError(text);
    }
    // When errors are ignored, the deferred actions are recorded even if one of the step's own
    // actions failed. The test for a negative count keeps a repeated Execute from appending the
    // same records twice.
    if (!deferred.isEmpty() && recordsBefore < 0) {
        DataManager* data = GetDataManager();
        RequireSession(*data);
        // The count must be taken before the first append. If saving fails after some of the
        // records were added, it is what lets the catch block take those back.
        recordsBefore = data->session->GetDeferredCustomActions().size();
        try {
            SaveDeferredCustomAction(deferred, data);
        } catch (...) {
            WithdrawDeferredRecords();
            throw;
        }
    }
}

void CustomActionStep::Rollback()
{
    // Comes first because a failing rollback action throws below, and the records must not outlive
    // the undone operation. Unlike Execute, Rollback throws even when installation errors are
    // ignored.
    WithdrawDeferredRecords();
    if (!RunAll(rollbackActions)) {
        throw Core::ArgumentException("<CustomActionStep> The Rollback step " + GetName() +
                                      " is completed incorrectly");
    }
}

void CustomActionStep::ForgetCompletedRecords(size_t ran)
{
    // Highest position first, so that the positions still to drop stay.
    for (size_t done = std::min(ran, sessionRecords.size()); done > 0; --done) {
        // With the positions 0, 2 and 3 and two finished actions, position 2 is dropped and then
        // 0. Dropping 0 first would move the record at 2 to position 1. For a package step the
        // position list is empty, and the loop does not run.
        GetDataManager()->session->RemoveDeferredCustomAction(sessionRecords[done - 1]);
    }
    // The positions hold only for the session as it was read, so they are not used a second time.
    sessionRecords.clear();
}

void CustomActionStep::WithdrawDeferredRecords()
{
    // Returns before touching the session, which may be null in a run that deferred nothing.
    if (recordsBefore < 0) {
        return;
    }
    Log::LogInfo(QString("<CustomActionStep> Taking back the deferred custom actions of step %1.").arg(GetName()));
    GetDataManager()->session->RemoveDeferredCustomActions(recordsBefore);
    // Marks the step as having no records in the session, so a second call does nothing and a new
    // Execute may record again.
    recordsBefore = -1;
}

} // namespace ZolvaInstaller::Stowkeeper::Sequence
