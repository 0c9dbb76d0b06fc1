/*
 * Brings the plug-ins of an Eclipse installation in line with a package description, in two
 * stages. Preparation evaluates each package's condition and turns the package into removal and
 * install actions. Integrate then either stores these in the session, when there is one, or hands
 * them to MakeEclipseIntegration, which runs the director at once. There removals come first, the
 * installed components are listed again, and the installs follow in dependency order. Status codes
 * travel back as integers, with 0 for success.
 */
#include "stowkeeper/ide/eclipse_integration.h"

#include "core/core_exception.h"
#include "core/log/log.h"
#include "database/session.h"
#include "datamodel/any_version_range.h"
#include "datamodel/ide/eclipse.h"
#include "expression/expression.h"
#include "metavariables/meta_variables_manager.h"
#include "stowkeeper/ide/dependency_sort.h"
#include "stowkeeper/ide/eclipse_instance.h"
#include "stowkeeper/ide/launch_commands.h"
#include "stowkeeper/utils/standard_error_writer.h"

#include <QDir>
#include <QFileInfo>

namespace ZolvaInstaller::IntegrationTools {

using Core::Log;
using DataModel::ActionInstall;
using DataModel::ActionRemove;

namespace {

const QString prefix = QStringLiteral("<IDEIntegration><Eclipse>: ");

// Director commands run once each, succeed with code 0 and end no other
// process first.
int RunDirector(const QList<LaunchCommand>& commands)
{
    return LaunchCommands(commands, {}, 1, {0});
}

LaunchCommand DirectorCommand(const QString& executable, const QList<QString>& arguments)
{
    // The common arguments select the director application, so callers pass only the operation,
    // such as "-u" and the ids.
    return {executable, Core::Utils::eclipseCommonArgs + arguments};
}

// True when the condition's expression is empty or evaluates to true.
bool ConditionHolds(Expression::Expression& evaluator, const QString& expression)
{
    if (expression.isEmpty()) {
        return true;
    }
    evaluator.Calculate(expression);
    return evaluator.Result();
}

// The action takes its range as text; ProcessEclipseRemoveActions later matches the installed
// version against the range the action gives back.
ActionRemove RemovalOf(const QString& id, const Core::VersionRange& range)
{
    ActionRemove action;
    action.SetId(id);
    action.SetVersionRange(range.ToString());
    return action;
}

// True when the Eclipse installation holds a component that meets the
// dependency (same id, a version text in the range).
bool InstallationProvides(const Core::Utils::EclipseInstance& instance, const DataModel::PluginDependency& dependency)
{
    if (!instance.IsComponentInstalled(dependency.GetId())) {
        return false;
    }
    const QString version = instance.GetComponentVersion(dependency.GetId());
    // An empty version text counts as not provided. Without that test buildVersion would turn it
    // into some version, and a wide range could accept it.
    return !version.isEmpty() && dependency.GetVersion().MatchRange(buildVersion(version));
}

// Runs a preparation and then either stores its work in the session or
// carries it out; nothing escapes as an exception.
template <class Prepare, class Store>
int Integrate(const DataModel::Eclipse& eclipse, const QString& path,
              const std::shared_ptr<StowkeeperCommon::Session>& session, Prepare prepare, Store store)
{
    // Ends before the preparation, so with no packages neither the session is changed nor Eclipse
    // started.
    if (eclipse.GetPackages().isEmpty()) {
        Log::LogWarning(prefix + "There are no packages to integrate in Eclipse");
        return 0;
    }
    try {
        // Inside the try block because evaluating conditions and resolving names may throw; a
        // failure here becomes status 1 before anything is stored or launched.
        const EclipseWork work = prepare();
        // With a session, 0 means that the work was stored, not that Eclipse was changed.
        if (session) {
            store(*session, work);
            return 0;
        }
        return EclipseIntegration::MakeEclipseIntegration(path, work.removals, work.installations);
    } catch (const Core::CoreException& error) {
        Log::LogError(prefix + QString("Integration failed: %1").arg(error.GetReason()));
    } catch (const std::exception& error) {
        Log::LogError(prefix + QString("Integration failed: %1").arg(QString::fromLocal8Bit(error.what())));
    }
    return 1;
}

} // namespace

int EclipseIntegration::IntegrateInEclipse(const DataModel::Eclipse& eclipse, const QString& path,
                                           const std::shared_ptr<StowkeeperCommon::Session>& session,
                                           MetaVariables::MetaVariablesManager& variables)
{
    // The lambdas capture by reference, which works because Integrate calls them before it
    // returns. They must not be kept for later, as the references would then dangle.
    return Integrate(
        eclipse, path, session, [&] { return PrepareIntegration(eclipse, variables); },
        [&](StowkeeperCommon::Session& stored, const EclipseWork& work) {
            Log::LogDebug(prefix + "Storing data for integration to session manifest");
            stored.SetEclipsePath(path);
            stored.Append(work.installations);
            stored.Append(work.removals);
        });
}

int EclipseIntegration::UnintegrateFromEclipse(const DataModel::Eclipse& eclipse, const QString& path,
                                               const std::shared_ptr<StowkeeperCommon::Session>& session,
                                               MetaVariables::MetaVariablesManager& variables)
{
    // PrepareUnintegration leaves the installations empty, so without a session
    // MakeEclipseIntegration stops after the removals, and with one there are only removals to
    // store.
    return Integrate(
        eclipse, path, session, [&] { return PrepareUnintegration(eclipse, variables); },
        [&](StowkeeperCommon::Session& stored, const EclipseWork& work) {
            Log::LogDebug(prefix + "Storing data for unintegration to session manifest");
            stored.SetEclipsePath(path);
            stored.Append(work.removals);
        });
}

// Tries the plain version form first and the Eclipse form second. A text that fits only the second
// form still logs an error from the first attempt, so that log line alone does not mean the text
// was refused. When both attempts fail the result is a default Version, not an exception, and
// callers go on to match that against their range.
Core::Version buildVersion(const QString& text)
{
    try {
        return Core::Version(text);
    } catch (const Core::LogicErrorException& error) {
        Log::LogError(QString("Failed to parse version. %1").arg(error.GetReason()));
    }
    try {
        return Core::Version::ConvertFromEclipseVersion(text);
    } catch (const Core::LogicErrorException& error) {
        Log::LogError(QString("Failed to parse modified version. %1").arg(error.GetReason()));
    }
    return Core::Version();
}

QString RepositoryOf(const QString& file)
{
    const QString repository = "file://" + file;
    return repository.endsWith(".zip") ? "jar:" + repository + "!/" : repository;
}

EclipseWork EclipseIntegration::PrepareIntegration(const DataModel::Eclipse& eclipse,
                                                   MetaVariables::MetaVariablesManager& variables)
{
    Log::LogDebug(prefix + "Preparing data for integration - started");
    EclipseWork work;
    Expression::Expression evaluator(variables);
    for (const DataModel::EclipsePackage& package : eclipse.GetPackages()) {
        // A false condition drops the package as a whole: its deprecated packages are not removed
        // either.
        if (!ConditionHolds(evaluator, package.GetInstallationCondition().GetExpression())) {
            Log::LogInfo(prefix + QString("Package %1 is skipped because of false installation condition")
                                      .arg(package.GetId()));
            continue;
        }
        for (const DataModel::PluginDependency& deprecated : package.GetDeprecatedPackages()) {
            work.removals.append(RemovalOf(deprecated.GetId(), deprecated.GetVersion()));
        }
        // Any version has to go, because ProcessEclipseInstallActions skips a package whose id is
        // still installed, whatever its version.
        work.removals.append(RemovalOf(package.GetId(), DataModel::AnyVersionRange()));
        bool resolved = false;
        const QString fileName = variables.ResolveAllNames(package.GetFileName(), resolved);
        if (resolved) {
            ActionInstall install;
            install.SetId(package.GetId());
            install.SetFileName(fileName);
            install.SetVersion(package.GetVersion().ToString());
            // The dependencies travel with the action, since the install step sees only actions
            // and no longer the packages they came from.
            for (const DataModel::PluginDependency& dependency : package.GetDependencies()) {
                install.PushBackPluginDependency(dependency);
            }
            work.installations.append(install);
        }
    }
    Log::LogDebug(prefix + "Preparing data for integration - finished");
    return work;
}

// Uses the removal condition, not the installation condition, and schedules just the packages
// themselves; their deprecated packages are left alone.
EclipseWork EclipseIntegration::PrepareUnintegration(const DataModel::Eclipse& eclipse,
                                                     MetaVariables::MetaVariablesManager& variables)
{
    Log::LogDebug(prefix + "Preparing data for unintegration - started");
    EclipseWork work;
    Expression::Expression evaluator(variables);
    for (const DataModel::EclipsePackage& package : eclipse.GetPackages()) {
        if (!ConditionHolds(evaluator, package.GetRemoveCondition().GetExpression())) {
            Log::LogInfo(
                prefix + QString("Package %1 is skipped because of false removal condition").arg(package.GetId()));
            continue;
        }
        work.removals.append(RemovalOf(package.GetId(), DataModel::AnyVersionRange()));
    }
    Log::LogDebug(prefix + "Preparing data for unintegration - finished");
    return work;
}

// Carries out prepared actions in a fixed order: list the components, remove, list again, install.
// Each later step relies on the one before it, and a removal that reports a code other than 0 ends
// the run with that code before anything is installed.
int EclipseIntegration::MakeEclipseIntegration(const QString& path, const QList<ActionRemove>& removals,
                                               const QList<ActionInstall>& installations)
{
    Log::LogDebug(prefix + "(Un)Integration - started");
    if (path.isEmpty()) {
        Log::LogWarning(prefix + "Empty path to Eclipse is passed.");
        return 0;
    }
    Core::Utils::EclipseInstance instance;
    if (!instance.SetPath(path)) {
        Log::LogInfo(prefix + QString("Cannot get components information from %1").arg(path));
        return 0;
    }
    if (!removals.isEmpty()) {
        const int removed = ProcessEclipseRemoveActions(instance, removals);
        if (removed != 0) {
            return removed;
        }
    }
    if (installations.isEmpty()) {
        return 0;
    }
    // The install step skips ids that the instance still lists. With the list from before the
    // removals, a package just removed for replacement would look installed and would not be put
    // back.
    if (!instance.UpdateComponentsList()) {
        Log::LogWarning(
            prefix + QString("Cannot get components information from %1 after removal of plugins").arg(path));
        return 1;
    }
    return ProcessEclipseInstallActions(instance, installations);
}

// Reduces the actions to the ids that are installed in a matching version, each once, and removes
// them with a single director run, falling back to one run per id when that fails. Actions that do
// not apply are logged and skipped without affecting the status.
int EclipseIntegration::ProcessEclipseRemoveActions(const Core::Utils::EclipseInstance& instance,
                                                    const QList<ActionRemove>& removals)
{
    Log::LogDebug(prefix + "Processing remove actions");
    if (removals.isEmpty()) {
        Log::LogInfo(prefix + "There are no remove actions to perform for Eclipse IDE");
        return 0;
    }
    const QString path = instance.GetPath();
    QList<QString> ids;
    for (const ActionRemove& action : removals) {
        const QString id = action.GetId();
        Log::LogDebug(prefix + QString("Processing Eclipse action %1.").arg(id));
        if (!instance.IsComponentInstalled(id)) {
            Log::LogWarning(
                prefix + QString("Package %1 is not installed in Eclipse instance %2, cannot be removed").arg(id, path));
            continue;
        }
        const QString installed = instance.GetComponentVersion(id);
        // With an installed version of 2.1 and a removal range of 1.0 up to 2.0, the package
        // stays. When the listing gave no version text there is nothing to compare, and the id
        // alone decides.
        if (!installed.isEmpty() && !action.GetVersion().MatchRange(buildVersion(installed))) {
            Log::LogWarning(prefix + QString("Version %1 of package %2 installed in Eclipse instance %3 does not match "
                                             "version range for removal %4")
                                         .arg(installed, id, path, action.GetVersion().ToString()));
            continue;
        }
        // The same id can arrive twice, for example as a package and as another one's deprecated
        // package. The test comes after the range check, so an action whose range did not match
        // does not block a later one that does.
        if (ids.contains(id)) {
            Log::LogWarning(
                prefix + QString("Package %1 is already scheduled for removal in Eclipse instance %2").arg(id, path));
            continue;
        }
        ids.append(id);
    }
    if (ids.isEmpty()) {
        return RunDirector({});
    }
    // One start handles all ids, as in "-u a,b". An id that cannot be removed can fail the whole
    // batch, so a code other than 0 leads to separate runs, "-u a" and "-u b", whose status is
    // then the one returned.
    if (RunDirector({DirectorCommand(path, {"-u", ids.join(',')})}) == 0) {
        return 0;
    }
    QList<LaunchCommand> oneByOne;
    for (const QString& id : ids) {
        oneByOne.append(DirectorCommand(path, {"-u", id}));
    }
    return RunDirector(oneByOne);
}

// Picks the packages that can be installed, dependencies first, and installs them with one
// director run, or one run per package when that fails. A package is left out when its id is still
// installed, a dependency is not met, its id is already scheduled or its repository file does not
// exist; only the last of these makes the status a failure by itself.
int EclipseIntegration::ProcessEclipseInstallActions(const Core::Utils::EclipseInstance& instance,
                                                     const QList<ActionInstall>& installations)
{
    Log::LogDebug(prefix + "Processing install actions");
    if (installations.isEmpty()) {
        Log::LogInfo(prefix + "There are no install actions to perform for Eclipse IDE");
        return 0;
    }
    const QString path = instance.GetPath();
    QList<QString> missing;
    // Also fills `missing` with the ids that no action in the list satisfies and with those on a
    // dependency cycle. The loop below depends on the order, as it adds to `missing` while it
    // runs.
    const QList<ActionInstall> sorted = SortByDependencies(installations, missing);
    QList<QString> repositories;
    QList<QString> ids;
    bool missedOnDisk = false;
    for (const ActionInstall& action : sorted) {
        const QString id = action.GetId();
        Log::LogDebug(prefix + QString("Processing Eclipse action %1.").arg(id));
        if (instance.IsComponentInstalled(id)) {
            Log::LogWarning(prefix + QString("Package %1 is still installed in Eclipse instance %2, but should be "
                                             "removed before. Nothing will be done with the package.")
                                         .arg(id, path));
            continue;
        }
        bool dependenciesMet = true;
        for (const DataModel::PluginDependency& dependency : action.GetPluginDependencies()) {
            // A dependency blocks the package only when its id is missing from the list and the
            // installation does not provide it in a matching version either.
            if (!missing.contains(dependency.GetId()) || InstallationProvides(instance, dependency)) {
                continue;
            }
            // Passes the failure on to dependents, which come later in the sorted list. Say A
            // needs B, and B needs C, which is nowhere: `missing` starts as C and the order is B,
            // A. B is dropped and added, so A finds B missing and is dropped as well. In the order
            // A, B, A would have been scheduled.
            if (!missing.contains(id)) {
                missing.append(id);
            }
            Log::LogWarning(prefix + QString("Dependency with id %1 was not found. Package %2 will not be installed "
                                             "in Eclipse instance %3")
                                         .arg(dependency.GetId(), id, path));
            dependenciesMet = false;
            break;
        }
        if (!dependenciesMet) {
            continue;
        }
        if (ids.contains(id)) {
            Log::LogWarning(
                prefix +
                QString("Package %1 is already scheduled for installation in Eclipse instance %2").arg(id, path));
            continue;
        }
        const QString file = QDir::toNativeSeparators(action.GetFileName());
        if (!QFileInfo::exists(file)) {
            Core::Utils::StandardErrorWriter::Message(
                QString("Eclipse repo file %1 is not found, package %2 will be skipped for integration").arg(file, id),
                true);
            // The remaining packages are still processed; the flag only changes the status at the
            // end.
            missedOnDisk = true;
            continue;
        }
        // Both lists grow together, so repositories[i] belongs to ids[i]. The one-by-one fallback
        // pairs them by index, so nothing may be appended to just one of them.
        repositories.append(RepositoryOf(file));
        ids.append(id);
    }
    int launched = 0;
    if (ids.isEmpty()) {
        launched = RunDirector({});
    } else {
        // All repositories are given at once, so the director can find a package's dependency in
        // the repository of another package of the batch.
        launched = RunDirector(
            {DirectorCommand(path, {"-repository", repositories.join(','), "-i", ids.join(',')})});
        if (launched != 0) {
            // Each command names only its own repository, so a dependency from another one has to
            // be installed already. The commands therefore keep the sorted order, dependencies
            // ahead of the packages that need them.
            QList<LaunchCommand> oneByOne;
            for (qsizetype i = 0; i < ids.size(); ++i) {
                oneByOne.append(DirectorCommand(path, {"-repository", repositories[i], "-i", ids[i]}));
            }
            // Replaces the status of the batch: when the separate runs succeed, the failed first
            // attempt no longer counts.
            launched = RunDirector(oneByOne);
        }
    }
    // Tested after the launches, so the packages that were found have been handed to the director
    // by now. The result is 1 even when the launches returned 0.
    if (missedOnDisk) {
        Log::LogWarning(prefix + "Status of operation is changed to 'Fail' because not all plugins were integrated "
                                 "(missed on disk)");
        return 1;
    }
    return launched;
}

} // namespace ZolvaInstaller::IntegrationTools
