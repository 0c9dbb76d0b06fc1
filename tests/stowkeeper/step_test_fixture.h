#pragma once

#include "core/utils/instance_locations.h"
#include "datamodel/package/unified_package_manifest.h"
#include "metavariables/meta_variables_manager.h"
#include "stowkeeper/data_manager.h"
#include "tests/stowkeeper/failure_of.h"
#include "tests/support/log_lines_test.h"
#include "tests/support/temp_tree.h"

#include <QDir>

#include <gtest/gtest.h>

#include <memory>

namespace ZolvaInstaller::Testing {

// A data manager as the package processor leaves it for the steps: a loaded
// package manifest (in memory; its folder is `packageFolder`), the package
// variables, an instance whose unified-packages cache lies in the tree, and
// the package's records.
class StepTest : public LogLinesTest {
protected:
    void SetUp() override
    {
        LogLinesTest::SetUp();
        packageFolder = tree.MakeDir("package/zolva.tool,v=1.0");
        cacheRoot = tree.Join("stk/packages");
        auto manifest = std::make_shared<DataModel::UnifiedPackageManifest>();
        manifest->SetId("zolva.tool");
        manifest->SetVersion("1.0");
        manifest->SetType(DataModel::ManifestType::zip);
        data.unifiedPackageManifest = manifest;
        data.unifiedPackageManifestPath = packageFolder + "/manifest.json";
        data.InitUnifiedPackageVars();
        auto instance = std::make_shared<Core::Utils::StowkeeperInstance>(QString());
        instance->SetManifestUnifiedPackagesCacheDir(QDir(cacheRoot));
        instance->SetManifestDatabaseFile(QFileInfo(tree.Join("stk/cache.db")));
        data.instance = instance;
        data.productData.SetId("zolva.suite");
        data.productData.Set("version", "2024.1");
        data.productData.Set("language", "");
    }

    DataModel::UnifiedPackageManifest& Manifest() { return *data.unifiedPackageManifest; }

    // The folder the cache steps fill for this package.
    QString PackageCache() const { return cacheRoot + "/zolva.tool,v=1.0"; }

    TempTree tree;
    QString packageFolder;
    QString cacheRoot;
    Stowkeeper::DataManager data;
};

} // namespace ZolvaInstaller::Testing
