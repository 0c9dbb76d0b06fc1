#pragma once

#include "tests/support/test_package.h"

#include <QString>

// The sample product with a bootstrapper include, which a download-only run
// fetches from the test server at `bootstrapperPath`.
namespace ZolvaInstaller::Testing {

inline const QString bootstrapperPath = "/bootstrapper/bootstrapper.zip";

inline TestPackageDescription WithBootstrapper(TestPackageDescription description, const QString& serverUrl)
{
    TestBootstrapper bootstrapper;
    bootstrapper.url = serverUrl + bootstrapperPath;
    bootstrapper.files = {{"install.sh", "#!/bin/sh\nexit 0\n", true}};
    description.bootstrapper = bootstrapper;
    return description;
}

} // namespace ZolvaInstaller::Testing
