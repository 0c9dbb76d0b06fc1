#pragma once

#include "core/core_enums.h"
#include "datamodel/datamodel_enums.h"
#include "installclient/engine/filters/base_filter.h"
#include "installclient/engine/ide_integration_data.h"

#include <QList>

namespace ZolvaInstaller::InstallClient {

class IIDEPackage;

// The IDE data that the concerned nodes of the graph bring for `types`
// (selected nodes, and hidden nodes under a selected enabled parent);
// `foundTypes` gets each type some concerned node brings, once, in the order
// found. Clears the graph's marks on every exit; exceptions pass through.
IDEIntegrationData GetIDEIntegrationData(ComponentGraph* graph, const QList<DataModel::IDEType>& types,
                                         QList<DataModel::IDEType>& foundTypes);

// The requested types that any node of the graph can integrate with, in the
// order found; stops walking once all are found. Clears the graph's marks on
// every exit; exceptions pass through.
QList<DataModel::IDEType> SearchIDEsToIntegrate(ComponentGraph* graph, const QList<DataModel::IDEType>& types);

// Stores the graph's IDE data in the package and restores the user's IDE
// choices: in install mode the remembered defaults, in the other modes the
// installed product's settings. Invalid paths are logged as warnings and the
// choice falls back to none; a CoreException is logged and ends the run.
class IDEIntegrationDataFilter final : public BaseFilter {
public:
    IDEIntegrationDataFilter(ComponentGraph* graph, Core::InstallMode mode, IIDEPackage* package,
                             const QList<DataModel::IDEType>& types);
    void Execute() override;
    QList<DataModel::IDEType> GetFoundTypes() const { return foundTypes; }

private:
    void Run(ComponentGraph& graph);
    void MarkUnservedVisualStudioVersions(IDEIntegrationData& data) const;
    void RestoreDefaults(const QString& eclipsePath, const QString& eclipseSource) const;
    void RestoreSettings() const;
    bool Requested(DataModel::IDEType type) const { return requestedTypes.contains(type); }

    Core::InstallMode mode;
    IIDEPackage* package;
    QList<DataModel::IDEType> requestedTypes;
    QList<DataModel::IDEType> foundTypes;
};

} // namespace ZolvaInstaller::InstallClient
