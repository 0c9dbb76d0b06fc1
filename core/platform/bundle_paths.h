#pragma once

#include <QString>

namespace ZolvaInstaller::Core::Platform {

// The path of the running executable, read without needing an application
// object. For a checked copy that runs from a file without a name, the path
// the program was started as (its absolute first argument: the checked
// program's). Empty when it cannot be found.
QString RunningExecutablePath();

// The application bundle of an executable path: for
// "<X>.app/Contents/MacOS/<exe>" that is "<X>.app"; otherwise the folder that
// holds the executable. Empty for an empty path.
QString BundlePathOfExecutable(const QString& executablePath);

// BundlePathOfExecutable of the running executable.
QString MainBundlePath();

}  // namespace ZolvaInstaller::Core::Platform
