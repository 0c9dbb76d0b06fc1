#pragma once

#include <QString>

namespace ZolvaInstaller::InstallClient {

// Why `path` must never be removed as a whole: empty when it may be. Refused
// are an empty or relative path, a path holding an unresolved "[" name, the
// root folder, a top-level folder, the home folder `home` and every folder
// that holds it; each in its cleaned form and, when something exists there,
// in the form it leads to. An empty `home` protects no home.
QString LocationRemovalRefusal(const QString& path, const QString& home);

} // namespace ZolvaInstaller::InstallClient
