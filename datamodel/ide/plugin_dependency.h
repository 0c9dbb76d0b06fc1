#pragma once

#include "core/version_range.h"

#include <QString>

namespace ZolvaInstaller::DataModel {

// A plug-in that another plug-in needs or replaces, by id and version range
// (any version by default).
class PluginDependency {
public:
    PluginDependency();

    // Throws Core::LogicErrorException "Incorrect id format: " plus the id for
    // an id CheckIdFormat refuses; the old id stays.
    void SetId(const QString& id);
    // Throws the range parser's Core::LogicErrorException; the old range stays.
    void SetVersion(const QString& range);

    QString GetId() const { return id; }
    Core::VersionRange GetVersion() const { return version; }

private:
    QString id;
    Core::VersionRange version;
};

} // namespace ZolvaInstaller::DataModel
