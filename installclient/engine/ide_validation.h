#pragma once

#include "core/version_range.h"

#include <QList>
#include <QString>

namespace ZolvaInstaller::InstallClient {

// Whether `path` names an executable file whose name contains "eclipse"
// (any letter case). `error` gets the translated reason, or is emptied.
bool ValidateEclipsePath(const QString& path, QString& error);
// Whether `path` is an application folder with a readable
// "Contents/version.plist". `error` as above; the reason names `path`.
bool ValidateXcodePath(const QString& path, QString& error);
// The "CFBundleShortVersionString" of the property list; empty when it
// cannot be read. No program is started: the file is read directly.
QString ReadXcodeVersion(const QString& plistPath);
// The version text of the Xcode at `path` when it is valid and one of the
// ranges matches it; otherwise empty with the reason in `error`. A version
// text that is no version ("15.0 beta") is reported as unreadable.
QString ValidateXcode(const QString& path, const QList<Core::VersionRange>& supportedVersions, QString& error);

} // namespace ZolvaInstaller::InstallClient
