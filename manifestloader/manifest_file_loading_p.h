#pragma once

#include <QString>

#include <functional>

namespace ZolvaInstaller::ManifestFileLoadingHooks {

// Called with the path after a checked entry point has verified the bytes it
// read and before it parses them; tests use it to change the file on disk
// at that moment. Not for use while loads run on other threads.
void SetAfterVerification(std::function<void(const QString& path)> hook);

} // namespace ZolvaInstaller::ManifestFileLoadingHooks
