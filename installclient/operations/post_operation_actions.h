#pragma once

#include "installclient/operations/component_node.h"
#include "installclient/operations/operation_completion_status.h"

#include <QString>

namespace ZolvaInstaller::InstallClient::Operations {

// Brings the component graph up to date after a package operation's back-end
// run (and after an install's rollback removal). Called on the operation's
// thread; nodes are not owned and may be null (then nothing happens).
class IPostOperationAction {
public:
    virtual ~IPostOperationAction() = default;
    // After the operation's run, with Success or Fail.
    virtual void PostComplete(OperationCompletionStatus status) = 0;
    // After an install's rollback removal, with the removal's status.
    virtual void PostRollback(OperationCompletionStatus status) = 0;
};

// A successful install marks the node installed; a successful rollback
// removal marks it not installed again.
class PostInstallAction : public IPostOperationAction {
public:
    explicit PostInstallAction(ComponentNode* node) : node(node) {}
    void PostComplete(OperationCompletionStatus status) override;
    void PostRollback(OperationCompletionStatus status) override;

protected:
    ComponentNode* const node;
};

// A repair is never undone by a removal: its rollback changes nothing.
class PostRepairAction : public PostInstallAction {
public:
    using PostInstallAction::PostInstallAction;
    void PostRollback(OperationCompletionStatus) override {}
};

// A successful removal marks the node not installed.
class PostRemoveAction : public IPostOperationAction {
public:
    explicit PostRemoveAction(ComponentNode* node) : node(node) {}
    void PostComplete(OperationCompletionStatus status) override;
    void PostRollback(OperationCompletionStatus) override {}

protected:
    ComponentNode* const node;
};

// The removal of a whole product also cleans up after it: the package's
// folder in the installer cache and the product's log files in the
// installation directory's "logs" folder.
class PostProductRemoveAction : public PostRemoveAction {
public:
    // `packageInstallerCache` is deleted only when it is an absolute path
    // strictly below `installerCacheRoot` (also once links are resolved).
    PostProductRemoveAction(ComponentNode* node, const QString& packageInstallerCache,
                            const QString& installerCacheRoot);
    void PostComplete(OperationCompletionStatus status) override;

private:
    void RemovePackageInstallerCache() const;
    void RemoveLogFiles(const QString& productObjectId) const;

    const QString packageInstallerCache;
    const QString installerCacheRoot;
    // The installation folder an install of the product made, as its note in
    // the package's cache named it when the removal was planned.
    const QString installDirMadeByInstall;
};

} // namespace ZolvaInstaller::InstallClient::Operations
