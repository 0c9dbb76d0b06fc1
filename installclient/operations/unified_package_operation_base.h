#pragma once

#include "core/commandline/stowkeeper_command_line_builder.h"
#include "core/version.h"
#include "installclient/operations/backend_run.h"
#include "installclient/operations/i_operation.h"
#include "installclient/operations/post_operation_actions.h"
#include "installclient/operations/pre_operation_actions.h"

#include <QHash>
#include <QProcess>
#include <QString>

#include <memory>

namespace ZolvaInstaller::DataModel {
class UnifiedPackageManifest;
}

namespace ZolvaInstaller::InstallClient {
class Proxy;
}

namespace ZolvaInstaller::InstallClient::Operations {

// What tells the four package operations apart: the back-end action, the
// options they pass and the texts they log and show.
struct PackageOperationKind {
    const char* action;    // value of "--action"
    const char* tag;       // class name in the launch line
    const char* firstLine; // %1: see `firstLineNamesManifestId`
    bool firstLineNamesManifestId;
    const char* endLine;     // %1 exit status, %2 exit code
    const char* failureText; // %1 manifest id, %2 title, %3 version
    const char* progressWord;
    const char* description; // %1 object id
    bool installOptions;     // caches, installer id, package, install dir
    bool passesIgnoreErrors;
    bool usesProxy;
};

// The base of the operations that change one component package by running
// the back end once. Holds what identifies the package, its product and its
// caches, and the actions run before and after the back end.
class UnifiedPackageOperationBase : public IOperation {
    Q_OBJECT

public:
    ~UnifiedPackageOperationBase() override;

    void SetPackageInfo(const QString& objectId, const QString& id, const Core::Version& version);
    void SetProductInfo(const QString& id, const Core::Version& version, const QString& language);
    // The manifest is not owned and must outlive the operation's run.
    void SetComponentInfo(DataModel::UnifiedPackageManifest* manifest, const QString& manifestPath);
    void SetDownloadCacheLocation(const QString& location) { downloadCacheLocation = location; }
    void SetInstallerCacheLocation(const QString& location) { installerCacheLocation = location; }
    void SetInstanceId(const QString& id) { instanceId = id; }
    void SetInstallerId(const QString& id) { installerId = id; }
    void SetInstallDir(const QString& dir, const QString& dirId);
    // Not owned.
    void SetProxy(Proxy* value) { proxy = value; }
    void SetIgnoreErrors(bool value) { ignoreErrors = value; }
    // Joins the group counted by `group`: the operation takes the counter's
    // next value as its position. A second group is refused with a warning.
    void SetGroup(std::shared_ptr<unsigned int> group);
    QHash<QString, QString> GetProperties() const { return properties; }
    // Marks a removal of an upgraded installed product's component: once it
    // has run nothing can give the product back, so its rollback records a
    // user-interface error naming the product and reports Fail. One that has
    // not run rolls back with Success.
    void SetRemovedProduct(const QString& title, const Core::Version& version);
    void Rollback() override;

    std::unique_ptr<InstallProgressBase> GetProgressInfo() const override;
    QString GetDescription() const override;

protected:
    // The post-action's ownership passes to the operation; both may be null.
    UnifiedPackageOperationBase(const QString& id, const PackageOperationKind& kind,
                                std::shared_ptr<IPreOperationAction> preAction = nullptr,
                                IPostOperationAction* postAction = nullptr);
    // Takes over everything of `source` an unregister operation needs, its
    // post-action included; not the proxy and not ignore errors.
    void TakeOverFrom(UnifiedPackageOperationBase& source);

    void Run() override;
    // The back end's end: post-action, failure text, then `Conclude`.
    virtual void ProcessFinished(int exitCode, QProcess::ExitStatus exitStatus);
    // Reports the judged end; the install first rolls back after a crash.
    virtual void Conclude(OperationCompletionStatus status, QProcess::ExitStatus exitStatus);
    void CallPostAction(OperationCompletionStatus status, bool rollback);

    const PackageOperationKind* kind = nullptr;
    quint32 groupIndex = 0;
    std::shared_ptr<unsigned int> group;
    QString removedProductTitle;
    Core::Version removedProductVersion;
    QString packageObjectId;
    QString packageId;
    Core::Version packageVersion;
    QString productId;
    Core::Version productVersion;
    QString productLanguage;
    DataModel::UnifiedPackageManifest* componentManifest = nullptr;
    QString componentManifestPath;
    QString downloadCacheLocation;
    QString installerCacheLocation;
    QString instanceId;
    QString installerId;
    QString installDir;
    QString installDirId;
    Proxy* proxy = nullptr;
    bool ignoreErrors = false;
    QHash<QString, QString> properties;
    std::shared_ptr<IPreOperationAction> preAction;
    std::unique_ptr<IPostOperationAction> postAction;
    BackendRun run{this};

private:
    Core::CommandLine::StowkeeperCommandLineBuilder BuildArguments() const;
    QString ComponentTitle() const;
};

} // namespace ZolvaInstaller::InstallClient::Operations
