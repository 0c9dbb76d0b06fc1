#pragma once

#include "tests/support/test_package.h"

#include <QDir>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QStringList>

namespace ZolvaInstaller::Testing {

// A test package whose installer is a copy of the build's bundle.
inline TestPackageDescription WithInstaller(TestPackageDescription description = InstallerPackageDescription())
{
    description.installer->bundle = InstallerBundleOfBuild();
    return description;
}

// The user name of a package's runs: until a run has chosen its mode its log
// lies in the default folder, named after the user in the shared temporary
// folder, and a name of the package's own keeps that apart.
inline QString RunUserOf(const TestPackage& package)
{
    return "zolva-test-" + QFileInfo(package.Root()).fileName();
}

// Removes what runs of the package left in the shared temporary folder.
inline void RemoveDefaultLogFolder(const TestPackage& package)
{
    QDir("/tmp/" + RunUserOf(package)).removeRecursively();
}

// A run with the log folder of the package.
inline TestRunResult RunWithLogs(const TestPackage& package, const QStringList& arguments,
                                 QProcessEnvironment environment)
{
    QDir().mkpath(package.LogFolder());
    if (!environment.contains("USER") || !environment.value("USER").startsWith("zolva-test-")) {
        environment.insert("USER", RunUserOf(package));
    }
    return package.RunInstaller(arguments + QStringList{"--log-dir", package.LogFolder()}, environment);
}

inline TestRunResult RunWithLogs(const TestPackage& package, const QStringList& arguments)
{
    return RunWithLogs(package, arguments, package.InstallerEnvironment());
}

} // namespace ZolvaInstaller::Testing
