#pragma once

#include "core/version_range.h"

#include <QString>

namespace ZolvaInstaller::DataModel {

// An RPM package by name and version range (any version by default).
class RpmSearcher {
public:
    RpmSearcher();

    // Letters, digits, ".", "_", "+" and "-"; throws Core::LogicErrorException
    // "Incorrect RPM name format: " plus the name, the old name stays.
    virtual void SetRpmName(const QString& name);
    // Throws the range parser's Core::LogicErrorException; the old range stays.
    virtual void SetRpmVersion(const QString& range);
    virtual QString GetRpmName() const { return rpmName; }
    virtual Core::VersionRange GetRpmVersion() const { return rpmVersion; }
    // An RPM package name is set.
    virtual bool IsRpmSearcherActivated() const { return !rpmName.isEmpty(); }
    virtual ~RpmSearcher() = default;

private:
    QString rpmName;
    Core::VersionRange rpmVersion;
};

} // namespace ZolvaInstaller::DataModel
