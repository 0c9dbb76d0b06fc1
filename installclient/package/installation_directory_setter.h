#pragma once

#include "core/utils/instance_locations.h"
#include "installclient/engine/component_graph.h"
#include "installclient/enumerations.h"

#include <QObject>
#include <QString>

namespace ZolvaInstaller::InstallClient {

// The worker that checks a requested installation directory for the active
// product and, when it passes, gives it to every component installing into
// the product's directory. It lives on the facade's worker thread.
//
// The checks run in this order: an absolute path, a graph with a product node
// and its manifest, the product's directory lock, a folder that can hold no
// installation (reserved_installation_folders.h), the characters the
// product's directory may not hold, another installer instance recording the path as
// an installation directory. Only a request that passes them all changes the
// graph (Changed); a component locked to its directory, or installing into
// another directory, keeps its own. Every request is answered with exactly
// one SetInstallationDirectoryFinished, carrying the product's directory
// before the request and the requested path, both made absolute (the former
// empty for FailedInternalError). An exception of the core family or any
// other std::exception is logged and answered with FailedInternalError.
// Every line it logs goes to the user log and to the main log. A request that
// fails on the way changes no directory.
class InstallationDirectorySetter : public QObject {
    Q_OBJECT

public:
    explicit InstallationDirectorySetter(QObject* parent = nullptr);

signals:
    void SetInstallationDirectoryFinished(const QString& previousValue, const QString& requestedValue,
                                          const QString& restrictedSymbolsMessage,
                                          ZolvaInstaller::InstallClient::SetLocationStatus status);

public slots:
    // Keeps the instances (not owned) the occupancy check asks; may be
    // called again to replace them. Until then no directory is occupied.
    void Initialize(ZolvaInstaller::Core::Utils::LocationInstances* locationInstances,
                    ZolvaInstaller::Core::Utils::BaseInstance* currentInstance);
    void SetInstallationDirectory(ZolvaInstaller::InstallClient::ComponentGraph* graph, const QString& requestedValue);

private:
    Core::Utils::LocationInstances* locationInstances = nullptr;
    Core::Utils::BaseInstance* currentInstance = nullptr;
};

} // namespace ZolvaInstaller::InstallClient
