#pragma once

#include "installclient/operations/component_node.h"

#include <QHash>
#include <QString>

namespace ZolvaInstaller::InstallClient::Operations {

// Collects, right before each back-end run of a package operation, the extra
// properties the back end needs for the component: the IDE integrations to
// perform, the add/remove-programs data and the installer cache root. A
// property bears the name of the variable whose value it carries; values are
// read from the node's variables (its own, its searcher's, its parents').
class IPreOperationAction {
public:
    virtual ~IPreOperationAction() = default;
    // Replaces the whole table; empty when the node has no variables or its
    // manifest cannot be had.
    virtual void RetreiveProperties(QHash<QString, QString>& properties) = 0;
};

// For installs and repairs: every Visual Studio (build tools) integration
// whose "NEED_..._INTEGRATION" variable is exactly "1", the Eclipse path for
// a custom or embedded Eclipse, the Xcode version for a custom Xcode, each
// only when the manifest integrates that IDE.
class PreInstallAction : public IPreOperationAction {
public:
    // The node is not owned; it may be null.
    explicit PreInstallAction(ComponentNode* node) : node(node) {}
    void RetreiveProperties(QHash<QString, QString>& properties) override;

protected:
    ComponentNode* const node;
};

class PreRepairAction : public PreInstallAction {
public:
    using PreInstallAction::PreInstallAction;
};

// For removals: the Eclipse path and the Xcode version whenever the manifest
// integrates that IDE, whatever the user chose; no Visual Studio property.
class PreRemoveAction : public IPreOperationAction {
public:
    explicit PreRemoveAction(ComponentNode* node) : node(node) {}
    void RetreiveProperties(QHash<QString, QString>& properties) override;

private:
    ComponentNode* const node;
};

} // namespace ZolvaInstaller::InstallClient::Operations
