#pragma once

#include "tests/support/temp_tree.h"

#include <QFile>
#include <QString>

namespace ZolvaInstaller::Testing {

// A file an Eclipse launcher check accepts by its name and rights: a shell
// script at `relative` below the tree with the given permissions.
inline QString EclipseLauncher(const TempTree& tree, const QString& relative,
                               QFileDevice::Permissions permissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                                      QFileDevice::ExeOwner)
{
    const QString path = tree.WriteFile(relative, "#!/bin/sh\n");
    QFile::setPermissions(path, permissions);
    return path;
}

// A fake application folder "<name>/Contents/{Info,version}.plist" whose
// short version string is `version`.
inline QString XcodeApplication(const TempTree& tree, const QString& name, const QString& version)
{
    tree.WriteFile(name + "/Contents/Info.plist",
                   "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>CFBundleIdentifier</key>"
                   "<string>test.xcode</string></dict></plist>");
    tree.WriteFile(name + "/Contents/version.plist",
                   "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>CFBundleShortVersionString</key>"
                   "<string>" +
                       version.toUtf8() + "</string></dict></plist>");
    return tree.Join(name);
}

} // namespace ZolvaInstaller::Testing
