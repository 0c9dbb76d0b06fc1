#pragma once

#include <QString>

#include <optional>

namespace ZolvaInstaller::Core::Platform {

// The text value of `key` in the top-level dictionary of the XML property
// list at `path` (as "CFBundleShortVersionString" in an application's
// "Contents/version.plist"). The file is read directly, so its path may hold
// any character. Nothing when the file cannot be read, is larger than
// 16 MiB, is not an XML property list (a binary one included), or has no
// such key with a <string> value.
std::optional<QString> ReadPropertyListString(const QString& path, const QString& key);

} // namespace ZolvaInstaller::Core::Platform
