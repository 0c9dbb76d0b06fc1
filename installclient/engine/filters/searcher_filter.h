#pragma once

#include "installclient/engine/filters/base_filter.h"

namespace ZolvaInstaller::StowkeeperCommon::DB {
class InstalledComponentFolders;
}

namespace ZolvaInstaller::InstallClient {

struct ComponentGraph;

// Gives every component of the graph, children before parents, its display
// variables ("DisplayName", "DisplayVersion") and registers the searchers
// its manifest defines with its own variables. The searchers run later, when
// a variable they supply is read.
class SearcherFilter final : public BaseFilter {
public:
    // `installedComponents` is the cache database's view for the installed-
    // package searchers, or null (the download pipeline has none). It is
    // kept by the owner of the database and must live as long as the
    // graph's searchers may be asked, as must the graph.
    SearcherFilter(ComponentGraph* graph, StowkeeperCommon::DB::InstalledComponentFolders* installedComponents);
    void Execute() override;

private:
    StowkeeperCommon::DB::InstalledComponentFolders* installedComponents;
};

} // namespace ZolvaInstaller::InstallClient
