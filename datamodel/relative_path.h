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

// A contained relative path (as above) that names a file below the base
// folder, not the folder itself: not empty, and its last component is
// neither empty nor ".".
bool IsContainedFileName(const QString& name);
// Throws what CheckContainedRelativePath throws, then
// Core::LogicErrorException "Incorrect file name: " followed by the name
// unless IsContainedFileName(name).
void CheckContainedFileName(const QString& name);

} // namespace ZolvaInstaller::DataModel
