#pragma once

#include "installclient/engine/object_index.h"

#include <QString>

namespace ZolvaInstaller::InstallClient {

// Index, name and installed flag of a component or a product, as the
// service-mode listings print them. A plain value.
class ComponentBaseInfo {
public:
    ComponentBaseInfo() = default;
    ComponentBaseInfo(const Index& index, const QString& componentName, bool isInstalled)
        : index(index), componentName(componentName), isInstalled(isInstalled)
    {
    }

    Index GetIndex() const { return index; }
    QString GetComponentName() const { return componentName; }
    bool IsComponentInstalled() const { return isInstalled; }

private:
    Index index;
    QString componentName;
    bool isInstalled = false;
};

} // namespace ZolvaInstaller::InstallClient
