#pragma once

#include "installclient/engine/object_index.h"

#include <QString>

namespace ZolvaInstaller::InstallClient {

// Index, name and installed flag of a component or a product, as the
// service-mode listings print them. A plain value.
class ComponentBaseInfo {
public:
    ComponentBaseInfo() = default;
    ComponentBaseInfo(const Index& index, const QString& componentName, bool isInstalled,
                      const QString& treeShape = QString())
        : index(index), componentName(componentName), isInstalled(isInstalled), treeShape(treeShape)
    {
    }

    Index GetIndex() const { return index; }
    // The entry's place in a listed tree ("├─", "└─" below its parent);
    // empty at the top level and outside a tree.
    QString GetTreeShape() const { return treeShape; }
    QString GetComponentName() const { return componentName; }
    bool IsComponentInstalled() const { return isInstalled; }

private:
    Index index;
    QString componentName;
    bool isInstalled = false;
    QString treeShape;
};

} // namespace ZolvaInstaller::InstallClient
