#pragma once

#include "core/version_range.h"

#include <QString>

namespace ZolvaInstaller::DataModel {

// A Debian package by name and version range (any version by default).
class DebSearcher {
public:
    DebSearcher();

    // Letters, digits, ".", "+" and "-"; throws Core::LogicErrorException
    // "Incorrect DEB name format: " plus the name, the old name stays.
    virtual void SetDebName(const QString& name);
    // Throws the range parser's Core::LogicErrorException; the old range stays.
    virtual void SetDebVersion(const QString& range);
    virtual QString GetDebName() const { return debName; }
    virtual Core::VersionRange GetDebVersion() const { return debVersion; }
    // A Debian package name is set.
    virtual bool IsDebSearcherActivated() const { return !debName.isEmpty(); }
    virtual ~DebSearcher() = default;

private:
    QString debName;
    Core::VersionRange debVersion;
};

} // namespace ZolvaInstaller::DataModel
