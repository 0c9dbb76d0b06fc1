#pragma once

#include <QString>

namespace ZolvaInstaller::DataModel {

// Whether a file or folder name from a manifest (a custom action's or
// shortcut's file name or working folder) stays inside the folder it is
// joined to: it is not absolute (no leading "/" or "\", no drive letter)
// and has no ".." component. The empty name is the folder itself.
bool IsContainedRelativePath(const QString& name);

// Throws Core::LogicErrorException "Incorrect relative path: " followed by
// the name unless IsContainedRelativePath(name). Call it before turning such
// a name into a path below a base folder.
void CheckContainedRelativePath(const QString& name);

} // namespace ZolvaInstaller::DataModel
