#pragma once

#include "core/core_enums.h"
#include "installclient/engine/component_graph.h"
#include "installclient/package/package.h"

#include <QObject>

namespace ZolvaInstaller::InstallClient {

// Recomputes the Eclipse and Xcode integration data of a product's package
// after its component selection changed (the Visual Studio kinds are never
// asked for). Meant for the installer's worker thread, where queued requests
// run one at a time. No state of its own; the graph and the package must not
// change while a request runs.
class IDEIntegrationSetter : public QObject {
    Q_OBJECT
public:
    explicit IDEIntegrationSetter(QObject* parent = nullptr) : QObject(parent) {}

    // Runs the IDE integration data filter for Eclipse and Xcode on the
    // caller's thread; the results land in the package. Unless `syncMode`
    // is set, SetIDEIntegrationFinished follows, whatever the filter met.
    void ComputeIDEIntegration(ComponentGraph* graph, Core::InstallMode installMode, Package* package, bool syncMode);

signals:
    void SetIDEIntegrationFinished();

public slots:
    // ComputeIDEIntegration that answers with SetIDEIntegrationFinished.
    void SetIDEIntegrationAfterComponentSelection(ComponentGraph* graph, Core::InstallMode installMode,
                                                  Package* package);
};

} // namespace ZolvaInstaller::InstallClient
