#pragma once

#include "tests/support/privileges.h"
#include "tests/support/test_package.h"

#include <QProcessEnvironment>
#include <QString>

namespace ZolvaInstaller::Testing {

// The build tree may lie where other users cannot enter (a clone in a home
// of mode 0700): the runs of another user load the build's libraries, the
// trust preload and the test root from copies in folders everyone can read.
// Make it before the runs; the copies go with the object.
class ReachableBuildFiles {
public:
    explicit ReachableBuildFiles(const TestPackage& package);

    // The environment with the preload, the test root and the library path
    // of the copies.
    QProcessEnvironment Adjust(QProcessEnvironment environment) const;

private:
    const ReachableProgram installer;
    const ReachableProgram backEnd;
    const QString folder;
};

} // namespace ZolvaInstaller::Testing
