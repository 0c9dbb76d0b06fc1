/*
 * Runs the back end for one package action and turns the way it ended into a completion status.
 * The setters gather the data and have to be called before Run, which lets the pre action add
 * properties, has BuildArguments turn the fields into a command line and launches the process. The
 * end arrives through the signal of `run` in ProcessFinished, which calls the post action, reports
 * a failure and leaves it to Conclude to emit Finished. What differs between actions, such as the
 * action word, the log texts and the options passed, comes from the PackageOperationKind.
 */
#include "installclient/operations/unified_package_operation_base.h"

#include "core/core_exception.h"
#include "core/io/join_path.h"
#include "core/log/log.h"
#include "core/user_visible_strings_base.h"
#include "datamodel/package/unified_package_manifest.h"
#include "installclient/proxy.h"

namespace ZolvaInstaller::InstallClient::Operations {

using Core::Log;

namespace {

// The macro only marks the literal for translation; Rollback looks it up at run time and then
// fills %1 with the title and %2 with the version.
constexpr const char* RemovedProductCannotBeRestored =
    QT_TRANSLATE_NOOP("UserVisibleStrings", "[RemovedProductCannotBeRestored|Product[%1]|Version[%2]]");

} // namespace

// The kind is kept by address, not copied, so it must outlive the operation; a temporary passed
// here would dangle.
UnifiedPackageOperationBase::UnifiedPackageOperationBase(const QString& id, const PackageOperationKind& kind,
                                                         std::shared_ptr<IPreOperationAction> preAction,
                                                         IPostOperationAction* postAction)
    : IOperation(id), kind(&kind), preAction(std::move(preAction)), postAction(postAction)
{
    connect(&run, &BackendRun::Ended, this, &UnifiedPackageOperationBase::ProcessFinished);
}

UnifiedPackageOperationBase::~UnifiedPackageOperationBase() = default;

void UnifiedPackageOperationBase::SetPackageInfo(const QString& objectId, const QString& id,
                                                 const Core::Version& version)
{
    packageObjectId = objectId;
    packageId = id;
    packageVersion = version;
}

void UnifiedPackageOperationBase::SetProductInfo(const QString& id, const Core::Version& version,
                                                 const QString& language)
{
    productId = id;
    productVersion = version;
    productLanguage = language;
}

// The manifest is kept as a pointer and still read in ProcessFinished, so it must live until the
// back end has ended.
void UnifiedPackageOperationBase::SetComponentInfo(DataModel::UnifiedPackageManifest* manifest,
                                                   const QString& manifestPath)
{
    componentManifest = manifest;
    componentManifestPath = manifestPath;
}

void UnifiedPackageOperationBase::SetInstallDir(const QString& dir, const QString& dirId)
{
    installDir = dir;
    installDirId = dirId;
}

// Operations of a group share one counter. Each takes the next number as it joins: starting from
// 0, three operations get the indexes 1, 2 and 3, and the counter ends at 3, the total. A second
// call is refused, as it would count this operation twice.
void UnifiedPackageOperationBase::SetGroup(std::shared_ptr<unsigned int> value)
{
    if (group) {
        Log::LogWarning("Group for current operation is already set.");
        return;
    }
    if (!value) {
        return;
    }
    group = std::move(value);
    groupIndex = ++*group;
}

std::unique_ptr<InstallProgressBase> UnifiedPackageOperationBase::GetProgressInfo() const
{
    if (!group) {
        return std::make_unique<InstallProgressBase>(kind->progressWord);
    }
    // A component without a title in the language is named by its id.
    QString name = ComponentTitle();
    // ComponentTitle falls back to the manifest's id by itself, so without a manifest the name is
    // empty here and the object id stands in.
    if (name.isEmpty()) {
        name = componentManifest ? componentManifest->GetId() : GetObjectId();
    }
    // The total is read from the shared counter now, not when the operation joined, so operations
    // that joined later are counted too.
    return std::make_unique<ComponentInstallProgress>(kind->progressWord, name, groupIndex, *group);
}

QString UnifiedPackageOperationBase::GetDescription() const
{
    return QString(kind->description).arg(GetObjectId());
}

void UnifiedPackageOperationBase::SetRemovedProduct(const QString& title, const Core::Version& version)
{
    removedProductTitle = title;
    removedProductVersion = version;
}

// Once a removal marked by SetRemovedProduct has been executed, nothing is launched to undo it:
// the user gets an error and the rollback ends as Fail. In other cases the base class handles the
// rollback.
void UnifiedPackageOperationBase::Rollback()
{
    // A null title means that no removed product was set; an empty title that is not null still
    // counts as set.
    if (removedProductTitle.isNull() || !IsExecuted()) {
        IOperation::Rollback();
        return;
    }
    const QString text = Core::UserVisibleStringsBase::Translate(RemovedProductCannotBeRestored)
                             .arg(removedProductTitle, removedProductVersion.ToString());
    Core::Log::LogError(
        QString("The removal of '%1' ran during the upgrade and cannot be rolled back.").arg(GetObjectId()));
    Core::Log::LogUserInterfaceError(text);
    emit Finished(OperationCompletionStatus::Fail);
}

// Copies the package data, group place and session settings of `source`. The kind stays this
// operation's own, so the same data can drive another back-end action; `ignoreErrors` and `proxy`
// are not copied either.
void UnifiedPackageOperationBase::TakeOverFrom(UnifiedPackageOperationBase& source)
{
    SetObjectId(source.GetObjectId());
    SetCanExecute(source.CanExecute());
    SetSkipRollback(source.SkipRollback());
    SetSessionId(source.GetSessionId());
    SetStowkeeperLocation(source.GetStowkeeperLocation());
    SetStowkeeperCheckSums(source.GetStowkeeperCheckSums());
    // Copied directly instead of through SetGroup, which would raise the shared counter: an
    // operation that takes over place 2 of 3 stays 2 of 3.
    groupIndex = source.groupIndex;
    group = source.group;
    removedProductTitle = source.removedProductTitle;
    removedProductVersion = source.removedProductVersion;
    packageObjectId = source.packageObjectId;
    packageId = source.packageId;
    packageVersion = source.packageVersion;
    productId = source.productId;
    productVersion = source.productVersion;
    productLanguage = source.productLanguage;
    componentManifest = source.componentManifest;
    componentManifestPath = source.componentManifestPath;
    downloadCacheLocation = source.downloadCacheLocation;
    installerCacheLocation = source.installerCacheLocation;
    instanceId = source.instanceId;
    installerId = source.installerId;
    installDir = source.installDir;
    installDirId = source.installDirId;
    properties = source.properties;
    preAction = source.preAction;
    postAction = std::move(source.postAction);
}

Core::CommandLine::StowkeeperCommandLineBuilder UnifiedPackageOperationBase::BuildArguments() const
{
    Core::CommandLine::StowkeeperCommandLineBuilder builder;
    builder.SetAction(kind->action);
    // Kinds without install options get none of the cache, installer, package and directory
    // arguments, even when those fields are set.
    if (kind->installOptions) {
        if (!downloadCacheLocation.isEmpty()) {
            builder.SetDownloadCache(downloadCacheLocation);
        }
        if (!installerCacheLocation.isEmpty()) {
            // The back end is given the package's own folder in the cache: "/cache" and the object
            // id "pkg" give "/cache/pkg".
            builder.SetInstallerCache(Core::IO::JoinPath(installerCacheLocation, packageObjectId));
        }
        if (!installerId.isEmpty()) {
            builder.SetInstallerId(installerId);
        }
        if (!packageId.isEmpty()) {
            builder.SetPackage(packageId, packageVersion);
        }
        if (!installDir.isEmpty()) {
            builder.SetInstallDir(installDir, installDirId);
        }
    }
    if (!GetSessionId().isEmpty()) {
        builder.SetSession(GetSessionId());
    }
    if (!instanceId.isEmpty()) {
        builder.SetInstance(instanceId);
    }
    builder.SetProduct(productId, productVersion, productLanguage);
    if (!componentManifestPath.isEmpty()) {
        builder.SetComponentManifest(componentManifestPath);
        // The manifest's folder may be one another user can change (their
        // download cache): the back end uses it only as this component's.
        if (componentManifest) {
            builder.SetComponent(componentManifest->GetId(), componentManifest->GetVersion(),
                                 componentManifest->GetLanguage());
        }
    }
    // Both are needed: a kind that does not pass the option drops the request silently.
    if (ignoreErrors && kind->passesIgnoreErrors) {
        builder.SetIgnoreErrors();
    }
    for (auto property = properties.cbegin(); property != properties.cend(); ++property) {
        Log::LogInfo(QString("Property '%1' with value '%2' is added to stowkeeper command line arguments")
                         .arg(property.key(), property.value()));
        builder.AppendProperty(property.key(), property.value());
    }
    return builder;
}

void UnifiedPackageOperationBase::Run()
{
    if (componentManifest) {
        Log::LogInfo(
            QString(kind->firstLine)
                .arg(kind->firstLineNamesManifestId ? componentManifest->GetId() : componentManifest->GetObjectId()));
    }
    // The back end demands a product for every package action and would
    // refuse the run; nothing is started.
    if (productId.isEmpty() || !componentManifest) {
        Log::LogError(QString("<%1> %1 '%2' is not started: %3.")
                          .arg(kind->tag, GetId(),
                               productId.isEmpty() ? "it has no product id" : "it has no component manifest"));
        // Finished is emitted directly, as no process will end: ProcessFinished, and with it the
        // post action, is not reached.
        emit Finished(OperationCompletionStatus::Fail);
        return;
    }
    // This has to come before BuildArguments, which puts `properties` on the command line.
    if (preAction) {
        preAction->RetreiveProperties(properties);
    }
    // Stays unset unless the kind uses a proxy and the one given names a host.
    std::optional<QProcessEnvironment> environment;
    if (kind->usesProxy && proxy && !proxy->GetHost().isEmpty()) {
        environment = proxy->GetEnvironment();
    }
    LaunchBackend(run, kind->tag, GetId(), BuildArguments(), environment);
}

// A CoreException from the post action is logged and goes no further, so it neither changes the
// status the caller reports nor keeps Finished from being emitted.
void UnifiedPackageOperationBase::CallPostAction(OperationCompletionStatus status, bool rollback)
{
    if (!postAction) {
        return;
    }
    try {
        if (rollback) {
            postAction->PostRollback(status);
        } else {
            postAction->PostComplete(status);
        }
    } catch (const Core::CoreException& exception) {
        Log::LogError(QString("Exception occured during execution of post action: '%1'").arg(exception.GetReason()));
    }
}

QString UnifiedPackageOperationBase::ComponentTitle() const
{
    if (!componentManifest) {
        return {};
    }
    // An untitled component is named by its id in the progress and errors.
    const QString title = componentManifest->GetDisplay().GetCurrentLocalizedResource().GetTitle();
    return title.isEmpty() ? componentManifest->GetId() : title;
}

// Reads the manifest unchecked on failure, relying on Run, which launches nothing without one.
void UnifiedPackageOperationBase::ProcessFinished(int exitCode, QProcess::ExitStatus exitStatus)
{
    Log::LogInfo(QString(kind->endLine).arg(int(exitStatus)).arg(exitCode));
    const bool succeeded = BackendRunSucceeded(exitCode, exitStatus);
    const OperationCompletionStatus status =
        succeeded ? OperationCompletionStatus::Success : OperationCompletionStatus::Fail;
    // Called on success and failure alike, and before Finished, so the post action's work is over
    // when listeners learn of the end.
    CallPostAction(status, false);
    if (!succeeded) {
        // One call with three arguments fills the text in a single pass, so a title that itself
        // contains "%3" is not replaced again by the version.
        QString text =
            QString(kind->failureText)
                .arg(componentManifest->GetId(), ComponentTitle(), componentManifest->GetVersion().ToString());
        const QString output = run.GetOutput();
        if (!output.isEmpty()) {
            text += '\n' + output;
        }
        Log::LogUserInterfaceError(text);
    }
    Conclude(status, exitStatus);
}

void UnifiedPackageOperationBase::Conclude(OperationCompletionStatus status, QProcess::ExitStatus)
{
    emit Finished(status);
}

} // namespace ZolvaInstaller::InstallClient::Operations
