#pragma once

#include "metavariables/meta_variables_manager.h"
#include "tests/support/log_test_support.h"
#include "tests/support/test_signer.h"

#include <memory>

namespace ZolvaInstaller::Testing {

// A test of written packages: the main log open, the test root trusted and
// the root variables that a package is loaded with.
class WrittenPackageTest : public MainLogTest {
protected:
    void SetUp() override
    {
        MainLogTest::SetUp();
        TrustTestRoot();
    }

    std::shared_ptr<MetaVariables::MetaVariablesManager> root = std::make_shared<MetaVariables::MetaVariablesManager>();
};

} // namespace ZolvaInstaller::Testing
