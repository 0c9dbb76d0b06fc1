#pragma once

#include "installclient/engine/component_graph.h"

#include <QString>

#include <memory>

namespace ZolvaInstaller::InstallClient {

class Package;

// An installed product that an installation upgrades: its graph built from
// its cached package, and where that package and its downloads are cached.
struct UpgradableProduct {
    std::unique_ptr<ComponentGraph> graph;
    // The installed package's folder in the installer cache.
    QString installerCacheLocation;
    // The download cache root of the installed product: the cache root of
    // its remove operations.
    QString downloadCacheLocation;
    // Not owned.
    Package* package = nullptr;
};

} // namespace ZolvaInstaller::InstallClient
