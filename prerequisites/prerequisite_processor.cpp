/*
 * Runs the checks that a prerequisites block or an install condition asks for and gathers their
 * outcomes in one map keyed by resolved id. Both ExecutePreRequisites overloads build each check
 * inside a RunStep call, which passes it through ProcessPreRequisite to ProcessKind. ProcessKind
 * takes over cached results that still fit, runs the check for the rest and stamps each new result
 * with its inputs. A caller that hands the returned map back as the cache thus saves repeated
 * work. The install-condition expression bypasses ProcessKind and is evaluated on each call that
 * reaches it.
 */
#include "prerequisites/prerequisite_processor.h"

#include "core/core_constants.h"
#include "core/core_exception.h"
#include "core/log/log.h"
#include "core/platform/volumes.h"
#include "expression/expression.h"
#include "prerequisites/require_admin_rights.h"
#include "prerequisites/require_no_other_install.h"
#include "prerequisites/require_temp_folder.h"
#include "prerequisites/supported_host_architecture.h"
#include "prerequisites/supported_os.h"
#include "prerequisites/unsupported_file_systems.h"

#include <QUuid>

#include <memory>
#include <optional>

namespace ZolvaInstaller::PreRequisiteManager {

using Core::Log;
using DataModel::PreRequisiteSequence;

namespace {

// Runs one step and merges what it gives; a core exception of the step is
// logged with its line and the step gives nothing.
template <class Step> void RunStep(ExecutedPrerequisites& output, const char* errorLine, Step step)
{
    try {
        // The step finishes before anything is merged, so one that throws adds no partial results.
        // Exceptions other than CoreException pass through to the caller and end the run.
        const ExecutedPrerequisites results = step();
        for (auto entry = results.cbegin(); entry != results.cend(); ++entry) {
            output.insert(entry.key(), entry.value());
        }
    } catch (const Core::CoreException& error) {
        Log::LogError(QString(errorLine).arg(error.GetReason()));
    }
}

// One filled list is enough: a rule that only names unsupported systems must still be checked.
bool HasDefinitions(const DataModel::SupportedOperatingSystem& rule)
{
    return !rule.GetSupportedOperatingSystems().isEmpty() || !rule.GetUnSupportedOperatingSystems().isEmpty();
}

// The running programs for the blocking-process entries of one run.
ProcessLister ProcessesOfRun(const PreRequisiteEnvironment& environment)
{
    ProcessLister source =
        environment.processes ? environment.processes : ProcessLister(Core::Platform::ListRunningProcesses);
    if (!environment.shareProcessList) {
        return source;
    }
    // Each check gets its own copy of the lambda, so the list sits behind a shared pointer that
    // all copies see. The optional tells a list not yet taken from one taken and found empty; if
    // the source throws, it stays unset and the next caller tries again.
    auto snapshot = std::make_shared<std::optional<QList<Core::Platform::RunningProcess>>>();
    return [source, snapshot] {
        if (!*snapshot) {
            *snapshot = source();
        }
        return **snapshot;
    };
}

const Core::Platform::IVolumes& VolumesOf(const PreRequisiteEnvironment& environment)
{
    return environment.volumes ? *environment.volumes : Core::Platform::SystemVolumes();
}

// The id with its variable names filled in; the id itself when a name has
// no value.
QString ResolvedKey(const QString& id, MetaVariables::MetaVariablesManager& metaVariables)
{
    bool resolved = false;
    const QString key = metaVariables.ResolveAllNames(id, resolved);
    return resolved ? key : id;
}

} // namespace

// Works with two names for each id: the one the check uses, which may hold variable names, and the
// resolved key, used for the cache and the output. If a variable X is "A", the id "[X]Tool" is
// looked up and stored as "ATool", while the check still sees "[X]Tool".
ExecutedPrerequisites PreRequisiteProcessor::ProcessKind(IPreRequisite& check,
                                                         MetaVariables::MetaVariablesManager& metaVariables,
                                                         Core::InstallMode mode, PreRequisiteSequence sequence,
                                                         const ExecutedPrerequisites& cache)
{
    ExecutedPrerequisites output;
    const QSet<QString> ids = check.GetPreRequisiteIds(mode, sequence);
    // Stops before ResolvedInputs, so a check that does not apply in this sequence resolves
    // nothing.
    if (ids.isEmpty()) {
        return output;
    }
    const QString inputs = check.ResolvedInputs(metaVariables);
    QHash<QString, QString> keys; // id as the kind names it -> resolved key
    QSet<QString> known;          // ids as the kind names them
    for (const QString& id : ids) {
        const QString key = ResolvedKey(id, metaVariables);
        keys.insert(id, key);
        const auto held = cache.constFind(key);
        // A changed input, such as another resolved path, makes the held result stale; it is then
        // neither output nor marked as known, so the check runs for that id again.
        if (held != cache.cend() && held->GetInputs() == inputs) {
            output.insert(key, held.value());
            known.insert(id);
        }
    }
    // The known set is filled only from ids, so equal sizes mean that every id is held.
    if (known.size() == ids.size()) {
        return output;
    }
    // Execute gets the unresolved ids, since a check compares them with its own;
    // PreRequisitePermission, for one, tests knownIds for its Id.
    const ExecutedPrerequisites results = check.Execute(metaVariables, mode, sequence, known);
    for (auto entry = results.cbegin(); entry != results.cend(); ++entry) {
        // An id that the check returns without having announced it has no entry in keys and is
        // resolved here.
        const QString key =
            keys.contains(entry.key()) ? keys.value(entry.key()) : ResolvedKey(entry.key(), metaVariables);
        PreRequisiteResult result = entry.value();
        // A pass entry has to keep its null id, or IsEmpty would no longer be true for it. A
        // failure is rebuilt, as the class has no setter for the id, so that its own id equals the
        // map key; type, texts and nodes carry over.
        if (!result.IsEmpty() && result.GetId().GetId() != key) {
            result = PreRequisiteResult(DataModel::PreRequisiteId(key, result.GetId().GetType()), result.GetTitle(),
                                        result.GetDescription(), result.GetComponentNodes());
        }
        // Set after the rebuild, since the constructor does not take inputs. A later call that
        // gets this result as cache compares the value with its own.
        result.SetInputs(inputs);
        output.insert(key, result);
    }
    return output;
}

ExecutedPrerequisites PreRequisiteProcessor::ExecutePreRequisites(const DataModel::PreRequisites& prerequisites,
                                                                  const QList<DataModel::Payload>& payloads,
                                                                  MetaVariables::MetaVariablesManager& metaVariables,
                                                                  Core::InstallMode mode, PreRequisiteSequence sequence,
                                                                  const ExecutedPrerequisites& cache,
                                                                  const PreRequisiteEnvironment& environment)
{
    ExecutedPrerequisites output;
    if (sequence == PreRequisiteSequence::installCondition) {
        return output;
    }
    const auto process = [&](auto kind) {
        return ProcessPreRequisite(std::move(kind), metaVariables, mode, sequence, cache);
    };
    if (prerequisites.GetRequireAdminRights()) {
        // The check is built inside the step so that a CoreException from its constructor is
        // caught too; this holds for the steps below as well.
        RunStep(output, "<PreRequisiteProcessor> exception occured during require admin rights check: '%1'",
                [&] { return process(PreRequisiteRequireAdminRights(prerequisites.GetMessagesMap(), true)); });
    }
    if (prerequisites.GetRequireTempFolder()) {
        RunStep(output, "<PreRequisiteProcessor> exception occured during require temporary folder check: '%1'",
                [&] { return process(PreRequisiteRequireTempFolder(prerequisites.GetMessagesMap(), true)); });
    }
    if (HasDefinitions(prerequisites.GetSupportedOperatingSystem())) {
        RunStep(output, "<PreRequisiteProcessor> exception occured during supported operating system check: '%1'", [&] {
            return process(
                PreRequisiteSupportedOS(prerequisites.GetMessagesMap(), prerequisites.GetSupportedOperatingSystem()));
        });
    }
    if (!prerequisites.GetSupportedHostArchitectures().isEmpty()) {
        RunStep(output, "<PreRequisiteProcessor> exception occured during supported host architecture check: '%1'",
                [&] {
                    return process(PreRequisiteSupportedHostArchitecture(
                        prerequisites.GetMessagesMap(), prerequisites.GetSupportedHostArchitectures()));
                });
    }
    // Made once, outside the loop, so that the entries can share one snapshot. Nothing is listed
    // until a check calls it.
    const ProcessLister processes = ProcessesOfRun(environment);
    for (const DataModel::BlockingProcess& entry : prerequisites.GetBlockingProcesses()) {
        RunStep(output, "<PreRequisiteProcessor> exception occured during blocking process check: '%1'",
                [&] { return process(PreRequisiteBlockingProcess(prerequisites.GetMessagesMap(), entry, processes)); });
    }
    for (const DataModel::CustomPreRequisite& entry : prerequisites.GetCustomPreRequisites()) {
        RunStep(output, "<PreRequisiteProcessor> exception occured during custom prerequisites check: '%1'", [&] {
            PreRequisiteCustom kind(prerequisites.GetMessagesMap(), entry, payloads);
            // The limit has to be set before the move, because process runs the check at once.
            kind.SetTimeLimit(environment.customTimeLimit);
            return process(std::move(kind));
        });
    }
    if (!prerequisites.GetUnsupportedFileSystems().isEmpty()) {
        RunStep(output, "<PreRequisiteProcessor> exception occured during unsupported file system check: '%1'", [&] {
            // The stored folder may itself hold variable names, hence the second resolution.
            // Inside the step, a CoreException here costs only this check.
            const QString installDir =
                metaVariables.ResolveAllNames(metaVariables.GetValue(Core::installDirVariableName, false).toString());
            return process(PreRequisiteUnsupportedFileSystems(prerequisites.GetMessagesMap(), installDir,
                                                              prerequisites.GetUnsupportedFileSystems(),
                                                              VolumesOf(environment)));
        });
    }
    // The last two checks are built whatever the block says.
    RunStep(output, "<PreRequisiteProcessor> exception occured during no other install check: '%1'",
            [&] { return process(PreRequisiteRequireNoOtherInstall(prerequisites.GetMessagesMap())); });
    RunStep(output, "<PreRequisiteProcessor> exception occured during no other zolva install check: '%1'", [&] {
        return process(
            PreRequisiteRequireNoOtherZolvaInstall(prerequisites.GetMessagesMap(), environment.installerLock));
    });
    return output;
}

ExecutedPrerequisites PreRequisiteProcessor::ExecutePreRequisites(const DataModel::InstallationCondition& condition,
                                                                  MetaVariables::MetaVariablesManager& metaVariables,
                                                                  Core::InstallMode mode,
                                                                  const ExecutedPrerequisites& cache,
                                                                  const PreRequisiteEnvironment& /*environment*/)
{
    ExecutedPrerequisites output;
    if (mode == Core::InstallMode::Remove || mode == Core::InstallMode::Download) {
        return output;
    }
    const PreRequisiteSequence sequence = PreRequisiteSequence::installCondition;
    const auto process = [&](auto kind) {
        return ProcessPreRequisite(std::move(kind), metaVariables, mode, sequence, cache);
    };
    if (condition.GetRequireAdminRights()) {
        RunStep(output, "<InstallConditionProcessor> exception occured during require admin rights check: '%1'",
                [&] { return process(PreRequisiteRequireAdminRights({}, true)); });
    }
    if (HasDefinitions(condition.GetSupportedOperatingSystem())) {
        RunStep(output, "<InstallConditionProcessor> exception occured during supported operating system check: '%1'",
                [&] { return process(PreRequisiteSupportedOS({}, condition.GetSupportedOperatingSystem())); });
    }
    if (!condition.GetSupportedHostArchitectures().isEmpty()) {
        RunStep(output, "<InstallConditionProcessor> exception occured during supported host architecture check: '%1'",
                [&] {
                    return process(
                        PreRequisiteSupportedHostArchitecture({}, condition.GetSupportedHostArchitectures()));
                });
    }
    if (!condition.GetExpression().isEmpty()) {
        RunStep(output, "<InstallConditionProcessor> exception occured during expression evaluation: '%1'", [&] {
            // The new key can match nothing in the cache, so the step builds its entry directly,
            // without process.
            const QString key = QUuid::createUuid().toString(QUuid::WithBraces);
            Expression::Expression expression(metaVariables);
            expression.Calculate(condition.GetExpression());
            ExecutedPrerequisites entry;
            // A false expression still gives a failure that IsEmpty tells from a pass: its texts
            // are null, but its id is the key.
            entry.insert(key,
                         expression.Result()
                             ? PreRequisiteResult()
                             : PreRequisiteResult(DataModel::PreRequisiteId(key, DataModel::PreRequisiteType::critical),
                                                  QString(), QString()));
            return entry;
        });
    }
    return output;
}

} // namespace ZolvaInstaller::PreRequisiteManager
